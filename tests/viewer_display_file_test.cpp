#include "viewer/display_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace vantorel::viewer {
namespace {

// What the decoder said, as one string: "{XY}" before text whose attribute
// differs from the text before it, the text itself, "\n" for a line end and
// "<CLS>" for a clear. Adjacent runs of text are one, however the decoder
// cut them.
class TraceSink final : public DisplaySink {
 public:
  void text(std::string_view cells, TextAttr attr) override {
    EXPECT_FALSE(cells.empty());
    EXPECT_EQ(cells.find('\n'), std::string_view::npos);
    if (attr != last_) {
      char code[8];
      std::snprintf(code, sizeof code, "{%02X}", attr);
      trace += code;
      last_ = attr;
    }
    trace += cells;
  }
  void lineEnd(TextAttr attr) override {
    trace += "\n";
    lineEndAttrs.push_back(attr);
  }
  void clearScreen(TextAttr) override { trace += "<CLS>"; }
  void carriageReturn() override { trace += "\r"; }

  std::string trace;
  std::vector<TextAttr> lineEndAttrs;

 private:
  int last_ = START_ATTR;
};

std::string decoded(const std::vector<std::string_view>& pieces) {
  TraceSink sink;
  DisplayDecoder decoder(sink);
  for (const std::string_view piece : pieces) decoder.feed(piece);
  decoder.finish();
  return sink.trace;
}

std::string decoded(std::string_view text) { return decoded(std::vector<std::string_view>{text}); }

TEST(DisplayDecoderTest, EveryBackgroundAndForegroundDigitSetsTheAttributeOfItsValue) {
  const std::string digits = "0123456789ABCDEF";
  for (std::size_t x = 0; x < 16; ++x) {
    for (std::size_t y = 0; y < 16; ++y) {
      const std::string code = std::string("@") + digits[x] + digits[y] + "@";
      TraceSink sink;
      DisplayDecoder decoder(sink);
      decoder.feed(code + "a");
      decoder.finish();
      EXPECT_EQ(decoder.attr(), x * 16 + y) << code;
      char expected[16];
      std::snprintf(expected, sizeof expected, "{%02X}a", static_cast<unsigned>(x * 16 + y));
      EXPECT_EQ(sink.trace, x * 16 + y == START_ATTR ? std::string("a") : std::string(expected))
          << code;
    }
  }
}

TEST(DisplayDecoderTest, CodesAndWhatOnlyLooksLikeOne) {
  struct Case {
    const char* text;
    const char* trace;
  };
  const Case cases[] = {
      {"plain text", "plain text"},
      {"a@1E@b", "a{1E}b"},
      {"@0F@@07@x", "x"},  // back to back: the second wins before any text
      {"@0F@a@07@b", "{0F}a{07}b"},
      {"@@", "@@"},
      {"@@07@x", "@x"},  // the first '@' is text, the code follows it
      {"@@@@", "@@@@"},
      {"@X@0F@y", "@X{0F}y"},  // an '@' that starts no code may end none either
      // Lower-case letters and bytes outside printable ASCII make no code.
      {"@0f@", "@0f@"},
      {"@a7@", "@a7@"},
      {"@0\x7F@", "@0\x7F@"},
      {"@\x1F" "7@", "@\x1F" "7@"},
      // Other characters stand as the editor's preview reads them.
      {"@G7@x", "{E7}x"},
      {"@0G@x", "{00}x"},
      {"@ 7@x", "{E7}x"},
      {"@::@x", "{E3}x"},
      {"@Z~@x", "{E3}x"},
      {"@07 @", "@07 @"},
      {"@7@", "@7@"},
      {"@0700@", "@0700@"},
      {"@\xC9" "7@", "@\xC9" "7@"},
      // The clear, and the codes Wildcat has that this file never means.
      {"a@CLS@b", "a<CLS>b"},
      {"@cls@", "@cls@"},
      {"@CLS", "@CLS"},
      {"@CL@x", "{C0}x"},
      {"@PAUSE@", "@PAUSE@"},
      {"@MORE@", "@MORE@"},
      {"@C@", "@C@"},
      {"@CC@x", "{CC}x"},
      // Cut by the end of a line or of the file.
      {"@0F\n@07@x", "@0F\nx"},
      {"@0\nF@", "@0\nF@"},
      {"@CL\nS@", "@CL\nS@"},
      {"x@0F", "x@0F"},
      {"x@", "x@"},
      {"x@C", "x@C"},
      {"x@CLS", "x@CLS"},
      // Colours hold across line ends and clears.
      {"@1F@a\nb@CLS@c", "{1F}a\nb<CLS>c"},
  };
  for (const Case& c : cases) EXPECT_EQ(decoded(c.text), c.trace) << "text: " << c.text;
}

TEST(DisplayDecoderTest, PiecesCutAnywhereSayTheSameAsTheWhole) {
  const std::string texts[] = {
      "@07@@CLS@\n   @78@\xC9\xCD\xBB@07@ \n",
      "a@0F@@07@b@@c@CLS@@1E@d\n@0f@@PAUSE@@X@0F@e",
      "@@07@@C@CL@CLS@CLS",
      "@0F\n@0",
  };
  for (const std::string& text : texts) {
    const std::string whole = decoded(text);
    for (std::size_t cut = 0; cut <= text.size(); ++cut) {
      EXPECT_EQ(decoded({std::string_view(text).substr(0, cut), std::string_view(text).substr(cut)}),
                whole)
          << "text cut at " << cut << ": " << text;
    }
    // And one byte at a time.
    std::vector<std::string_view> bytes;
    for (std::size_t i = 0; i < text.size(); ++i) bytes.push_back(std::string_view(text).substr(i, 1));
    EXPECT_EQ(decoded(bytes), whole) << text;
  }
}

TEST(DisplayDecoderTest, ALineEndComesWithTheColoursInForceWhereItStands) {
  TraceSink sink;
  DisplayDecoder decoder(sink);
  decoder.feed("@78@box@07@\n@1E@\n\n");
  decoder.finish();
  EXPECT_EQ(sink.lineEndAttrs, (std::vector<TextAttr>{0x07, 0x1E, 0x1E}));
}

TEST(ReadDisplayFileTest, ReadsDosTextCrLfLinesUpToACtrlZ) {
  testing::TempDir dir;
  // A lone CR is a cell (its glyph); a code cut by the CR LF is text; the
  // Ctrl-Z ends the file, codes after it included.
  dir.write("HELLO.BBS", "@1F@one\r\ntwo\rthree@0F\r\n@CLS@four\x1A@07@five\r\n");
  const int fd = ::open(dir.file("HELLO.BBS").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  TraceSink sink;
  EXPECT_EQ(readDisplayFile(fd, sink), 0);
  ::close(fd);
  EXPECT_EQ(sink.trace, "{1F}one\ntwo\rthree@0F\n<CLS>four");
}

TEST(ReadDisplayFileTest, ACodeCutBetweenTheReadersPiecesOfALongLineIsStillACode) {
  testing::TempDir dir;
  // Far longer than one piece of the reader, with codes all along it.
  std::string line;
  std::string expected;
  for (int i = 0; i < 40000; ++i) {
    line += i % 2 ? "@1E@ab" : "@07@ab";
    expected += i % 2 ? "{1E}ab" : (i == 0 ? "ab" : "{07}ab");
  }
  dir.write("LONG.BBS", line + "\r\n");
  const int fd = ::open(dir.file("LONG.BBS").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  TraceSink sink;
  EXPECT_EQ(readDisplayFile(fd, sink), 0);
  ::close(fd);
  EXPECT_EQ(sink.trace, expected + "\n");
}

TEST(ReadDisplayFileTest, AReadThatFailsIsReported) {
  testing::TempDir dir;
  const int fd = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  TraceSink sink;
  EXPECT_EQ(readDisplayFile(fd, sink), EISDIR);
  ::close(fd);
}

}  // namespace
}  // namespace vantorel::viewer
