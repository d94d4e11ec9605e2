#include "common/terminal/curses_colours.h"

#include <algorithm>

#include "common/terminal/curses_state.h"

namespace vantorel::kit {

namespace {

// The fixed colours of the 256- and 88-colour palettes, as xterm and
// rxvt-unicode define them: a colour cube from 16 on, then a grey ramp.
std::uint32_t fixedColour(int number, int paletteSize) {
  auto rgb = [](int r, int g, int b) {
    return static_cast<std::uint32_t>(r) << 16 | static_cast<std::uint32_t>(g) << 8 |
           static_cast<std::uint32_t>(b);
  };
  if (paletteSize == 88) {
    static constexpr int kLevel[4] = {0x00, 0x8B, 0xCD, 0xFF};
    static constexpr int kGrey[8] = {0x2E, 0x5C, 0x73, 0x8B, 0xA2, 0xB9, 0xD0, 0xE7};
    if (number >= 80) return rgb(kGrey[number - 80], kGrey[number - 80], kGrey[number - 80]);
    const int i = number - 16;
    return rgb(kLevel[i / 16], kLevel[i / 4 % 4], kLevel[i % 4]);
  }
  static constexpr int kLevel[6] = {0x00, 0x5F, 0x87, 0xAF, 0xD7, 0xFF};
  if (number >= 232) {
    const int grey = 8 + 10 * (number - 232);
    return rgb(grey, grey, grey);
  }
  const int i = number - 16;
  return rgb(kLevel[i / 36], kLevel[i / 6 % 6], kLevel[i % 6]);
}

int distance(std::uint32_t a, std::uint32_t b) {
  int sum = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
    sum += d * d;
  }
  return sum;
}

// The palette entry from 16 up nearest to an RGB colour.
int nearestFixed(std::uint32_t wanted, int paletteSize) {
  int best = 16;
  int bestDistance = distance(fixedColour(best, paletteSize), wanted);
  for (int n = 17; n < paletteSize; ++n) {
    const int d = distance(fixedColour(n, paletteSize), wanted);
    if (d < bestDistance) {
      best = n;
      bestDistance = d;
    }
  }
  return best;
}

// Unless told to use the terminal's default colours, curses draws pair 0 as
// colour 7 on colour 0, so it can stand for the combination with those
// numbers.
bool pairZeroCanBeGreyOnBlack(const ColourPlan& plan) {
  return plan.number[7] == 7 && plan.number[0] == 0;
}

constexpr int GREY_ON_BLACK = 7 * 8 + 0;  // the combination's index, fg * 8 + bg

// One for each combination of a foreground and one of the eight backgrounds.
int combinations(ColourDepth depth) { return (depth == ColourDepth::Sixteen ? 16 : 8) * 8; }

void appendColour(std::string& s, char ground, int number, bool direct) {
  const std::string prefix(1, ground);
  if (direct && number >= 8) {
    s += ";" + prefix + "8;2;" + std::to_string(number >> 16 & 0xFF) + ";" +
         std::to_string(number >> 8 & 0xFF) + ";" + std::to_string(number & 0xFF);
  } else if (number < 8) {
    s += ";" + prefix + std::to_string(number);
  } else if (number < 16) {
    s += ground == '3' ? ";9" : ";10";
    s += std::to_string(number - 8);
  } else {
    s += ";" + prefix + "8;5;" + std::to_string(number);
  }
}

}  // namespace

CellLook lookOf(TextAttr attr, ColourDepth depth, bool brightBackgrounds) {
  const bool bright = brightBackgrounds && depth == ColourDepth::Sixteen;
  const int fg = attr & 0x0F;
  const int bg = (attr >> 4) & (bright ? 0x0F : 0x07);
  CellLook look;
  look.blink = !bright && (attr & 0x80) != 0;
  switch (depth) {
    case ColourDepth::None:
      look.reverse = bg != 0;
      look.bold = (fg & 8) != 0;
      break;
    case ColourDepth::Eight:
      look.fg = ansiOfDosColour(fg);
      look.bg = ansiOfDosColour(bg);
      look.bold = (fg & 8) != 0;
      break;
    case ColourDepth::Sixteen:
      look.fg = ansiOfDosColour(fg) + (fg & 8);
      look.bg = ansiOfDosColour(bg & 7) + (bg & 8);
      break;
  }
  return look;
}

TerminalColours terminalColours() {
  TerminalColours t;
  t.colours = std::max(0, tigetnum("colors"));
  t.pairs = std::max(0, tigetnum("pairs"));
  t.canRedefine = tigetflag("ccc") > 0 && !capability("initc").empty();
  t.canReset = !capability("oc").empty();
  // The RGB capability comes as a flag, a number or a string.
  t.direct = tigetflag("RGB") > 0 || tigetnum("RGB") > 0 || !capability("RGB").empty();
  return t;
}

ColourPlan planColours(const TerminalColours& terminal, bool noColour) {
  ColourPlan plan;
  plan.pairs = terminal.pairs;
  if (noColour || terminal.colours < 8 || terminal.pairs < 2) return plan;
  for (std::size_t c = 0; c < 16; ++c) plan.number[c] = static_cast<int>(c);  // c < 16
  plan.depth = terminal.colours >= 16 ? ColourDepth::Sixteen : ColourDepth::Eight;
  if (terminal.direct && terminal.colours >= 1 << 24) {
    plan.source = ColourSource::DirectRgb;
    plan.depth = ColourDepth::Sixteen;
    // An RGB value is 24 bits: it fits an int.
    for (std::size_t c = 0; c < 16; ++c)
      plan.number[c] = static_cast<int>(vgaRgbOfAnsi(static_cast<int>(c)));
  } else if (terminal.canRedefine && terminal.canReset) {
    plan.source = ColourSource::VgaPalette;
  } else if (terminal.canRedefine && (terminal.colours >= 256 || terminal.colours == 88)) {
    plan.source = ColourSource::NearestFixed;
    plan.depth = ColourDepth::Sixteen;
    const int size = terminal.colours >= 256 ? 256 : 88;
    for (std::size_t c = 0; c < 16; ++c)
      plan.number[c] = nearestFixed(vgaRgbOfAnsi(static_cast<int>(c)), size);  // c < 16
  }
  // Too few pairs for sixteen foregrounds: intensity shows as bold. Pair 0
  // counts among the pairs; it may take one combination.
  const int pairZeroTakes = pairZeroCanBeGreyOnBlack(plan) ? 1 : 0;
  if (plan.depth == ColourDepth::Sixteen &&
      plan.pairs < combinations(plan.depth) + 1 - pairZeroTakes)
    plan.depth = ColourDepth::Eight;
  plan.pairZeroIsDefault = plan.pairs >= combinations(plan.depth) + 1;
  return plan;
}

int pairOf(const ColourPlan& plan, int fg, int bg) {
  const int index = bg < 8 ? fg * 8 + bg : 16 * 8 + fg * 8 + (bg - 8);
  int pair = index + 1;
  if (!plan.pairZeroIsDefault && pairZeroCanBeGreyOnBlack(plan)) {
    if (index == GREY_ON_BLACK) return 0;
    if (index > GREY_ON_BLACK) --pair;
  }
  return pair < plan.pairs ? pair : 0;
}

bool showsBrightBackgrounds(const ColourPlan& plan) {
  // The combination of the highest index takes the highest pair.
  return plan.depth == ColourDepth::Sixteen && pairOf(plan, 15, 15) > 0;
}

std::string sgrOf(const CellLook& look, const ColourPlan& plan) {
  std::string s = "\033[0";
  if (look.bold) s += ";1";
  if (look.blink) s += ";5";
  if (look.reverse) s += ";7";
  if (plan.depth != ColourDepth::None) {
    const bool direct = plan.source == ColourSource::DirectRgb;
    appendColour(s, '3', plan.number[look.fg & 15], direct);
    appendColour(s, '4', plan.number[look.bg & 15], direct);
  }
  s += 'm';
  return s;
}

std::string sgrOf(const CellLook& look, ColourDepth depth) {
  ColourPlan own;
  own.depth = depth;
  for (std::size_t c = 0; c < 16; ++c) own.number[c] = static_cast<int>(c);  // c < 16
  return sgrOf(look, own);
}

}  // namespace vantorel::kit
