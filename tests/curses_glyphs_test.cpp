/*
 * Checks the table that turns each of the 256 code page bytes into a wide character plus a
 * line-drawing flag, in a UTF-8, a plain C and a Latin-1 locale. Each test puts its locale in
 * force before asking for the table, because glyphsForLocale(false) answers differently under C
 * and Latin-1 for the same argument. Outside UTF-8 a sweep over all bytes checks that each can be
 * shown, and a list of named bytes then pins exact choices.
 */
#include "common/terminal/curses_glyphs.h"

#include <gtest/gtest.h>
#include <locale.h>
#include <stdlib.h>

#include <climits>
#include <cwchar>
#include <string>

#include "common/text/cp437.h"
#include "support/latin1_locale.h"
#include "support/thread_locale.h"

namespace vantorel::kit {
namespace {

using testing::ThreadLocale;


TEST(CursesGlyphs, InAUtf8LocaleEveryGlyphIsItsOwnCharacter) {
  ThreadLocale utf8("C.UTF-8");
  ASSERT_TRUE(utf8.loaded());
  const GlyphTable glyphs = glyphsForLocale(true);
  for (int b = 0; b < 256; ++b) {
    EXPECT_EQ(static_cast<char32_t>(glyphs[b].ch), cp437::toUnicode(static_cast<std::uint8_t>(b)))
        << "byte " << b;
    EXPECT_FALSE(glyphs[b].lineDrawing) << "byte " << b;
  }
}

struct Named {
  std::uint8_t byte;
  wchar_t ch;
  bool lineDrawing;
};

// Every glyph is either line drawing (the graphics 0xB0-0xDF only) or one
// character the locale writes as one printable byte outside 0x80-0x9F.
void expectShowableOutsideUtf8(const GlyphTable& glyphs, const char* locale) {
  for (int b = 0; b < 256; ++b) {
    const Glyph& glyph = glyphs[b];
    // A line-drawing glyph holds a VT100 alternate character set letter, such as q for a
    // horizontal line, so its character is not put through the locale.
    if (glyph.lineDrawing) {
      EXPECT_TRUE(b >= 0xB0 && b <= 0xDF) << locale << ": byte " << b;
      continue;
    }
    char encoded[MB_LEN_MAX];
    std::mbstate_t state{};
    // wcrtomb gives (size_t)-1 for a character the locale lacks; the assertion then leaves this
    // helper only, and the caller goes on to its named bytes. A null character would pass with
    // length 1 and is caught by the 0x20 bound below.
    const std::size_t length = std::wcrtomb(encoded, glyph.ch, &state);
    ASSERT_EQ(length, 1u) << locale << ": byte " << b << " has no one-byte character";
    // Unsigned, since é goes out as 0xE9 in Latin-1 and would be negative as a signed char.
    const auto out = static_cast<unsigned char>(encoded[0]);
    EXPECT_TRUE(out >= 0x20 && out != 0x7F && !(out >= 0x80 && out <= 0x9F))
        << locale << ": byte " << b << " goes out as " << int{out};
  }
}

void expectNamed(const GlyphTable& glyphs, const char* locale, std::initializer_list<Named> named) {
  for (const Named& n : named) {
    EXPECT_EQ(glyphs[n.byte].ch, n.ch) << locale << ": byte " << std::hex << int{n.byte};
    EXPECT_EQ(glyphs[n.byte].lineDrawing, n.lineDrawing)
        << locale << ": byte " << std::hex << int{n.byte};
  }
}

TEST(CursesGlyphs, InThePlainCLocaleBordersAreLineDrawingAndTheRestNearestAscii) {
  ThreadLocale plain("C");
  ASSERT_TRUE(plain.loaded());
  const GlyphTable glyphs = glyphsForLocale(false);
  expectShowableOutsideUtf8(glyphs, "C");
  expectNamed(glyphs, "C",
              {{0xC9, L'l', true},  // ╔ as the single-line corner
               {0xCD, L'q', true},  // ═
               {0xB3, L'x', true},  // │
               {0xC5, L'n', true},  // ┼
               {0xB1, L'a', true},  // ▒, the checker board
               {0xDB, L'0', true},  // █
               {0xDE, L'0', true},  // ▐ as a block
               {0x41, L'A', false},
               {0x82, L'e', false},  // é
               {0x01, L'o', false},  // ☺
               {0x1A, L'>', false},  // →
               {0x9C, L'L', false},  // £
               {0xF8, L'o', false},  // °
               {0xA8, L'?', false},  // ¿, the one question mark
               {0x00, L' ', false}});
  // Catches a byte not named above that fell back to a question mark: one more makes the count 3.
  int questionMarks = 0;
  for (const Glyph& glyph : glyphs) questionMarks += glyph.ch == L'?';
  EXPECT_EQ(questionMarks, 2);  // ? itself and ¿
}

TEST(CursesGlyphs, InALatin1LocaleItsOwnCharactersShowAsThemselves) {
  std::string why;
  const std::string& dir = testing::latin1LocaleDir(&why);
  ASSERT_FALSE(dir.empty()) << why;
  ThreadLocale latin1(testing::LATIN1_LOCALE, dir);
  ASSERT_TRUE(latin1.loaded());
  const GlyphTable glyphs = glyphsForLocale(false);
  expectShowableOutsideUtf8(glyphs, "ISO-8859-1");
  // é and £, which were e and L in the C locale, are kept here, while ☺ and α, which Latin-1
  // lacks, still become a plain letter.
  expectNamed(glyphs, "ISO-8859-1",
              {{0x82, L'\u00E9', false},  // é
               {0x9C, L'\u00A3', false},  // £
               {0xAB, L'\u00BD', false},  // ½
               {0xE1, L'\u00DF', false},  // ß
               {0xF1, L'\u00B1', false},  // ±
               {0xF8, L'\u00B0', false},  // °
               {0xFA, L'\u00B7', false},  // ·
               {0xC9, L'l', true},
               {0xB0, L'h', true},
               {0x01, L'o', false},
               {0xE0, L'a', false}});  // α
}

}  // namespace
}  // namespace vantorel::kit
