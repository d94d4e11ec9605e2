/*
 * Pins the conversions between code page 437 bytes and Unicode, UTF-8 and plain ASCII. Byte 0 is
 * left out of the round trip because it shows as a blank, and a blank reads back as 0x20. Control
 * bytes count as glyphs here, not as controls, so a line end becomes two symbols.
 */
#include "common/text/cp437.h"

#include <gtest/gtest.h>

namespace vantorel::cp437 {
namespace {

TEST(Cp437, EveryByteButNulSurvivesARoundTripThroughUnicode) {
  for (int b = 1; b < 256; ++b) {
    auto back = fromUnicode(toUnicode(static_cast<std::uint8_t>(b)));
    ASSERT_TRUE(back.has_value()) << "byte 0x" << std::hex << b;
    EXPECT_EQ(*back, b) << "byte 0x" << std::hex << b;
  }
}

TEST(Cp437, NulShowsBlankAndTheBlankReadsBackAsSpace) {
  EXPECT_EQ(toUnicode(0x00), U' ');
  EXPECT_EQ(toUtf8(0x00), " ");
  EXPECT_EQ(fromUnicode(U' '), std::uint8_t{0x20});
}

TEST(Cp437, KnownGlyphsInUtf8) {
  struct Case {
    std::uint8_t byte;
    const char* utf8;
  };
  // 0xFF is the no-break space, not U+0020, which keeps it distinct from 0x20 on the way back.
  const Case cases[] = {
      {0x01, "☺"}, {0x07, "•"}, {0x0A, "◙"}, {0x0D, "♪"}, {0x1B, "←"}, {0x1F, "▼"},
      {0x41, "A"}, {0x7F, "⌂"}, {0x80, "Ç"}, {0x9E, "₧"}, {0xB0, "░"}, {0xB3, "│"},
      {0xC4, "─"}, {0xC9, "╔"}, {0xCD, "═"}, {0xDB, "█"}, {0xDC, "▄"}, {0xDD, "▌"},
      {0xDE, "▐"}, {0xDF, "▀"}, {0xE1, "ß"}, {0xE6, "µ"}, {0xFE, "■"}, {0xFF, "\u00A0"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(toUtf8(c.byte), c.utf8) << "byte 0x" << std::hex << int{c.byte};
}

TEST(Cp437, CodePointsOutsideTheCodePageHaveNoByte) {
  EXPECT_FALSE(fromUnicode(U'€').has_value());
  EXPECT_FALSE(fromUnicode(U'\u2400').has_value());
  EXPECT_FALSE(fromUnicode(0x1F600).has_value());
}

TEST(Cp437, ControlBytesInTextBecomeTheirGlyphs) {
  // The length is given because the text contains a NUL, where a view made from the literal alone
  // would end.
  EXPECT_EQ(bytesToUtf8(std::string_view("\x01\tA\r\n\x1b\x7f\xc9\xcd\xbb\0x", 12)),
            "☺○A♪◙←⌂╔═╗ x");
}

TEST(Cp437, EveryGlyphHasANearestPrintableAsciiCharacter) {
  for (int b = 0; b < 256; ++b) {
    const char ascii = nearestAscii(static_cast<std::uint8_t>(b));
    EXPECT_TRUE(ascii >= 0x20 && ascii < 0x7F) << "byte " << b;
    if (b >= 0x20 && b < 0x7F) {
      EXPECT_EQ(ascii, static_cast<char>(b));
    }
  }
  // Text read without its accents, lines and arrows by their shapes.
  std::string text;
  // Again an explicit length, 21, for the NUL near the end; it and 0xFF give the two closing
  // spaces.
  for (char c : std::string_view("\x80\x82\x8e\x9a\xa4\xe1\xc9\xcd\xbb\xba\xc4\xb3\x1a\x1b\x18\x19"
                                 "\xdb\xf8\xfd\x00\xff",
                                 21))
    text += nearestAscii(static_cast<std::uint8_t>(c));
  EXPECT_EQ(text, "CeAUnB+=+|-|><^v#o2  ");
}

}  // namespace
}  // namespace vantorel::cp437
