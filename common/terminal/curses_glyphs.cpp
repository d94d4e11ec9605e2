#include "common/terminal/curses_glyphs.h"

#include <climits>
#include <cwchar>
#include <string_view>

#include "common/text/cp437.h"

namespace vantorel::kit {

namespace {

constexpr std::uint8_t FIRST_GRAPHIC = 0xB0;  // ░, the first of the shades,
constexpr std::uint8_t LAST_GRAPHIC = 0xDF;   // lines and blocks; ▀ the last

// The line-drawing letter of each glyph 0xB0-0xDF: shades as the board and
// the checker board, every line as a single line, blocks as the solid block.
constexpr std::string_view kLineDrawing =
    "haaxuuukkuxkjjjk"   // ░ ▒ ▓ │ ┤ ╡ ╢ ╖ ╕ ╣ ║ ╗ ╝ ╜ ╛ ┐
    "mvwtqnttmlvwtqnv"   // └ ┴ ┬ ├ ─ ┼ ╞ ╟ ╚ ╔ ╩ ╦ ╠ ═ ╬ ╧
    "vwwmmllnnjl00000";  // ╨ ╤ ╥ ╙ ╘ ╒ ╓ ╫ ╪ ┘ ┌ █ ▄ ▌ ▐ ▀
static_assert(kLineDrawing.size() == LAST_GRAPHIC - FIRST_GRAPHIC + 1);

// The locale shows the character in one cell, and (outside UTF-8) as one
// byte that no 8-bit terminal takes for a control code.
bool showable(wchar_t ch, bool utf8) {
  if (::wcwidth(ch) != 1) return false;
  if (utf8) return true;
  char bytes[MB_LEN_MAX];
  std::mbstate_t state{};
  const std::size_t length = std::wcrtomb(bytes, ch, &state);
  if (length != 1) return false;
  const auto byte = static_cast<unsigned char>(bytes[0]);
  return byte >= 0x20 && byte != 0x7F && !(byte >= 0x80 && byte <= 0x9F);
}

}  // namespace

GlyphTable glyphsForLocale(bool utf8) {
  GlyphTable table;
  for (int b = 0; b < 256; ++b) {
    const auto byte = static_cast<std::uint8_t>(b);
    const auto ch = static_cast<wchar_t>(cp437::toUnicode(byte));
    Glyph& glyph = table[byte];
    if (showable(ch, utf8)) {
      glyph = {ch, false};
    } else if (byte >= FIRST_GRAPHIC && byte <= LAST_GRAPHIC) {
      glyph = {static_cast<wchar_t>(kLineDrawing[byte - FIRST_GRAPHIC]), true};
    } else {
      glyph = {static_cast<wchar_t>(cp437::nearestAscii(byte)), false};
    }
  }
  return table;
}

}  // namespace vantorel::kit
