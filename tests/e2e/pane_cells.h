// The cells of a tmux pane as `capture-pane -p -e` shows them: a glyph and
// the SGR state in force, row by row. tmux only writes an SGR sequence where
// the attributes change, across line ends too, so the state carries over.
// Cells drawn in the line-drawing character set come between SO and SI as
// the letters that name them, and are read back as the glyphs they show.
#pragma once

#include <cstdint>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "common/text/cp437.h"
#include "common/text/text_attr.h"

namespace vantorel::e2e {

struct Look {
  // -1 the terminal's default; 0-255 the terminal's numbered colours; 1000 +
  // 0xRRGGBB a colour given as RGB
  int fg = -1;
  int bg = -1;
  bool bold = false;
  bool blink = false;
  bool reverse = false;
  friend bool operator==(const Look&, const Look&) = default;
};

inline std::string describe(const Look& l) {
  std::ostringstream s;
  s << "fg " << l.fg << " bg " << l.bg << (l.bold ? " bold" : "") << (l.blink ? " blink" : "")
    << (l.reverse ? " reverse" : "");
  return s.str();
}

struct PaneCell {
  std::string glyph;  // UTF-8
  Look look;
};
using PaneRows = std::vector<std::vector<PaneCell>>;

inline void applySgr(Look& look, const std::string& params) {
  std::vector<int> p;
  std::string item;
  std::istringstream in(params);
  while (std::getline(in, item, ';')) p.push_back(item.empty() ? 0 : std::atoi(item.c_str()));
  if (p.empty()) p.push_back(0);
  for (std::size_t i = 0; i < p.size(); ++i) {
    const int v = p[i];
    if (v == 0)
      look = Look{};
    else if (v == 1)
      look.bold = true;
    else if (v == 5)
      look.blink = true;
    else if (v == 7)
      look.reverse = true;
    else if (v == 22)
      look.bold = false;
    else if (v == 25)
      look.blink = false;
    else if (v == 27)
      look.reverse = false;
    else if (v >= 30 && v <= 37)
      look.fg = v - 30;
    else if (v == 39)
      look.fg = -1;
    else if (v >= 40 && v <= 47)
      look.bg = v - 40;
    else if (v == 49)
      look.bg = -1;
    else if (v >= 90 && v <= 97)
      look.fg = v - 90 + 8;
    else if (v >= 100 && v <= 107)
      look.bg = v - 100 + 8;
    else if ((v == 38 || v == 48) && i + 2 < p.size() && p[i + 1] == 5) {
      (v == 38 ? look.fg : look.bg) = p[i + 2];
      i += 2;
    } else if ((v == 38 || v == 48) && i + 4 < p.size() && p[i + 1] == 2) {
      (v == 38 ? look.fg : look.bg) = 1000 + p[i + 2] * 65536 + p[i + 3] * 256 + p[i + 4];
      i += 4;
    }
  }
}

// The glyph a letter stands for in the VT100 line-drawing set ("" when the
// letter is drawn as itself).
inline std::string lineDrawingGlyph(char letter) {
  static const char* const kGlyphs[] = {
      "◆", "▒", "␉", "␌", "␍", "␊", "°", "±", "␤", "␋", "┘", "┐", "┌", "└", "┼", "⎺",
      "⎻", "─", "⎼", "⎽", "├", "┤", "┴", "┬", "│", "≤", "≥", "π", "≠", "£", "·"};
  if (letter >= '`' && letter <= '~') return kGlyphs[letter - '`'];
  if (letter == '0') return "█";
  if (letter == '+') return "→";
  if (letter == ',') return "←";
  if (letter == '-') return "↑";
  if (letter == '.') return "↓";
  return "";
}

inline PaneRows parseCapture(const std::string& text) {
  PaneRows rows(1);
  Look look;
  bool lineDrawing = false;
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b == 0x0E || b == 0x0F) {  // SO, SI
      lineDrawing = b == 0x0E;
      ++i;
      continue;
    }
    if (lineDrawing && b >= 0x20 && b < 0x7F) {
      const std::string glyph = lineDrawingGlyph(static_cast<char>(b));
      rows.back().push_back(PaneCell{glyph.empty() ? text.substr(i, 1) : glyph, look});
      ++i;
      continue;
    }
    if (b == 0x1B && i + 1 < text.size() && text[i + 1] == '[') {
      std::size_t j = i + 2;
      while (j < text.size() && !(text[j] >= 0x40 && text[j] <= 0x7E)) ++j;
      if (j < text.size() && text[j] == 'm') applySgr(look, text.substr(i + 2, j - i - 2));
      i = j + 1;
      continue;
    }
    if (b == 0x1B) {  // other escapes (character sets, hyperlinks): skipped
      i += 2;
      continue;
    }
    if (b == '\n') {
      rows.emplace_back();
      ++i;
      continue;
    }
    const std::size_t length = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : 4;
    rows.back().push_back(PaneCell{text.substr(i, length), look});
    i += length;
  }
  if (rows.back().empty()) rows.pop_back();
  return rows;
}

// How a terminal shows the PC's colours.
enum class Colours {
  Mono,        // the monochrome mapping: reverse video and bold
  Eight,       // colours 0-7, intensity as bold
  Sixteen,     // colours 0-15
  Nearest256,  // the nearest of the 256-colour palette's fixed colours
  Direct,      // the VGA colours as RGB
};

// How a terminal shows PC attributes.
struct TerminalKind {
  const char* term;
  Colours colours;
  bool showsBlink;
  const char* extraEnvironment = "";
  // Without one, a normal end leaves a cleared screen.
  bool alternateScreen = true;
  // False for a locale that is not UTF-8 (plain ASCII, the C locale): line
  // drawing for the lines, blocks and shades, the nearest ASCII for the rest.
  bool utf8 = true;
};

// A glyph the VT100 line-drawing set can draw.
inline bool isLineDrawing(const std::string& glyph) {
  for (char letter = '+'; letter <= '~'; ++letter) {
    if (glyph == lineDrawingGlyph(letter)) return true;
  }
  return false;
}

// "" when a pane cell shows a model byte as the terminal kind should; else
// what it should show.
inline std::string glyphExpected(const std::string& shown, std::uint8_t byte,
                                 const TerminalKind& kind) {
  std::string expected(cp437::toUtf8(byte));
  if (!kind.utf8) {
    if (byte >= 0xB0 && byte <= 0xDF) return isLineDrawing(shown) ? "" : "line drawing";
    expected = std::string(1, cp437::nearestAscii(byte));
  }
  return shown == expected ? "" : expected;
}

// "xterm-256color, 16 colours, blink" in test listings.
inline void PrintTo(const TerminalKind& kind, std::ostream* out) {
  static const char* const kColours[] = {"monochrome", "8 colours", "16 colours",
                                         "the nearest of 256 colours", "direct colour"};
  *out << kind.term << ", " << kColours[static_cast<int>(kind.colours)];
  if (kind.showsBlink) *out << ", blink";
  if (!kind.alternateScreen) *out << ", no alternate screen";
  if (*kind.extraEnvironment) *out << ", " << kind.extraEnvironment;
}

// The terminal colour of a DOS colour 0-15 on a terminal of that kind.
inline int expectedColour(int dos, Colours colours) {
  static constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  // By DOS number: black, blue, green, cyan, red, magenta, brown, light
  // grey, then the bright eight.
  static constexpr int kNearest256[16] = {16,  19, 34, 37, 124, 127, 130, 248,
                                          240, 63, 83, 87, 203, 207, 227, 231};
  static constexpr int kVga[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                   0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                   0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
  switch (colours) {
    case Colours::Nearest256:
      return kNearest256[dos];
    case Colours::Direct:
      // Colour numbers below 8 are the terminal's own: black is its black.
      return dos == 0 ? 0 : 1000 + kVga[dos];
    case Colours::Eight:
      return kAnsi[dos & 7];
    default:
      return kAnsi[dos & 7] + (dos & 8);
  }
}

inline Look expectedLook(std::uint8_t attr, const TerminalKind& kind) {
  Look look;
  if (kind.colours != Colours::Mono) {
    const bool intensityAsBold = kind.colours == Colours::Eight;
    look.fg = expectedColour(attr & (intensityAsBold ? 7 : 15), kind.colours);
    look.bg = expectedColour((attr >> 4) & 7, kind.colours);
    look.bold = intensityAsBold && (attr & 8) != 0;
    look.blink = kind.showsBlink && (attr & 0x80);
  } else {
    const std::uint8_t mono = kit::monochromeAttr(attr);
    look.reverse = (mono & 0x70) != 0;
    look.bold = (mono & 0x08) != 0;
    look.blink = kind.showsBlink && (mono & 0x80);
  }
  return look;
}

// The screen model's cells as the test program dumps them: 25 rows of 80
// (character, attribute) pairs.
struct ModelCell {
  std::uint8_t ch;
  std::uint8_t attr;
};
inline std::vector<std::vector<ModelCell>> parseDump(const std::string& bytes) {
  std::vector<std::vector<ModelCell>> rows;
  if (bytes.size() != 25u * 80u * 2u) return rows;
  for (int r = 0; r < 25; ++r) {
    rows.emplace_back();
    for (int c = 0; c < 80; ++c) {
      const std::size_t at = (r * 80u + c) * 2u;
      rows.back().push_back(
          {static_cast<std::uint8_t>(bytes[at]), static_cast<std::uint8_t>(bytes[at + 1])});
    }
  }
  return rows;
}

// "" when pane rows [paneRow, paneRow + count) show model rows [modelRow, ...)
// glyph for glyph and look for look; else where and how they differ first.
inline std::string compareRows(const PaneRows& pane, int paneRow,
                               const std::vector<std::vector<ModelCell>>& model, int modelRow,
                               int count, int cols, const TerminalKind& kind) {
  for (int i = 0; i < count; ++i) {
    const int pr = paneRow + i;
    const int mr = modelRow + i;
    if (pr >= static_cast<int>(pane.size())) return "pane row " + std::to_string(pr) + " missing";
    for (int c = 0; c < cols; ++c) {
      if (c >= static_cast<int>(pane[pr].size()))
        return "pane row " + std::to_string(pr) + " ends at column " + std::to_string(c);
      const ModelCell& m = model[mr][c];
      const PaneCell& p = pane[pr][c];
      const std::string wrongGlyph = glyphExpected(p.glyph, m.ch, kind);
      const Look look = expectedLook(m.attr, kind);
      // A blank shows its background only: terminals erase with the
      // background colour and leave the foreground at its default.
      const bool blank = wrongGlyph.empty() && p.glyph == " ";
      const bool sameLook =
          blank ? p.look.bg == look.bg && p.look.reverse == look.reverse : p.look == look;
      if (!wrongGlyph.empty() || !sameLook) {
        std::ostringstream s;
        s << "row " << mr << " column " << c << ": expected '"
          << (wrongGlyph.empty() ? p.glyph : wrongGlyph) << "' " << describe(look)
          << " (attribute " << std::hex << int{m.attr} << "), pane shows '" << p.glyph << "' "
          << describe(p.look);
        return s.str();
      }
    }
  }
  return "";
}

}  // namespace vantorel::e2e
