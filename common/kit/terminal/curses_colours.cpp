#include "common/kit/terminal/curses_colours.h"

namespace vantorel::kit {

int ansiColour(int dosColour) {
  static constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return kAnsi[dosColour & 7];
}

CellLook lookOf(TextAttr attr, ColourDepth depth) {
  const int fg = attr & 0x0F;
  const int bg = (attr >> 4) & 0x07;
  CellLook look;
  look.blink = (attr & 0x80) != 0;
  switch (depth) {
    case ColourDepth::None:
      look.reverse = bg != 0;
      look.bold = (fg & 8) != 0;
      break;
    case ColourDepth::Eight:
      look.fg = ansiColour(fg);
      look.bg = ansiColour(bg);
      look.bold = (fg & 8) != 0;
      break;
    case ColourDepth::Sixteen:
      look.fg = ansiColour(fg) + (fg & 8);
      look.bg = ansiColour(bg);
      break;
  }
  return look;
}

std::string sgrOf(const CellLook& look, ColourDepth depth) {
  std::string s = "\033[0";
  if (look.bold) s += ";1";
  if (look.blink) s += ";5";
  if (look.reverse) s += ";7";
  if (depth != ColourDepth::None) {
    s += look.fg >= 8 ? ";9" : ";3";
    s += static_cast<char>('0' + look.fg % 8);
    s += ";4";
    s += static_cast<char>('0' + look.bg % 8);
  }
  s += 'm';
  return s;
}

Rgb1000 vgaColour(int cursesColour) {
  // The VGA text colours use the levels 0x00, 0x55, 0xAA and 0xFF; brown
  // is dark yellow with its green halved. The 0-1000 values are chosen so
  // that terminals scaling them to 0-255 by truncation get those levels
  // exactly.
  static constexpr short kLow = 334, kMid = 667, kHigh = 1000;
  const int c = cursesColour & 15;
  const bool bright = c >= 8;
  const short on = bright ? kHigh : kMid;
  const short off = bright ? kLow : 0;
  const int base = c & 7;
  Rgb1000 rgb{(base & 1) ? on : off, (base & 2) ? on : off, (base & 4) ? on : off};
  if (c == 3) rgb.g = kLow;  // brown
  return rgb;
}

}  // namespace vantorel::kit
