/*
 * Checks the plain-text form at two levels: the glyphs a character set gets, and the text made
 * from a whole display file. localeGlyphs turns a codeset name into a CellEncodingTable, whose 256
 * entries are compared with glyphs worked out here through cp437. convertToPlainText then reads
 * one descriptor and writes another through such a table, here the ASCII one, and the output file
 * is compared byte for byte.
 */
#include "viewer/plain_text.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "common/files/file.h"
#include "common/text/cp437.h"
#include "support/temp_dir.h"
#include "viewer/viewer.h"

namespace vantorel::viewer {
namespace {

// The glyph is taken by its stored length, so a multi-byte UTF-8 character comes back whole.
std::string entry(const CellEncodingTable& table, int byte) {
  const EncodedCell& cell = table[static_cast<std::size_t>(byte)];
  return std::string(cell.bytes, cell.length);
}

TEST(PlainTextTest, EachGlyphIsTheLocalesOwnOrTheNearestAscii) {
  const auto utf8 = [](std::uint8_t b) { return std::string(cp437::toUtf8(b)); };
  const auto latin1 = [](std::uint8_t b) {
    const char32_t cp = cp437::toUnicode(b);
    return std::string(1, cp < 0x100 ? static_cast<char>(cp) : cp437::nearestAscii(b));
  };
  const auto ascii = [](std::uint8_t b) { return std::string(1, cp437::nearestAscii(b)); };
  struct Case {
    const char* codeset;
    std::string (*glyph)(std::uint8_t);
  };
  // ISO-2022-JP has no expected glyphs: only the checks for empty entries and control bytes apply
  // to it.
  const Case cases[] = {
      {"UTF-8", utf8},          {"ISO-8859-1", latin1},          {"ANSI_X3.4-1968", ascii},
      {"NO-SUCH-SET", ascii},  {"ISO-2022-JP", nullptr},
  };
  for (const Case& c : cases) {
    const CellEncodingTable table = localeGlyphs(c.codeset);
    for (int b = 0; b < 256; ++b) {
      const std::string bytes = entry(table, b);
      ASSERT_FALSE(bytes.empty()) << c.codeset << " " << b;
      if (c.glyph) {
        EXPECT_EQ(bytes, c.glyph(static_cast<std::uint8_t>(b))) << c.codeset << " " << b;
      }
      for (const char byte : bytes) {
        const auto u = static_cast<unsigned char>(byte);
        EXPECT_TRUE(u >= 0x20 && u != 0x7F) << c.codeset << " byte " << b << " writes " << int{u};
        // UTF-8 uses 0x80 to 0x9F inside its multi-byte characters; in Latin-1 they are control
        // codes.
        if (c.glyph != utf8) {
          EXPECT_FALSE(u >= 0x80 && u < 0xA0) << c.codeset << " " << b;
        }
      }
    }
  }
  // Latin-1 has the accented letters and the blank of 0xFF as themselves.
  const CellEncodingTable latin = localeGlyphs("ISO-8859-1");
  EXPECT_EQ(entry(latin, 0x82), "\xE9");  // é
  EXPECT_EQ(entry(latin, 0xFF), "\xA0");
  EXPECT_EQ(entry(latin, 0xC9), "+");     // ╔ has no Latin-1 form
  EXPECT_EQ(entry(latin, 0x00), " ");
}

TEST(PlainTextTest, LinesEndInLfAndAClearStartsANewLineOnlyAfterText) {
  struct Case {
    std::string file;
    std::string text;
  };
  // In the fifth case a and b stand on row 1 and the cursor then goes to row 5, column 5, which
  // gives four line feeds and four spaces before c.
  const Case cases[] = {
      {"@CLS@@1F@one\r\ntwo\r\n", "one\ntwo\n"},
      {"a@CLS@b@CLS@@CLS@c", "a\nb\nc"},
      {"a\r\n@CLS@b\r\n\r\n", "a\nb\n\n"},
      {"\x1B(2J\x07\x0E\x0F\x18\x05\x7F", "<(2J*d*^*^"},
      {"\x1B[2Ja\x1B[1;31mb\x1B[5;5Hc", "ab\n\n\n\n    c"},
      {"", ""},
  };
  testing::TempDir dir;
  const CellEncodingTable glyphs = localeGlyphs("ANSI_X3.4-1968");
  for (const Case& c : cases) {
    dir.write("IN.BBS", c.file);
    // The open below has neither O_CREAT nor O_TRUNC, so the file must be there, and empty,
    // beforehand.
    dir.write("OUT.TXT", "");
    const UniqueFd in(::open(dir.file("IN.BBS").c_str(), O_RDONLY));
    const UniqueFd out(::open(dir.file("OUT.TXT").c_str(), O_WRONLY));
    const ConversionResult done = convertToPlainText(in.get(), out.get(), glyphs);
    EXPECT_EQ(done.readError, 0);
    EXPECT_EQ(done.writeError, 0);
    EXPECT_EQ(dir.read("OUT.TXT"), c.text) << c.file;
  }
}

}  // namespace
}  // namespace vantorel::viewer
