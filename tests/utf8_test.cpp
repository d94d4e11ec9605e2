/*
 * Pins down the UTF-8 decoder and encoder byte by byte. A table, run as one test for each row,
 * gives the status, code point and length decodeUtf8 must report at the edges of each sequence
 * length and for malformed or cut input. The encoder is then checked against known bytes and by
 * decoding them back. The last test covers decodeReplacing, which reports lengths of its own for
 * bad input.
 */
#include "common/text/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace vantorel::utf8 {
namespace {

using S = DecodeStatus;

struct DecodeCase {
  // Becomes the last part of the test's name through the lambda at the end of the table, so it
  // must be unique and made of letters, digits or underscores.
  const char* name;
  // Built with a count where it holds a NUL, because a plain literal would end at that byte and
  // give an empty string.
  std::string bytes;
  DecodeStatus status;
  char32_t codepoint;  // Valid only
  // For Invalid, the bytes that fitted before the one that broke the sequence, but at least 1: E2
  // 95 41 gives 2, while E0 9F BF gives 1 because 9F may not follow E0. For Incomplete, all the
  // bytes there are, so 0 for empty input.
  std::size_t length;
};

class DecodeTable : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeTable, GivesStatusCodePointAndLength) {
  const DecodeCase& c = GetParam();
  const Decoded d = decodeUtf8(c.bytes);
  EXPECT_EQ(d.status, c.status);
  EXPECT_EQ(d.length, c.length);
  // The 0 in the other rows is filler, so the code point is compared for Valid alone.
  if (c.status == S::Valid) {
    EXPECT_EQ(d.codepoint, c.codepoint);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Utf8, DecodeTable,
    ::testing::Values(
        DecodeCase{"Empty", "", S::Incomplete, 0, 0},
        DecodeCase{"Ascii", "A", S::Valid, U'A', 1},
        DecodeCase{"Nul", std::string(1, '\0'), S::Valid, 0, 1},
        DecodeCase{"AsciiFollowed", "AB", S::Valid, U'A', 1},
        DecodeCase{"TwoBytesLowest", "\xC2\x80", S::Valid, 0x80, 2},
        DecodeCase{"TwoBytes", "\xC3\xA9x", S::Valid, U'é', 2},
        DecodeCase{"TwoBytesHighest", "\xDF\xBF", S::Valid, 0x7FF, 2},
        DecodeCase{"ThreeBytesLowest", "\xE0\xA0\x80", S::Valid, 0x800, 3},
        DecodeCase{"ThreeBytes", "\xE2\x95\x94", S::Valid, U'╔', 3},
        DecodeCase{"BeforeSurrogates", "\xED\x9F\xBF", S::Valid, 0xD7FF, 3},
        DecodeCase{"AfterSurrogates", "\xEE\x80\x80", S::Valid, 0xE000, 3},
        DecodeCase{"ThreeBytesHighest", "\xEF\xBF\xBF", S::Valid, 0xFFFF, 3},
        DecodeCase{"FourBytesLowest", "\xF0\x90\x80\x80", S::Valid, 0x10000, 4},
        DecodeCase{"FourBytesHighest", "\xF4\x8F\xBF\xBF", S::Valid, 0x10FFFF, 4},
        DecodeCase{"OverlongTwoC0", "\xC0\x80", S::Invalid, 0, 1},
        DecodeCase{"OverlongTwoC1", "\xC1\xBF", S::Invalid, 0, 1},
        DecodeCase{"OverlongThree", "\xE0\x9F\xBF", S::Invalid, 0, 1},
        DecodeCase{"OverlongFour", "\xF0\x8F\xBF\xBF", S::Invalid, 0, 1},
        DecodeCase{"SurrogateLow", "\xED\xA0\x80", S::Invalid, 0, 1},
        DecodeCase{"SurrogateHigh", "\xED\xBF\xBF", S::Invalid, 0, 1},
        DecodeCase{"PastMaxF4", "\xF4\x90\x80\x80", S::Invalid, 0, 1},
        DecodeCase{"PastMaxF5", "\xF5\x80\x80\x80", S::Invalid, 0, 1},
        DecodeCase{"ByteFF", "\xFF", S::Invalid, 0, 1},
        DecodeCase{"StrayContinuation", "\x80", S::Invalid, 0, 1},
        DecodeCase{"StrayContinuationHigh", "\xBF\x41", S::Invalid, 0, 1},
        DecodeCase{"TruncatedTwo", "\xC3", S::Incomplete, 0, 1},
        DecodeCase{"TruncatedThreeAfterOne", "\xE2", S::Incomplete, 0, 1},
        DecodeCase{"TruncatedThreeAfterTwo", "\xE2\x95", S::Incomplete, 0, 2},
        DecodeCase{"TruncatedFourAfterThree", "\xF0\x9F\x98", S::Incomplete, 0, 3},
        DecodeCase{"BrokenAtSecond", "\xC3\x41", S::Invalid, 0, 1},
        DecodeCase{"BrokenAtThird", "\xE2\x95\x41", S::Invalid, 0, 2},
        DecodeCase{"BrokenAtFourth", "\xF0\x9F\x98\x1B", S::Invalid, 0, 3},
        DecodeCase{"LeadAfterLead", "\xE2\xE2\x95\x94", S::Invalid, 0, 1}),
    [](const ::testing::TestParamInfo<DecodeCase>& param) { return std::string(param.param.name); });

TEST(Utf8Encode, WritesOneToFourBytes) {
  struct Case {
    char32_t codepoint;
    std::string bytes;
  };
  const Case cases[] = {
      {0, std::string(1, '\0')}, {U'A', "A"},          {0x7F, "\x7F"},
      {0x80, "\xC2\x80"},        {0x7FF, "\xDF\xBF"},  {0x800, "\xE0\xA0\x80"},
      {U'⌂', "\xE2\x8C\x82"},    {0xFFFD, "\xEF\xBF\xBD"}, {0x10000, "\xF0\x90\x80\x80"},
      {0x10FFFF, "\xF4\x8F\xBF\xBF"},
  };
  for (const Case& c : cases) {
    // The leading "<" shows that appendUtf8 adds to the string and leaves what it already holds.
    std::string out = "<";
    appendUtf8(out, c.codepoint);
    EXPECT_EQ(out, "<" + c.bytes) << std::hex << static_cast<unsigned>(c.codepoint);
    const Decoded back = decodeUtf8(c.bytes);
    EXPECT_EQ(back.status, S::Valid);
    EXPECT_EQ(back.codepoint, c.codepoint);
    EXPECT_EQ(back.length, c.bytes.size());
  }
}

// Bad input counts as one byte here even where decodeUtf8 reports more: E2 95 is Incomplete with
// length 2 there but gives length 1 here, so a caller stepping by the length meets 95 next as a
// stray byte.
TEST(Utf8DecodeReplacing, GivesTheReplacementOfOneByteForAnythingButAValidSequence) {
  struct Case {
    std::string bytes;
    char32_t codepoint;
    std::size_t length;
  };
  const Case cases[] = {
      {"\xC3\xA9", U'é', 2},
      {"\xE2\x95", REPLACEMENT_CHARACTER, 1},
      {"\xC0\x80", REPLACEMENT_CHARACTER, 1},
      {"\xE2\x95\x41", REPLACEMENT_CHARACTER, 1},
      {"\x80", REPLACEMENT_CHARACTER, 1},
  };
  for (const Case& c : cases) {
    // Starts at a value no case expects, so a call that left it unset would fail the check.
    std::size_t length = 0;
    EXPECT_EQ(decodeReplacing(c.bytes, length), c.codepoint);
    EXPECT_EQ(length, c.length);
  }
}

}  // namespace
}  // namespace vantorel::utf8
