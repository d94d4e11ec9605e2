#include "common/text/cp437.h"

#include <algorithm>
#include <array>

#include "common/text/utf8.h"

namespace vantorel::cp437 {

namespace {

// The glyph of every byte, in byte order, sixteen to a line.
// clang-format off
constexpr std::array<char32_t, 256> kGlyphs = {
    // 0x00-0x1F: NUL shows blank; the rest are the PC's control-byte glyphs.
    U' ', U'☺', U'☻', U'♥', U'♦', U'♣', U'♠', U'•', U'◘', U'○', U'◙', U'♂', U'♀', U'♪', U'♫', U'☼',
    U'►', U'◄', U'↕', U'‼', U'¶', U'§', U'▬', U'↨', U'↑', U'↓', U'→', U'←', U'∟', U'↔', U'▲', U'▼',
    // 0x20-0x7F: ASCII, with the house for DEL.
    U' ', U'!', U'"', U'#', U'$', U'%', U'&', U'\'', U'(', U')', U'*', U'+', U',', U'-', U'.', U'/',
    U'0', U'1', U'2', U'3', U'4', U'5', U'6', U'7', U'8', U'9', U':', U';', U'<', U'=', U'>', U'?',
    U'@', U'A', U'B', U'C', U'D', U'E', U'F', U'G', U'H', U'I', U'J', U'K', U'L', U'M', U'N', U'O',
    U'P', U'Q', U'R', U'S', U'T', U'U', U'V', U'W', U'X', U'Y', U'Z', U'[', U'\\', U']', U'^', U'_',
    U'`', U'a', U'b', U'c', U'd', U'e', U'f', U'g', U'h', U'i', U'j', U'k', U'l', U'm', U'n', U'o',
    U'p', U'q', U'r', U's', U't', U'u', U'v', U'w', U'x', U'y', U'z', U'{', U'|', U'}', U'~', U'⌂',
    // 0x80-0xAF: accented letters, currency, punctuation.
    U'Ç', U'ü', U'é', U'â', U'ä', U'à', U'å', U'ç', U'ê', U'ë', U'è', U'ï', U'î', U'ì', U'Ä', U'Å',
    U'É', U'æ', U'Æ', U'ô', U'ö', U'ò', U'û', U'ù', U'ÿ', U'Ö', U'Ü', U'¢', U'£', U'¥', U'₧', U'ƒ',
    U'á', U'í', U'ó', U'ú', U'ñ', U'Ñ', U'ª', U'º', U'¿', U'⌐', U'¬', U'½', U'¼', U'¡', U'«', U'»',
    // 0xB0-0xDF: shades, box drawing, blocks.
    U'░', U'▒', U'▓', U'│', U'┤', U'╡', U'╢', U'╖', U'╕', U'╣', U'║', U'╗', U'╝', U'╜', U'╛', U'┐',
    U'└', U'┴', U'┬', U'├', U'─', U'┼', U'╞', U'╟', U'╚', U'╔', U'╩', U'╦', U'╠', U'═', U'╬', U'╧',
    U'╨', U'╤', U'╥', U'╙', U'╘', U'╒', U'╓', U'╫', U'╪', U'┘', U'┌', U'█', U'▄', U'▌', U'▐', U'▀',
    // 0xE0-0xFF: Greek letters and mathematics; 0xFF is the no-break space.
    U'α', U'ß', U'Γ', U'π', U'Σ', U'σ', U'µ', U'τ', U'Φ', U'Θ', U'Ω', U'δ', U'∞', U'φ', U'ε', U'∩',
    U'≡', U'±', U'≥', U'≤', U'⌠', U'⌡', U'÷', U'≈', U'°', U'∙', U'·', U'√', U'ⁿ', U'²', U'■', U'\u00A0',
};
// clang-format on

struct Utf8Glyph {
  char bytes[utf8::MAX_SEQUENCE] = {};
  std::size_t length = 0;
};

constexpr std::array<Utf8Glyph, 256> kUtf8 = [] {
  std::array<Utf8Glyph, 256> table{};
  for (std::size_t b = 0; b < 256; ++b) table[b].length = utf8::encodeUtf8(kGlyphs[b], table[b].bytes);
  return table;
}();

struct Reverse {
  char32_t codepoint;
  std::uint8_t byte;
};

// Code point -> byte, sorted for binary search. NUL is left out: its blank
// stands for the space, which is 0x20.
constexpr std::array<Reverse, 255> kReverse = [] {
  std::array<Reverse, 255> table{};
  for (std::size_t b = 1; b < 256; ++b) {
    table[b - 1] = Reverse{kGlyphs[b], static_cast<std::uint8_t>(b)};  // b < 256
  }
  std::sort(table.begin(), table.end(),
            [](const Reverse& a, const Reverse& b) { return a.codepoint < b.codepoint; });
  return table;
}();

// Every glyph lies in the Basic Multilingual Plane: at most three bytes.
static_assert(kUtf8[0xC9].length == 3 && kUtf8[0x41].length == 1 && kUtf8[0x80].length == 2);

}  // namespace

char32_t toUnicode(std::uint8_t byte) { return kGlyphs[byte]; }

std::string_view toUtf8(std::uint8_t byte) {
  const Utf8Glyph& g = kUtf8[byte];
  return {g.bytes, g.length};
}

std::optional<std::uint8_t> fromUnicode(char32_t codepoint) {
  auto it =
      std::lower_bound(kReverse.begin(), kReverse.end(), codepoint,
                       [](const Reverse& entry, char32_t cp) { return entry.codepoint < cp; });
  if (it == kReverse.end() || it->codepoint != codepoint) return std::nullopt;
  return it->byte;
}

std::string bytesToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() * 3);
  for (char c : bytes) out.append(toUtf8(static_cast<std::uint8_t>(c)));
  return out;
}

char nearestAscii(std::uint8_t byte) {
  // 0x00-0x1F and 0x80-0xFF, sixteen to a line.
  static constexpr std::string_view kLow =
      " oo*****#o#**dd*"   // NUL ☺ ☻ ♥ ♦ ♣ ♠ • ◘ ○ ◙ ♂ ♀ ♪ ♫ ☼
      "><|!PS_|^v><L-^v";  // ► ◄ ↕ ‼ ¶ § ▬ ↨ ↑ ↓ → ← ∟ ↔ ▲ ▼
  static constexpr std::string_view kHigh =
      "CueaaaaceeeiiiAA"   // Ç ü é â ä à å ç ê ë è ï î ì Ä Å
      "EaAooouuyOUcLYPf"   // É æ Æ ô ö ò û ù ÿ Ö Ü ¢ £ ¥ ₧ ƒ
      "aiounNao?--//!<>"   // á í ó ú ñ Ñ ª º ¿ ⌐ ¬ ½ ¼ ¡ « »
      "###|++++++|+++++"   // ░ ▒ ▓ │ ┤ ╡ ╢ ╖ ╕ ╣ ║ ╗ ╝ ╜ ╛ ┐
      "++++-++++++++=++"   // └ ┴ ┬ ├ ─ ┼ ╞ ╟ ╚ ╔ ╩ ╦ ╠ ═ ╬ ╧
      "+++++++++++#_||-"   // ╨ ╤ ╥ ╙ ╘ ╒ ╓ ╫ ╪ ┘ ┌ █ ▄ ▌ ▐ ▀
      "aBGpEsutOOOd8oen"   // α ß Γ π Σ σ µ τ Φ Θ Ω δ ∞ φ ε ∩
      "=+><()/~o..vn2# ";  // ≡ ± ≥ ≤ ⌠ ⌡ ÷ ≈ ° ∙ · √ ⁿ ² ■ NBSP
  static_assert(kLow.size() == 0x20 && kHigh.size() == 0x80);
  if (byte < 0x20) return kLow[byte];
  if (byte == 0x7F) return '^';  // ⌂
  if (byte >= 0x80) return kHigh[byte - 0x80];
  return static_cast<char>(byte);
}

}  // namespace vantorel::cp437
