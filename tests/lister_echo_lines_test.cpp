#include "lister/echo_lines.h"

#include <gtest/gtest.h>

#include <string>

#include "common/terminal/memory_port.h"
#include "support/screen_text.h"

namespace vantorel {
namespace {

using kit::Kit;
using kit::MemoryPort;

constexpr EchoLines::Format SIGN_ON = EchoLines::formatOf("%s %s Signed on\n");
constexpr EchoLines::Format DROP = EchoLines::formatOf("\tand  DROPPED CARRIER at %s\n");

TEST(EchoLinesTest, AFormatIsCutAtItsValues) {
  EXPECT_EQ(SIGN_ON, (EchoLines::Format{"", " ", " Signed on\n"}));
  EXPECT_EQ(DROP, (EchoLines::Format{"\tand  DROPPED CARRIER at ", "", "\n"}));
  EXPECT_EQ(EchoLines::formatOf("no values\n"), (EchoLines::Format{"", "", "no values\n"}));
}

// Whatever the lines hold and whenever they are drawn, the window ends as if
// every line had been printed as it came: its cells, its cursor, its text
// attribute and its beeps.
TEST(EchoLinesTest, TheWindowEndsAsIfEveryLineHadBeenPrinted) {
  struct Shape {
    int top, left, bottom, right;
    kit::BorderStyle style;
  };
  const Shape shapes[] = {
      {6, 10, 20, 70, kit::BorderStyle::Double},  // the progress window: 13 rows of 59
      {3, 3, 3, 12, kit::BorderStyle::None},      // one row
      {3, 3, 5, 9, kit::BorderStyle::Single},     // three rows of 5: names wrap
  };
  // Names, bytes that act within their row, and bytes that act beyond it.
  const std::string alphabet[] = {"A",  "B",  "JOHN", "SMITH", " ",           "\xB0",      "\t",
                                  "\r", "\b", "\n",   "\a",    "\x1b" "A\x4E", "\x1b" "A", "\x1b"};
  const std::uint32_t plain = 6, inRow = 10, all = std::size(alphabet);
  std::uint32_t seed = 2024;
  auto next = [&](std::uint32_t below) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % below;
  };
  std::uint32_t kinds = plain;
  auto value = [&] {
    std::string v;
    // Now and then a value longer than any name.
    const std::uint32_t parts = next(50) == 0 ? 30 : next(5);
    for (std::uint32_t i = 0; i < parts; ++i) {
      v += next(4) == 0 ? alphabet[next(kinds)] : alphabet[next(4)];
    }
    return v;
  };
  for (const Shape& shape : shapes) {
    for (int round = 0; round < 300; ++round) {
      // Bytes that act beyond their row only in some rounds, and then rarely.
      kinds = round % 3 == 0 ? plain : round % 3 == 1 ? inRow : (next(20) == 0 ? all : inRow);
      MemoryPort keptPort, printedPort;
      Kit kept(keptPort), printed(printedPort);
      // Content below the cursor too, which only lines that start fresh rows
      // can clear.
      const std::uint32_t startRow = next(13);
      for (Kit* kit : {&kept, &printed}) {
        test::fillPattern(kit->screen());
        kit->openWindow(shape.top, shape.left, shape.bottom, shape.right, shape.style, 0x30, 0x30);
        for (int r = 0; r < kit->insideRows(); ++r) kit->printAt(r, 0, 0x4F, "old content");
        kit->gotoxy(static_cast<int>(startRow) % kit->insideRows(), 1);
      }
      EchoLines lines;
      lines.start(kept);
      const std::uint32_t count = next(3) == 0 ? next(10) : next(400);
      // Drawn only at the end, or now and then on the way.
      const std::uint32_t drawEvery = next(2) == 0 ? 0 : 1 + next(120);
      std::string script;
      for (std::uint32_t i = 0; i < count; ++i) {
        std::string text;
        if (next(2) == 0) {
          const std::string first = value(), second = value();
          lines.add(SIGN_ON, first, second);
          text = first + " " + second + " Signed on\n";
        } else {
          const std::string time = value();
          lines.add(DROP, time);
          text = "\tand  DROPPED CARRIER at " + time + "\n";
        }
        printed.print(text);
        script += text;
        if (drawEvery != 0 && next(drawEvery) == 0) lines.draw();
      }
      lines.draw();
      EXPECT_TRUE(lines.empty());
      SCOPED_TRACE("window " + std::to_string(shape.top) + "," + std::to_string(shape.left) +
                   " round " + std::to_string(round) + ", " + std::to_string(count) + " lines");
      ASSERT_EQ(test::dump(kept.screen(), 0, 0, 24, 79), test::dump(printed.screen(), 0, 0, 24, 79));
      ASSERT_TRUE(kept.screen().cursor == printed.screen().cursor);
      ASSERT_EQ(kept.textAttr(), printed.textAttr());
      ASSERT_EQ(keptPort.beeps(), printedPort.beeps());
      kept.print("Z");
      printed.print("Z");
      ASSERT_TRUE(kept.screen() == printed.screen()) << "a wrap left pending differently";
    }
  }
}

}  // namespace
}  // namespace vantorel
