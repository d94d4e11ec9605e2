#include "viewer/ansi_text.h"
#include "viewer/cell_encoding.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <string>
#include <vector>

#include "common/text/cp437.h"
#include "support/expected_pages.h"
#include "support/viewer_fixture.h"

namespace vantorel::viewer {
namespace {

using testing::ansiFromFixture;
using testing::convertedText;
using testing::cp437FromUtf8;
using testing::toDos;
using testing::viewerFixture;

// DOS colour number -> ANSI colour number, written out.
constexpr int ANSI_OF_DOS[8] = {0, 4, 2, 6, 1, 5, 3, 7};

TEST(AnsiTextTest, TheOneDropPageInUtf8AndInCodePage437) {
  const std::string bulletin = toDos(testing::JOHN_SMITH_PAGE);
  const std::string expected = ansiFromFixture(viewerFixture("worked_example.ansi.txt"));
  EXPECT_EQ(convertedText(bulletin, Format::Utf8), expected);
  EXPECT_EQ(convertedText(bulletin, Format::Ansi), cp437FromUtf8(expected));
}

TEST(AnsiTextTest, EachColourFromAnUnknownStateStartsFromAReset) {
  for (int attr = 0; attr < 256; ++attr) {
    const int fg = attr & 15;
    const int bg = (attr >> 4) & 7;
    std::string expected = "\033[0";
    if (fg & 8) expected += ";1";
    if (attr & 0x80) expected += ";5";
    expected += ";3" + std::to_string(ANSI_OF_DOS[fg & 7]) + ";4" + std::to_string(ANSI_OF_DOS[bg]) + "m";
    EXPECT_EQ(sgrChange(-1, static_cast<TextAttr>(attr)), expected) << std::hex << attr;
  }
}

TEST(AnsiTextTest, AChangeSaysOnlyWhatChangesAndResetsToTurnBrightOrBlinkOff) {
  struct Case {
    int from;
    TextAttr to;
    const char* sgr;
  };
  const Case cases[] = {
      {0x07, 0x07, ""},
      {0x07, 0x1E, "\033[1;33;44m"},    // yellow on blue: bold brown on blue
      {0x07, 0x9F, "\033[1;5;44m"},     // blinking white on blue
      {0x01, 0x04, "\033[31m"},         // blue to red: only the foreground
      {0x04, 0x40, "\033[30;41m"},
      {0x06, 0x60, "\033[30;43m"},      // brown
      {0x08, 0x0C, "\033[31m"},         // dark grey to light red: bold stays
      {0x0F, 0x07, "\033[0;37;40m"},    // bright off
      {0x9F, 0x1F, "\033[0;1;37;44m"},  // blink off, bright stays
      {0x8F, 0x0F, "\033[0;1;37;40m"},
      {0x9F, 0x17, "\033[0;37;44m"},    // both off
      {0x0F, 0x8F, "\033[5m"},          // blink on
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sgrChange(c.from, c.to), c.sgr) << std::hex << c.from << " -> " << int{c.to};
  }
}

TEST(AnsiTextTest, WithIceColoursTheBlinkBitIsABrightBackgroundInUtf8) {
  struct Case {
    int from;
    TextAttr to;
    const char* sgr;
  };
  const Case cases[] = {
      {-1, 0x9F, "\033[0;1;37;104m"},
      {-1, 0xF0, "\033[0;30;107m"},
      {0x1F, 0x9F, "\033[104m"},  // no blink: no reset to take it off
      {0x9F, 0x1F, "\033[44m"},
      {0x9F, 0xC4, "\033[0;31;101m"},  // bright off
      {0x07, 0x87, "\033[100m"},
  };
  for (const Case& c : cases) EXPECT_EQ(sgrChange(c.from, c.to, true), c.sgr) << std::hex << c.from << " " << int{c.to};
  const ConversionOptions ice{.ice = true};
  EXPECT_EQ(convertedText("@9F@x@1F@y", Format::Utf8, "A.ANS", ice), "\033[0;1;37;104mx\033[44my\033[0m");
  // Code page 437 keeps the blink bit as blink, with iCE colours or without.
  EXPECT_EQ(convertedText("@9F@x@1F@y", Format::Ansi, "A.ANS", ice),
            "\033[0;1;5;37;44mx\033[0;1;37;44my\033[0m");
  EXPECT_EQ(convertedText("@9F@x@1F@y", Format::Ansi), "\033[0;1;5;37;44mx\033[0;1;37;44my\033[0m");
}

TEST(AnsiTextTest, EscapeSequencesComeOutAsTheScreenTheyDraw) {
  // Moves and SGR resolved into rows: only the colours' SGR and the line
  // ends are written. The cursor ends on the first row, so the second one
  // ends too.
  EXPECT_EQ(convertedText("\x1B[1;31mab\x1B[2;1H\x1B[0;44mc\x1B[Hx\x1B[?7h", Format::Utf8),
            "\033[0;37;44mx\033[1;31;40mb\r\n\033[0;37;44mc\r\n\033[0m");
  // A full row: in code page 437 the terminal's wrap ends it (ANSI.SYS moves
  // the cursor on at once); in UTF-8 it takes a CR LF of its own (today's
  // terminals hold the cursor at the row's end), so every row is a line.
  const std::string full(80, 'a');
  EXPECT_EQ(convertedText(full + "\r\nb", Format::Utf8), "\033[0;37;40m" + full + "\r\n\r\nb\033[0m");
  EXPECT_EQ(convertedText(full + "\r\nb", Format::Ansi), "\033[0;37;40m" + full + "\r\nb\033[0m");
  EXPECT_EQ(convertedText(full + "b\r\n", Format::Utf8), "\033[0;37;40m" + full + "\r\nb\r\n\033[0m");
  EXPECT_EQ(convertedText(full + "b\r\n", Format::Ansi), "\033[0;37;40m" + full + "b\r\n\033[0m");
}

TEST(AnsiTextTest, AClearIsHomeAndEraseOnBlackAndTheColoursComeBackAfterIt) {
  EXPECT_EQ(convertedText("@1E@x@CLS@y", Format::Utf8),
            "\033[0;1;33;44mx\033[0;37;40m\033[H\033[2J\033[1;33;44my\033[0m");
  // The colours in force at a line end are set before it, so that a
  // terminal that scrolls does not fill the new line with them.
  EXPECT_EQ(convertedText("@1F@x@07@\r\ny", Format::Utf8),
            "\033[0;1;37;44mx\033[0;37;40m\r\ny\033[0m");
  EXPECT_EQ(convertedText("", Format::Utf8), "");
  EXPECT_EQ(convertedText("\r\n", Format::Ansi), "\033[0;37;40m\r\n\033[0m");
}

TEST(AnsiTextTest, ControlBytesAreGlyphsInUtf8AndNeverActedOnInCodePage437) {
  // An ESC that starts no CSI sequence is a cell too.
  const std::string cells = std::string("\x00\x01\x07\x08\x09\x0B\x0C\x0E\x1B(2J\x7F\xFF", 14);
  EXPECT_EQ(convertedText(cells, Format::Utf8), "\033[0;37;40m ☺•◘○♂♀♫←(2J⌂\u00A0\033[0m");
  EXPECT_EQ(convertedText(cells, Format::Ansi),
            "\033[0;37;40m " + std::string(8, '?') + "(2J?\xFF\033[0m");
}

TEST(AnsiTextTest, EachC0ControlAndDelIsWrittenInertInCodePage437) {
  // Every byte a terminal may act on: NUL as the blank the PC shows, all
  // others as '?'.
  struct Case {
    unsigned char byte;
    const char* written;
  };
  const Case cases[] = {
      {0x00, " "}, {0x01, "?"}, {0x02, "?"}, {0x03, "?"}, {0x04, "?"}, {0x05, "?"}, {0x06, "?"},
      {0x07, "?"}, {0x08, "?"}, {0x09, "?"}, {0x0A, "?"}, {0x0B, "?"}, {0x0C, "?"}, {0x0D, "?"},
      {0x0E, "?"}, {0x0F, "?"}, {0x10, "?"}, {0x11, "?"}, {0x12, "?"}, {0x13, "?"}, {0x14, "?"},
      {0x15, "?"}, {0x16, "?"}, {0x17, "?"}, {0x18, "?"}, {0x19, "?"}, {0x1A, "?"}, {0x1B, "?"},
      {0x1C, "?"}, {0x1D, "?"}, {0x1E, "?"}, {0x1F, "?"}, {0x7F, "?"},
  };
  static_assert(std::size(cases) == 33);
  const CellEncodingTable& table = cp437Bytes();
  for (const Case& c : cases) {
    const EncodedCell& cell = table[c.byte];
    EXPECT_EQ(std::string(cell.bytes, cell.length), c.written) << std::hex << int{c.byte};
  }
  // Every other byte is itself.
  for (int b = 0x20; b < 0x100; ++b) {
    if (b == 0x7F) continue;
    const EncodedCell& cell = table[static_cast<std::size_t>(b)];
    EXPECT_EQ(std::string(cell.bytes, cell.length), std::string(1, static_cast<char>(b))) << std::hex << b;
  }

  // A whole file of them: the only control bytes written are the SGR's ESC
  // and the CR LF of each line end. LF ends a line, CR goes to column 0 and
  // Ctrl-Z ends the file, so none is a cell.
  std::string file;
  for (const Case& c : cases) {
    if (c.byte != '\n' && c.byte != '\r' && c.byte != 0x1A) file += static_cast<char>(c.byte);
  }
  file += "\r\nnext";
  const std::string ansi = convertedText(file, Format::Ansi);
  EXPECT_EQ(ansi, "\033[0;37;40m " + std::string(29, '?') + "\r\nnext\033[0m");
}

// The code points of UTF-8 text, by the C library's own decoder.
std::vector<char32_t> decodedByIconv(const std::string& utf8) {
  std::vector<char32_t> out(utf8.size());
  iconv_t cd = iconv_open("UTF-32LE", "UTF-8");
  EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1));
  char* in = const_cast<char*>(utf8.data());
  std::size_t inLeft = utf8.size();
  char* to = reinterpret_cast<char*>(out.data());
  std::size_t toLeft = out.size() * sizeof(char32_t);
  EXPECT_NE(iconv(cd, &in, &inLeft, &to, &toLeft), static_cast<std::size_t>(-1)) << "not UTF-8";
  iconv_close(cd);
  out.resize(out.size() - toLeft / sizeof(char32_t));
  return out;
}

TEST(AnsiTextTest, EveryByteRoundTripsThroughItsUtf8Glyph) {
  // All 256 bytes, sixteen to a line; LF is the line end itself, CR goes
  // to column 0, and the Ctrl-Z that ends the file stands last, with
  // something after it.
  std::string file;
  std::u32string expected;
  for (int b = 0; b < 256; ++b) {
    if (b != '\n' && b != '\r' && b != 0x1A) {
      file += static_cast<char>(b);
      expected += cp437::toUnicode(static_cast<std::uint8_t>(b));
    }
    if (b % 16 == 15) {
      file += "\r\n";
      expected += U"\r\n";
    }
  }
  file += "\x1A" "after the end\r\n";
  const std::string utf8 = convertedText(file, Format::Utf8);
  ASSERT_TRUE(utf8.starts_with("\033[0;37;40m") && utf8.ends_with("\033[0m"));
  const std::string body = utf8.substr(10, utf8.size() - 14);
  const std::vector<char32_t> decoded = decodedByIconv(body);
  EXPECT_EQ(std::u32string(decoded.begin(), decoded.end()), expected);

  // Glyph by glyph back to the bytes: all come back but NUL, which shows
  // as the blank.
  std::string back;
  for (char32_t cp : decoded) {
    back += cp == U'\r' || cp == U'\n' ? static_cast<char>(cp)
                                       : static_cast<char>(cp437::fromUnicode(cp).value_or('?'));
  }
  std::string original = file.substr(0, file.find('\x1A'));
  original[0] = ' ';
  EXPECT_EQ(back, original);

  // The high half against the C library's own code page 437 table.
  std::string high;
  for (int b = 0x80; b < 0x100; ++b) high += static_cast<char>(b);
  std::string libraryUtf8(high.size() * 3, '\0');
  iconv_t cd = iconv_open("UTF-8", "CP437");
  ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
  // 128 cells: the 80th ends the first row, which takes its CR LF.
  std::string rows = high.substr(0, 80) + "\r\n" + high.substr(80);
  char* in = rows.data();
  std::size_t inLeft = rows.size();
  char* to = libraryUtf8.data();
  std::size_t toLeft = libraryUtf8.size();
  ASSERT_NE(iconv(cd, &in, &inLeft, &to, &toLeft), static_cast<std::size_t>(-1));
  iconv_close(cd);
  libraryUtf8.resize(libraryUtf8.size() - toLeft);
  EXPECT_EQ(convertedText(high, Format::Utf8), "\033[0;37;40m" + libraryUtf8 + "\033[0m");
}

}  // namespace
}  // namespace vantorel::viewer
