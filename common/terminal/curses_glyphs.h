// What the curses port writes for each code page 437 byte, as the locale of
// the terminal can show it. In a UTF-8 locale every glyph is its Unicode
// character. Elsewhere (ISO-8859-1, the plain C locale) a glyph the locale's
// character set holds is written as that character; the box-drawing,
// block and shade glyphs go through the terminal's line-drawing set (curses'
// alternate character set, ACS), the double lines as single ones; and the
// rest as the nearest ASCII character. No glyph ever goes out as a byte
// 0x80-0x9F, which 8-bit terminals take for C1 control codes.
#pragma once

#include <array>
#include <cstdint>

namespace vantorel::kit {

struct Glyph {
  wchar_t ch = L' ';
  // ch is the letter that names a glyph of the VT100 line-drawing set
  // ('q' the horizontal line, 'l' the upper-left corner, ...), drawn with
  // A_ALTCHARSET.
  bool lineDrawing = false;
};

using GlyphTable = std::array<Glyph, 256>;

// The glyphs for the current locale (LC_CTYPE); utf8 tells whether its
// encoding is UTF-8.
GlyphTable glyphsForLocale(bool utf8);

}  // namespace vantorel::kit
