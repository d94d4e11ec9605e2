#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

#include "lister/classify.h"
#include "lister/look_ahead.h"
#include "support/classify_copy.h"
#include "support/lister_printers.h"
#include "support/line_scans.h"
#include "support/temp_dir.h"

namespace vantorel {
namespace {

using namespace std::string_literals;
using testing::availableScans;
using testing::TempDir;

constexpr std::size_t PIECE = 499;

bool mayMatter(std::string_view piece) {
  CallerInfo caller{};
  return testing::classifyLine(piece, caller) != LineKind::None;
}

struct Numbered {
  std::int64_t number;  // from 1
  std::string piece;
};

// Every piece of the file, one by one.
std::vector<Numbered> allPieces(const std::string& path, std::size_t blockSize) {
  const int fd = open(path.c_str(), O_RDONLY);
  EXPECT_GE(fd, 0);
  DosTextReader reader(fd, blockSize);
  std::vector<Numbered> pieces;
  std::string_view piece;
  while (reader.nextPiece(piece, PIECE)) {
    pieces.push_back({static_cast<std::int64_t>(pieces.size()) + 1, std::string(piece)});
  }
  close(fd);
  return pieces;
}

// The pieces feedLines hands over, each with its number, and the count.
std::vector<Numbered> fedPieces(const std::string& path, std::size_t blockSize, LineScan scan,
                                std::int64_t& count) {
  const int fd = open(path.c_str(), O_RDONLY);
  EXPECT_GE(fd, 0);
  DosTextReader reader(fd, blockSize);
  std::vector<Numbered> fed;
  count = 0;
  feedLines(
      reader, PIECE, count,
      [&](std::string_view piece) {
        fed.push_back({count, std::string(piece)});
      },
      scan);
  EXPECT_FALSE(reader.error());
  close(fd);
  return fed;
}

// Lines of a log, lines that only look like them, and the places where the
// look could go wrong: words at line ends and across the 64-byte spans, a
// "*" at position 6 or elsewhere, NULs, lone CRs, empty lines and lines about
// as long as a piece.
std::vector<std::string> lineStock() {
  std::vector<std::string> stock = {
      "06:43 Incoming call at 2400 bps",
      "06:43 VERN HARRIS [1] at 2400 bps on 1, 01-15-93",
      "09:12 CARRIER DROPPER [1] on locally, 01-15-93",
      "06:43 * Databits:8 Parity:N Stopbits:1 ANSI Detected:Y MNP:N CONF:3",
      "06:43 *DatabitsANSIMNPCONF",
      "06:46 Bulletin 5 read",
      "06:57 Searched file areas for DOOM*",
      "07:00 Joined conference 3 - Trading Post",
      "07:27 RICK WILSON logged off normally",
      "14:31 DROPPING CARRIER",
      "14:31 DROPPING\0 CARRIER"s,
      "\0 on"s,
      "ends with on",
      "ends with o",
      "n starts",
      "P",
      "PP",
      "12345*",
      "123456*",
      "1234567*",
      "a\rb on",
      "",
      std::string(PIECE - 1, 'x'),
      std::string(PIECE, 'x'),
      std::string(PIECE + 1, 'x'),
      std::string(PIECE - 4, 'x') + " on",
      std::string(700, 'y') + "PP",
  };
  for (std::size_t length = 1; length <= 70; length += 3) stock.push_back(std::string(length, 'z'));
  return stock;
}

// Feeding a log hands over every piece the classifier would not call None,
// as it stands and with its own number, and counts every piece; the rest it
// only counts.
TEST(FeedLines, HandsOverEveryPieceThatMattersAtItsPlace) {
  TempDir dir;
  const std::vector<std::string> stock = lineStock();
  const std::vector<std::string> ends = {"\r\n", "\r\n", "\n", "\r\r\n"};
  std::mt19937 random(20240602);
  for (int text = 0; text < 40; ++text) {
    std::string bytes;
    for (int line = 0; line < 300; ++line) {
      bytes += stock[random() % stock.size()] + ends[random() % ends.size()];
    }
    if (text % 4 == 0) bytes += "no newline at the end";
    dir.write("log", bytes);
    for (std::size_t blockSize : {DosTextReader::BLOCK_SIZE, std::size_t{4096}, std::size_t{97}}) {
      const std::vector<Numbered> all = allPieces(dir.file("log"), blockSize);
      for (LineScan scan : availableScans()) {
        SCOPED_TRACE("text " + std::to_string(text) + ", block size " + std::to_string(blockSize) +
                     ", " + ::testing::PrintToString(scan));
        std::int64_t count = 0;
        const std::vector<Numbered> fed = fedPieces(dir.file("log"), blockSize, scan, count);
        ASSERT_EQ(count, static_cast<std::int64_t>(all.size()));
        std::size_t next = 0;  // in fed
        for (const Numbered& piece : all) {
          const bool handed = next < fed.size() && fed[next].number == piece.number;
          if (handed) {
            ASSERT_EQ(fed[next].piece, piece.piece) << "piece " << piece.number;
            ++next;
          } else {
            ASSERT_FALSE(mayMatter(piece.piece)) << "piece " << piece.number << " not handed over";
          }
        }
        ASSERT_EQ(next, fed.size()) << "pieces handed over out of order";
      }
    }
  }
}

// The look is what makes the loop fast: in a log as Wildcat writes it, it
// passes over the lines of no interest (a "*" elsewhere than at position 6
// included) and finds exactly the others.
TEST(FeedLines, PassesOverTheLinesOfNoInterestInATypicalLog) {
  TempDir dir;
  const std::vector<std::string> call = {
      "06:43 Incoming call at 2400 bps",
      "06:43 VERN HARRIS [1] at 2400 bps on 1, 01-15-93",
      "06:43 * Databits:8 Parity:N Stopbits:1 ANSI Detected:Y MNP:N CONF:3",
      "06:46 Bulletin 5 read",
      "06:52 Read messages 1829-1845 in conference 4",
      "06:57 Searched file areas for DOOM*",
      "07:00 Joined conference 3 - Trading Post",
      "07:05 Downloaded SCAN106.ZIP (Kermit) 409792 bytes",
      "07:06 DROPPING CARRIER",
  };
  std::string bytes;
  for (int i = 0; i < 2000; ++i) {
    for (const std::string& line : call) bytes += line + "\r\n";
  }
  dir.write("log", bytes);
  const std::vector<Numbered> all = allPieces(dir.file("log"), DosTextReader::BLOCK_SIZE);
  std::size_t matter = 0;
  for (const Numbered& piece : all) matter += mayMatter(piece.piece);
  ASSERT_EQ(matter, 3u * 2000);
  for (LineScan scan : availableScans()) {
    SCOPED_TRACE(::testing::PrintToString(scan));
    std::int64_t count = 0;
    const std::vector<Numbered> fed =
        fedPieces(dir.file("log"), DosTextReader::BLOCK_SIZE, scan, count);
    EXPECT_EQ(count, static_cast<std::int64_t>(all.size()));
    // Only the lines that matter, and the few in the last bytes of each block
    // (where the look stops) and the first one of the file (read before any
    // look).
    std::size_t others = 0;
    for (const Numbered& piece : fed) others += !mayMatter(piece.piece);
    EXPECT_LE(others, 6 * (bytes.size() / DosTextReader::BLOCK_SIZE + 1));
    EXPECT_EQ(fed.size() - others, matter);
  }
}

}  // namespace
}  // namespace vantorel
