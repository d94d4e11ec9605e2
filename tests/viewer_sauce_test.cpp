/*
 * Checks the SAUCE record in both directions: sauceRecord makes the bytes that go after a piece of
 * art, and readSauce finds and decodes them at the end of a file. The first test pins the byte
 * layout, and the later ones build on it by patching single offsets of a good record or by putting
 * comment blocks before it. They check which damage costs one field and which costs the whole
 * record, and where the drawn data ends. The last two read through descriptors, which must be left
 * as they were found.
 */
#include "viewer/sauce.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "support/temp_dir.h"

namespace vantorel::viewer {
namespace {

// The record most tests start from. Its dataSize is 11, the length of ART, so ART followed by this
// record is a consistent file.
SauceFields sampleFields() {
  SauceFields fields;
  fields.title = "Welcome to the Cave";
  fields.author = "sysop";
  fields.group = "Vantorel";
  fields.date = "19940606";
  fields.dataSize = 11;
  fields.lines = 25;
  fields.ice = true;
  fields.letterSpacing = LetterSpacing::Nine;
  return fields;
}

const std::string ART = "\x1b[1;31mArt\r\n";  // 11 bytes

TEST(SauceRecordTest, IsTheCtrlZAndOneRecordOfAnsiCharacterData) {
  const std::string written = sauceRecord(sampleFields());
  // The Ctrl-Z comes first, so offset n of the record is byte 1 + n of the string; the offsets
  // below are written that way.
  ASSERT_EQ(written.size(), 1 + SAUCE_RECORD_SIZE);
  EXPECT_EQ(written[0], '\x1a');
  EXPECT_EQ(written.substr(1, 7), "SAUCE00");
  EXPECT_EQ(written.substr(8, 35), "Welcome to the Cave                ");
  EXPECT_EQ(written.substr(1 + 82, 8), "19940606");
  EXPECT_EQ(written.substr(1 + 90, 4), std::string("\x0b\0\0\0", 4));    // FileSize
  EXPECT_EQ(written.substr(1 + 94, 2), std::string("\x01\x01", 2));      // character, ANSi
  EXPECT_EQ(written.substr(1 + 96, 4), std::string("\x50\0\x19\0", 4));  // 80 x 25
  EXPECT_EQ(written[1 + 104], '\0');                                     // no comments
  // Bit 0 is the iCE flag and bits 1 and 2 are the letter spacing, where binary 10 means nine
  // pixels: 1 + (2 << 1) = 5.
  EXPECT_EQ(written[1 + 105], '\x05');                                   // iCE, 9 pixels
  EXPECT_EQ(written.substr(1 + 106, 22), std::string("IBM VGA") + std::string(15, '\0'));
}

TEST(SauceRecordTest, ReadsBackWhatWasWritten) {
  const std::string file = ART + sauceRecord(sampleFields());
  const std::optional<Sauce> sauce = readSauce(file);
  ASSERT_TRUE(sauce);
  EXPECT_EQ(sauce->title, "Welcome to the Cave");
  EXPECT_EQ(sauce->author, "sysop");
  EXPECT_EQ(sauce->group, "Vantorel");
  EXPECT_EQ(sauce->date, "19940606");
  EXPECT_EQ(sauce->fileSize, 11u);
  EXPECT_EQ(sauce->dataType, SAUCE_DATA_CHARACTER);
  EXPECT_EQ(sauce->fileType, SAUCE_FILE_ANSI);
  EXPECT_EQ(sauce->width, 80);
  EXPECT_EQ(sauce->lines, 25);
  EXPECT_TRUE(sauce->ice);
  EXPECT_EQ(sauce->letterSpacing, LetterSpacing::Nine);
  EXPECT_EQ(sauce->aspectRatio, AspectRatio::None);
  EXPECT_EQ(sauce->font, "IBM VGA");
  EXPECT_EQ(sauce->dataEnd, ART.size());
}

TEST(SauceRecordTest, CutsLongFieldsAndBlanksControlBytes) {
  SauceFields fields;
  fields.title = "A title far longer than thirty-five bytes";
  // The literal is split because \x01 followed directly by the a of author would be read as one
  // longer hex escape. The control byte becomes a blank, and the cut after 20 bytes leaves "an
  // author name of mo".
  fields.author = "an\x01" "author name of more than twenty";
  // 70000 lines do not fit in 16 bits and come back as the largest value, 65535. The size of 2^33
  // bytes does not fit in its four-byte field and comes back as 0.
  fields.lines = 70000;
  fields.dataSize = 1ull << 33;
  const std::optional<Sauce> sauce = readSauce(sauceRecord(fields));
  ASSERT_TRUE(sauce);
  EXPECT_EQ(sauce->title, "A title far longer than thirty-five");
  EXPECT_EQ(sauce->author, "an author name of mo");
  EXPECT_EQ(sauce->date, "");
  EXPECT_EQ(sauce->lines, 65535);
  EXPECT_EQ(sauce->fileSize, 0u);
  EXPECT_FALSE(sauce->ice);
  EXPECT_EQ(sauce->letterSpacing, LetterSpacing::None);
}

// A valid record after ART, changed at one offset of the record.
std::string patched(std::size_t at, std::string_view bytes) {
  std::string file = ART + sauceRecord(sampleFields());
  // The 1 skips the Ctrl-Z. As many bytes go out as come in, so the record keeps its 128 bytes at
  // the very end of the file, where it is looked for.
  file.replace(ART.size() + 1 + at, bytes.size(), bytes);
  return file;
}

TEST(SauceRecordTest, WithoutAValidIdOrVersionThereIsNone) {
  // Without the Ctrl-Z, so that the cases below can shift the bare record by one byte either way.
  const std::string record = sauceRecord(sampleFields()).substr(1);
  const std::string cases[] = {
      "",
      record.substr(1),                   // one byte short
      "x" + record.substr(0, 127),        // the record a byte too early
      patched(0, "sauce"),                // the id is case sensitive
      patched(0, "SAUCF"),
      patched(5, "01"),                   // a version but 00
      patched(5, std::string("\0\0", 2)),
      ART,
      std::string(128, ' '),
  };
  for (const std::string& file : cases) {
    EXPECT_FALSE(readSauce(file)) << ::testing::PrintToString(file);
  }
}

TEST(SauceRecordTest, TakesTheSaneFieldsOfADamagedRecord) {
  struct Case {
    std::string file;
    std::string title, date, font;
    std::uint16_t width;
    LetterSpacing spacing;
  };
  // Cases with a NUL pass a std::string with its length, because a plain literal would end at the
  // NUL. In the last case the file type byte is 0x50 = 80, which gives a width of 160.
  const Case cases[] = {
      // Control bytes in a field drop that field only.
      {patched(7, "Tit\x07le"), "", "19940606", "IBM VGA", 80, LetterSpacing::Nine},
      {patched(7, std::string("Ti\0le", 5)), "", "19940606", "IBM VGA", 80, LetterSpacing::Nine},
      // NUL padding is padding.
      {patched(7 + 19, std::string(16, '\0')), "Welcome to the Cave", "19940606", "IBM VGA", 80,
       LetterSpacing::Nine},
      // A date that is not eight digits.
      {patched(82, "1994-6-6"), "Welcome to the Cave", "", "IBM VGA", 80, LetterSpacing::Nine},
      {patched(82, "        "), "Welcome to the Cave", "", "IBM VGA", 80, LetterSpacing::Nine},
      // Letter spacing 11 is invalid.
      {patched(105, "\x07"), "Welcome to the Cave", "19940606", "IBM VGA", 80, LetterSpacing::None},
      // Width and flags of a file type that has none.
      {patched(95, "\x03"), "Welcome to the Cave", "19940606", "", 0, LetterSpacing::None},
      // Binary text: the file type is half the width.
      {patched(94, "\x05\x50"), "Welcome to the Cave", "19940606", "IBM VGA", 160, LetterSpacing::Nine},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.file));
    const std::optional<Sauce> sauce = readSauce(c.file);
    ASSERT_TRUE(sauce);
    EXPECT_EQ(sauce->title, c.title);
    // No case touches the author, so it has to survive the damage to its neighbours.
    EXPECT_EQ(sauce->author, "sysop");
    EXPECT_EQ(sauce->date, c.date);
    EXPECT_EQ(sauce->font, c.font);
    EXPECT_EQ(sauce->width, c.width);
    EXPECT_EQ(sauce->letterSpacing, c.spacing);
    EXPECT_EQ(sauce->dataEnd, ART.size());
  }
}

// Joins the leading bytes, the block and a record whose comment count is set to lines. Neither a
// Ctrl-Z nor a check of the count against the block is added, so a case can make the two disagree.
std::string withComments(std::string_view before, int lines, std::string_view block) {
  std::string record = sauceRecord(sampleFields()).substr(1);
  record[104] = static_cast<char>(lines);
  return std::string(before) + std::string(block) + record;
}

TEST(SauceRecordTest, DataEndsBeforeTheCtrlZAndTheCommentBlock) {
  const std::string line(64, 'c');
  struct Case {
    std::string file;
    std::uint64_t dataEnd;
  };
  // A comment block is the 5 bytes COMNT and 64 bytes a line. When the count is 2 but the block
  // has one line, no COMNT stands where the count points, so the data runs up to the record: 4 + 5
  // + 64 = 73.
  const Case cases[] = {
      {withComments("Art", 0, ""), 3},
      {withComments("Art\x1a", 0, ""), 3},
      {withComments("Art\x1a\x1a", 0, ""), 4},  // one Ctrl-Z is taken
      {withComments("", 0, ""), 0},
      {withComments("\x1a", 0, ""), 0},
      {withComments("Art\x1a", 1, "COMNT" + line), 3},
      {withComments("Art", 1, "COMNT" + line), 3},
      {withComments("Art\x1a", 2, "COMNT" + line + line), 3},
      {withComments("COMNT", 1, line), 0},
      // A count that does not match the block: the block is drawn data.
      {withComments("Art\x1a", 2, "COMNT" + line), 73},
      {withComments("Art\x1a", 1, "COMNX" + line), 73},
      // A count reaching before the start of the file.
      {withComments("Art", 255, "COMNT" + line), 72},
      {withComments("", 1, "COMNT"), 5},
  };
  for (const Case& c : cases) {
    // The record is left out of the trace, being the same but for its count; the bytes before it
    // tell the cases apart.
    SCOPED_TRACE(::testing::PrintToString(c.file.substr(0, c.file.size() - SAUCE_RECORD_SIZE)));
    const std::optional<Sauce> sauce = readSauce(c.file);
    ASSERT_TRUE(sauce);
    EXPECT_EQ(sauce->dataEnd, c.dataEnd);
  }
}

TEST(SauceRecordTest, ReadsARegularFileWithoutMovingItsOffset) {
  testing::TempDir dir;
  const std::string line(64, 'c');
  // The count is one byte, so a comment block has at most 5 + 255 * 64 = 16325 bytes.
  const std::string big(20000, 'x');  // longer than any comment block
  dir.write("art.ans", big + withComments("\x1a", 3, "COMNT" + line + line + line));
  dir.write("plain.txt", big);
  const int fd = ::open(dir.file("art.ans").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  // An offset that is neither the start nor the end shows both a reader that rewinds and one that
  // leaves the offset where it stopped.
  ASSERT_EQ(::lseek(fd, 7, SEEK_SET), 7);
  const std::optional<Sauce> sauce = readSauceFromFd(fd);
  ASSERT_TRUE(sauce);
  EXPECT_EQ(sauce->title, "Welcome to the Cave");
  EXPECT_EQ(sauce->dataEnd, big.size());
  EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), 7);
  ::close(fd);

  const int plain = ::open(dir.file("plain.txt").c_str(), O_RDONLY);
  ASSERT_GE(plain, 0);
  EXPECT_FALSE(readSauceFromFd(plain));
  ::close(plain);
}

TEST(SauceRecordTest, APipeHasNone) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  const std::string file = ART + sauceRecord(sampleFields());
  // The file is only 11 + 129 = 140 bytes, so the write fits in the pipe's buffer and does not
  // wait for a reader.
  ASSERT_EQ(::write(ends[1], file.data(), file.size()), static_cast<ssize_t>(file.size()));
  ::close(ends[1]);
  // The bytes in the pipe do end in a valid record; there is none to report because finding it
  // would use up the input, which the read below shows is untouched.
  EXPECT_FALSE(readSauceFromFd(ends[0]));
  char first = 0;
  EXPECT_EQ(::read(ends[0], &first, 1), 1);  // nothing was taken from it
  EXPECT_EQ(first, '\x1b');
  ::close(ends[0]);
}

}  // namespace
}  // namespace vantorel::viewer
