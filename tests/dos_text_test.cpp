/*
 * Checks how DosTextReader turns DOS text into lines and how DosTextWriter turns lines back into
 * DOS text, both on real file descriptors. Most reader tests are tables of input, capacity and
 * expected pieces: expectPieces runs a table through piecesOf for both ways of reading and several
 * block sizes, then compares the results in printable form. The remaining reader tests drive one
 * reader by hand for looking ahead, stopping at an offset and read errors. The writer tests
 * compare the finished file byte for byte and provoke a full disk.
 */
#include "common/files/dos_text.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace vantorel {
namespace {

using testing::TempDir;

// The two ways of reading: pieces copied into a buffer, or views into the
// reader's own block.
enum class Reading { Copied, Viewed };

const char* nameOf(Reading reading) {
  return reading == Reading::Copied ? "readLine" : "nextPiece";
}

// Every piece the reader hands out for a file holding bytes, read with the
// given capacity (a view holds at most capacity - 1 characters).
std::vector<std::string> piecesOf(const TempDir& dir, const std::string& bytes,
                                  std::size_t capacity, std::size_t blockSize, Reading reading) {
  dir.write("in.txt", bytes);
  const int fd = open(dir.file("in.txt").c_str(), O_RDONLY);
  EXPECT_GE(fd, 0);
  DosTextReader reader(fd, blockSize);
  std::vector<std::string> pieces;
  if (reading == Reading::Copied) {
    // The '#' filling makes sure that the '\0' checked after the first piece was written by
    // readLine and was not there from the start.
    std::vector<char> buffer(capacity + 1, '#');
    // A length of 0 can only mean the end, since an empty line still comes back as "\n" with
    // length 1.
    while (std::size_t length = reader.readLine(buffer.data(), capacity)) {
      EXPECT_LT(length, capacity);
      EXPECT_EQ(buffer[length], '\0');
      pieces.emplace_back(buffer.data(), length);
    }
  } else {
    std::string_view piece;
    // One less than the capacity, because readLine spends a place on its '\0'; this way both loops
    // must give the same pieces.
    while (reader.nextPiece(piece, capacity - 1)) {
      EXPECT_FALSE(piece.empty());
      EXPECT_LT(piece.size(), capacity);
      // Copied before the next call, which may refill the block the view points into.
      pieces.emplace_back(piece);
    }
  }
  EXPECT_FALSE(reader.error());
  close(fd);
  return pieces;
}

// Bytes outside printable ASCII appear as hex, so a CR shows as <0D> and a failed comparison can
// be read.
std::string printable(const std::string& bytes) {
  std::string shown;
  for (unsigned char c : bytes) {
    if (c >= 0x20 && c < 0x7F) {
      shown += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "<%02X>", c);
      shown += hex;
    }
  }
  return shown;
}

// The brackets keep the piece boundaries in the comparison: [ab][c] differs from [abc].
std::string printable(const std::vector<std::string>& pieces) {
  std::string shown;
  for (const std::string& piece : pieces) shown += "[" + printable(piece) + "]";
  return shown;
}

struct ReadCase {
  std::string input;
  std::size_t capacity;
  std::vector<std::string> pieces;
};

// Each case is read both ways, with the real block size and with tiny ones,
// so that every CR, LF and Ctrl-Z also meets a block boundary, and lines
// longer than a block are carried over from block to block.
void expectPieces(const std::vector<ReadCase>& cases, bool tinyBlocksToo = true) {
  TempDir dir;
  const std::vector<std::size_t> blockSizes =
      tinyBlocksToo ? std::vector<std::size_t>{DosTextReader::BLOCK_SIZE, 1, 2, 3}
                    : std::vector<std::size_t>{DosTextReader::BLOCK_SIZE};
  for (const ReadCase& c : cases) {
    for (std::size_t blockSize : blockSizes) {
      for (Reading reading : {Reading::Copied, Reading::Viewed}) {
        const std::vector<std::string> pieces =
            piecesOf(dir, c.input, c.capacity, blockSize, reading);
        EXPECT_EQ(printable(pieces), printable(c.pieces))
            << nameOf(reading) << " input "
            << (c.input.size() > 80 ? "(long)" : printable(c.input)) << " capacity "
            << c.capacity << " block size " << blockSize;
      }
    }
  }
}

const std::string x499(499, 'x');
const std::string x498(498, 'x');

// CR LF becomes LF, a CR not followed by LF stays, NULs are ordinary data, and Ctrl-Z ends the
// file even between a CR and its LF.
TEST(DosTextReaderTest, ReadsLinesAsDosTextModeFgetsWould) {
  using namespace std::string_literals;
  // With capacity 4 a piece holds 3 characters: "ab\r\n" fits as "ab\n" because the CR takes no
  // place, while "abc\r\n" leaves its LF for a second piece. The literals are split after \x1A
  // where a hex digit follows, as the escape would otherwise swallow it.
  expectPieces({
      {"", 500, {}},
      {"abc\r\ndef\r\n", 500, {"abc\n", "def\n"}},
      {"unix\nlines\n", 500, {"unix\n", "lines\n"}},
      {"one\r\ntwo", 500, {"one\n", "two"}},
      {"a\rb\r\n", 500, {"a\rb\n"}},
      {"a\r\r\n\r\n", 500, {"a\r\n", "\n"}},
      {"ends in cr\r", 500, {"ends in cr\r"}},
      {"a\0b\0\r\n"s, 500, {"a\0b\0\n"s}},
      {"\0\0\0"s, 500, {"\0\0\0"s}},
      {"before\r\nmid\x1A" "after\r\n", 500, {"before\n", "mid"}},
      {"one\r\n\x1Atwo\r\n", 500, {"one\n"}},
      {"cr\r\x1A\n", 500, {"cr\r"}},
      {"\x1A", 500, {}},
      {"abcdef\r\n", 4, {"abc", "def", "\n"}},
      {"abc\r\n", 4, {"abc", "\n"}},
      {"ab\r\n", 4, {"ab\n"}},
      {"a\r\nb", 2, {"a", "\n", "b"}},
      {"ab\rc", 3, {"ab", "\rc"}},
  });
}

// Capacity 500 gives pieces of 499: 600 characters split into 499 and 101 plus the LF, and 998
// fill two pieces exactly, leaving the LF as a piece of its own.
TEST(DosTextReaderTest, LongLinesComeInPiecesOfCapacityLessOne) {
  expectPieces({
      {std::string(600, 'x') + "\r\n", 500, {x499, std::string(101, 'x') + "\n"}},
      {std::string(998, 'x') + "\r\nnext\r\n", 500, {x499, x499, "\n", "next\n"}},
      // A CR LF that starts just past the piece still becomes one LF.
      {x499 + "\r\nnext", 500, {x499, "\n", "next"}},
      // A CR LF whose CR is the piece's last place fits as the LF.
      {x498 + "\r\nnext", 500, {x498 + "\n", "next"}},
      {x498 + "\ry\r\n", 500, {x498 + "\r", "y\n"}},
      {x499 + "\r", 500, {x499, "\r"}},
  });
}

TEST(DosTextReaderTest, CrLfAcrossTheRealBlockBoundaryIsOneLf) {
  // 655 lines of 100 bytes, then a CR as the last byte of the first block.
  std::string lines;
  std::vector<std::string> linePieces;
  for (int i = 0; i < 655; ++i) {
    lines += std::string(98, 'a' + i % 26) + "\r\n";
    linePieces.push_back(std::string(98, 'a' + i % 26) + "\n");
  }
  const std::string head = lines + std::string(35, 'z');
  // 655 * 100 + 35 is 65535, so the next byte is the last of a 65536-byte block. If the block size
  // changes, this stops the test before the cases quietly miss the boundary.
  ASSERT_EQ(head.size() + 1, DosTextReader::BLOCK_SIZE);
  auto with = [&](std::vector<std::string> tail) {
    std::vector<std::string> all = linePieces;
    all.insert(all.end(), tail.begin(), tail.end());
    return all;
  };
  const std::string zs(35, 'z');
  // Tiny blocks are left out by the final false, since these inputs are built around the real
  // boundary. In the fifth case an LF ends the block and Ctrl-Z opens the next one.
  expectPieces({
      {head + "\r\ntail\r\n", 500, with({zs + "\n", "tail\n"})},
      {head + "\rq\r\n", 500, with({zs + "\rq\n"})},
      {head + "\r", 500, with({zs + "\r"})},
      {head + "\r\x1A" "gone\r\n", 500, with({zs + "\r"})},
      {head + "\n\x1A", 500, with({zs + "\n"})},
      {head + "x\r\n", 500, with({zs + "x\n"})},
  }, false);

  // The same CR is also the last place of a full piece.
  std::string lines2;
  std::vector<std::string> pieces2;
  for (int i = 0; i < 650; ++i) {
    lines2 += std::string(98, 'c') + "\r\n";
    pieces2.push_back(std::string(98, 'c') + "\n");
  }
  lines2 += std::string(35, 'b') + "\r\n";
  pieces2.push_back(std::string(35, 'b') + "\n");
  // 650 * 100 + 37 + 498 is again 65535. A CR added here is both the last byte of the block and
  // the 499th character of the piece, so the reader has to see the next block before it can choose
  // between CR and LF.
  const std::string head2 = lines2 + x498;
  ASSERT_EQ(head2.size() + 1, DosTextReader::BLOCK_SIZE);
  std::vector<std::string> lf = pieces2, cr = pieces2;
  lf.insert(lf.end(), {x498 + "\n", "next"});
  cr.insert(cr.end(), {x498 + "\r", "q\n"});
  expectPieces({{head2 + "\r\nnext", 500, lf}, {head2 + "\rq\r\n", 500, cr}}, false);
}

TEST(DosTextReaderTest, WholeLinesSeenAheadCanBePassedOverOrTakenAsPieces) {
  using namespace std::string_literals;
  TempDir dir;
  dir.write("in.txt", "one\r\ntwo\r\nthree\r\r\nfour\nfive\r\n\x1Agone\r\n"s);
  const int fd = open(dir.file("in.txt").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  DosTextReader reader(fd);
  std::string_view piece;
  EXPECT_EQ(reader.ahead(), "");  // nothing is read before the first piece
  ASSERT_TRUE(reader.nextPiece(piece, 499));
  EXPECT_EQ(piece, "one\n");
  // The rest of the block as it stands in the file, up to the Ctrl-Z.
  EXPECT_EQ(reader.ahead(), "two\r\nthree\r\r\nfour\nfive\r\n");
  // Counts bytes as they stand in the file: "two\r\n" is 5.
  reader.skip(5);
  // The 8 bytes are "three\r\r\n"; only the CR next to the LF goes, which leaves 7 characters.
  EXPECT_EQ(reader.takeLine(8), "three\r\n");
  EXPECT_EQ(reader.takeLine(5), "four\n");
  ASSERT_TRUE(reader.nextPiece(piece, 499));
  EXPECT_EQ(piece, "five\n");
  EXPECT_EQ(reader.ahead(), "");
  EXPECT_FALSE(reader.nextPiece(piece, 499));
  close(fd);
}

// Offsets count file bytes before conversion: 5 + 5 + 5 = 15 ends just before SAUCE. A stop at 4
// separates the first CR from its LF, so the CR is kept as a lone one, and a stop past the end
// changes nothing.
TEST(DosTextReaderTest, StopsAtTheOffsetGivenWhateverTheBlockSize) {
  TempDir dir;
  dir.write("in.txt", "one\r\ntwo\r\nthreeSAUCE00");
  struct Case {
    std::uint64_t stop;
    std::size_t blockSize;
    std::string text;
  };
  const Case cases[] = {
      {15, 64 * 1024, "one\ntwo\nthree"},
      {15, 4, "one\ntwo\nthree"},
      {4, 3, "one\r"},
      {0, 8, ""},
      {1000, 5, "one\ntwo\nthreeSAUCE00"},
  };
  for (const Case& c : cases) {
    const int fd = open(dir.file("in.txt").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    DosTextReader reader(fd, c.blockSize);
    reader.stopAt(c.stop);
    std::string text;
    std::string_view piece;
    while (reader.nextPiece(piece, 499)) text += piece;
    EXPECT_EQ(text, c.text) << "stop " << c.stop << ", block " << c.blockSize;
    EXPECT_EQ(reader.errorNumber(), 0);
    close(fd);
  }
}

TEST(DosTextReaderTest, AReadFailureEndsTheFileAndIsReported) {
  TempDir dir;
  // A directory opens for reading, but read on it fails with EISDIR, which gives a dependable read
  // error.
  const int fd = open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  DosTextReader reader(fd);
  char buffer[16];
  EXPECT_EQ(reader.readLine(buffer, sizeof buffer), 0u);
  EXPECT_TRUE(reader.error());
  EXPECT_EQ(reader.errorNumber(), EISDIR);
  DosTextReader viewing(fd);
  std::string_view piece;
  EXPECT_FALSE(viewing.nextPiece(piece, 499));
  EXPECT_EQ(viewing.errorNumber(), EISDIR);
  close(fd);
}

TEST(DosTextWriterTest, WritesEveryLfAsCrLfAndRawBytesUnchanged) {
  TempDir dir;
  const int fd = open(dir.file("out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  std::string expected;
  {
    // The inner scope ends the writer's life before its descriptor is closed.
    DosTextWriter writer(fd);
    writer.writeRaw("old\nbytes\r\n");
    expected += "old\nbytes\r\n";
    writer.write("line one\n\nline \r two\n");
    expected += "line one\r\n\r\nline \r two\r\n";
    // Enough to pass through the buffer several times, in pieces of all sizes.
    for (int i = 0; i < 3000; ++i) {
      // Line lengths run from 0 to 96 and the trailing number has no LF, so the next text
      // continues on the same line.
      const std::string text = std::string(i % 97, 'a' + i % 26) + "\n" + std::to_string(i);
      writer.write(text);
      expected += std::string(i % 97, 'a' + i % 26) + "\r\n" + std::to_string(i);
    }
    // One large raw piece between short texts checks that the output keeps its order.
    writer.writeRaw(std::string(100000, 'r'));
    expected += std::string(100000, 'r');
    writer.write("end\n");
    expected += "end\r\n";
    EXPECT_TRUE(writer.flush());
    EXPECT_FALSE(writer.failed());
  }
  close(fd);
  const std::string written = dir.read("out.txt");
  EXPECT_EQ(written.size(), expected.size());
  // A plain truth check, as printing two strings of over 200000 bytes on a mismatch would be
  // useless.
  EXPECT_TRUE(written == expected);
}

// Writes to /dev/full fail with ENOSPC. The test looks for the failure after flush, and a further
// write and flush must report it again.
TEST(DosTextWriterTest, AFullDiskIsReportedByFlush) {
  const int fd = open("/dev/full", O_WRONLY);
  ASSERT_GE(fd, 0);
  DosTextWriter writer(fd);
  writer.write("will not fit\n");
  EXPECT_FALSE(writer.flush());
  EXPECT_TRUE(writer.failed());
  EXPECT_EQ(writer.errorNumber(), ENOSPC);
  writer.write("nor this\n");
  EXPECT_FALSE(writer.flush());
  close(fd);
}

}  // namespace
}  // namespace vantorel
