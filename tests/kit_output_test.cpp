/*
 * Checks the two ways text reaches the active window. printAt, printCentred and printRight place
 * bytes unchanged in one row, cut them at the window's edges and leave the cursor alone, while
 * print and printf write at the cursor, act on control bytes, wrap and scroll. Positions given to
 * the kit count from the window's inside, but the checks read the screen in screen coordinates, so
 * a border adds one to both. A window has to be open first, or the output fails with an error.
 */
#include <gtest/gtest.h>

#include "common/kit/kit.h"
#include "common/terminal/memory_port.h"
#include "support/screen_text.h"

namespace vantorel::kit {
namespace {

using test::attrText;
using test::bytes;
using test::dump;

class OutputTest : public ::testing::Test {
 protected:
  MemoryPort port_;
  Kit kit_{port_};
};

TEST_F(OutputTest, PlacedTextShowsEveryByteAndIsCutAtTheWindowsEdge) {
  kit_.openWindow(2, 10, 5, 21, BorderStyle::Single, 0x30, 0x30);  // inside rows 3-4, columns 11-20
  kit_.gotoxy(1, 2);
  // The explicit length is needed because the text contains a NUL, which would otherwise end it.
  // Placed control bytes fill one cell each, so the bell byte must not beep.
  ASSERT_TRUE(kit_.printAt(0, 0, 0x3F,
                           std::string("a\n\a\x1b"
                                       "A\0b\r",
                                       7)));
  EXPECT_EQ(kit_.screen().text(3, 11, 7), std::string("a\n\a\x1b"
                                                      "A\0b\r",
                                                      7)
                                              .substr(0, 7));
  EXPECT_EQ(attrText(kit_.screen(), 3, 11, 8), std::string(7, '\x3F') + "\x30");
  EXPECT_EQ(port_.beeps(), 0);
  // The inside is 10 columns wide, so from column 6 only "long" fits and the border cell after it
  // stays.
  ASSERT_TRUE(kit_.printAt(1, 6, 0x31, "longer than the window"));
  EXPECT_EQ(kit_.screen().text(4, 11, 11), "      long" + bytes({0xB3}));
  EXPECT_EQ(kit_.cursorRow(), 1);  // placed text leaves the cursor alone
  EXPECT_EQ(kit_.cursorCol(), 2);

  const Screen before = kit_.screen();
  // Rows 0-1 and columns 0-9 are valid; each pair misses by one on one side.
  for (auto [row, col] : {std::pair{2, 0}, {-1, 0}, {0, 10}, {0, -1}}) {
    EXPECT_FALSE(kit_.printAt(row, col, 0x07, "x")) << row << "," << col;
    EXPECT_STREQ(kit_.lastErrorText(), "Invalid coordinates");
  }
  EXPECT_FALSE(kit_.printRight(0, 10, 0x07, "x"));
  EXPECT_FALSE(kit_.printCentred(2, 0x07, "x"));
  EXPECT_TRUE(kit_.screen() == before);
}

TEST_F(OutputTest, CentredTextStartsAtHalfTheWidthLessHalfItsLength) {
  struct Case {
    int top, left, bottom, right;
    BorderStyle style;
    const char* text;
    int column;  // screen column of the first character
  };
  // The offset is width / 2 - length / 2, each division rounded down. For " Vantorel! " the inside
  // is 54 columns from column 13 and the text is 11 long: 27 - 5 = 22, giving screen column 35.
  // Subtracting before halving would give 21 instead.
  const Case cases[] = {
      {24, 0, 24, 79, BorderStyle::None, "[F10=Save & Quit]", 32},
      {24, 0, 24, 79, BorderStyle::None, "MARBLEOX PRODUCTIONS (555) 555-0199", 23},
      {19, 4, 20, 76, BorderStyle::None, "Press a key to continue, or wait 5 seconds", 19},
      {1, 12, 3, 67, BorderStyle::Single, " Vantorel! ", 35},
      {13, 14, 14, 63, BorderStyle::None, "Activity Log Processed!, Press any key to exit!", 16},
      {5, 0, 5, 9, BorderStyle::None, "abcd", 3},  // even width, even length: 5 - 2
      {5, 0, 5, 9, BorderStyle::None, "abc", 4},   // even width, odd length: 5 - 1
      {5, 0, 5, 8, BorderStyle::None, "abcd", 2},  // odd width, even length: 4 - 2
      {5, 0, 5, 8, BorderStyle::None, "abc", 3},   // odd width, odd length: 4 - 1
      {5, 0, 5, 8, BorderStyle::None, "abcdefghi", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ASSERT_NE(kit_.openWindow(c.top, c.left, c.bottom, c.right, c.style, 0x30, 0x30), 0);
    ASSERT_TRUE(kit_.printCentred(0, 0x5F, c.text));
    const int n = static_cast<int>(std::string(c.text).size());
    const int row = c.top + (c.style == BorderStyle::None ? 0 : 1);
    EXPECT_EQ(kit_.screen().text(row, c.column, n), c.text);
    // The cell before the text must keep the window's own attribute, which shows that the text is
    // not padded. Text starting in the window's first column has no such cell inside the window.
    if (c.column > c.left) {
      EXPECT_EQ(kit_.screen().at(row, c.column - 1).attr, 0x30)
          << "starts in column " << c.column;
    }
    kit_.closeWindow();
  }
  // Wider than the window: from its first column, cut at its last.
  kit_.openWindow(5, 0, 5, 8, BorderStyle::None, 0x30, 0x30);
  kit_.printCentred(0, 0x5F, "abcdefghijklm");
  EXPECT_EQ(kit_.screen().text(5, 0, 10), "abcdefghi ");
}

TEST_F(OutputTest, RightAlignedTextEndsInItsColumnAndLosesWhatPassesTheLeftEdge) {
  kit_.openWindow(24, 0, 24, 79, BorderStyle::None, 0x55, 0x55);
  // The column given is that of the last character: ten characters ending in 78 start in 69, with
  // a blank left on either side.
  ASSERT_TRUE(kit_.printRight(0, 78, 0x5F, "[ESC]=Quit"));
  EXPECT_EQ(kit_.screen().text(24, 68, 12), " [ESC]=Quit ");
  EXPECT_EQ(kit_.screen().at(24, 69).attr, 0x5F);
  // Seven characters ending in column 3 would start at -3, so the first three are lost.
  ASSERT_TRUE(kit_.printRight(0, 3, 0x5F, "abcdefg"));
  EXPECT_EQ(kit_.screen().text(24, 0, 5), "defg ");
}

TEST_F(OutputTest, TextAtTheCursorActsOnControlBytesAndShowsTheOthers) {
  struct Case {
    const char* name;
    std::string text;
    std::string row0, row1;  // the inside's first ten columns
    int row, col;            // the cursor afterwards
    int beeps;
  };
  // Tab stops are eight columns apart. From column 8 the next stop, 16, lies outside the ten
  // columns, so the text goes on in the next row at column 0. After a full row the tab first moves
  // to the next row and then to its stop at 8. The attribute sequence needs all three bytes: with
  // the last one absent, or another letter after the escape byte, the bytes are shown as
  // characters.
  const Case cases[] = {
      {"backspace", "ab\bc", "ac        ", "          ", 0, 2, 0},
      {"backspace stops at column 0", "\b\bx", "x         ", "          ", 0, 1, 0},
      {"tab", "a\tb", "a       b ", "          ", 0, 9, 0},
      {"tab at a stop", "12345678\tx", "12345678  ", "x         ", 1, 1, 0},
      {"tab after a full row", "1234567890\tx", "1234567890", "        x ", 1, 9, 0},
      {"carriage return", "abc\rX", "Xbc       ", "          ", 0, 1, 0},
      {"line feed starts the next row at column 0", "ab\ncd", "ab        ", "cd        ", 1, 2, 0},
      {"bell", "a\ab\a", "ab        ", "          ", 0, 2, 2},
      {"attribute",
       "\x1b"
       "A\x4E"
       "x",
       "x         ", "          ", 0, 1, 0},
      {"other control bytes", "\x01\x1a\x7f\x1bZ", "\x01\x1a\x7f\x1bZ     ", "          ", 0, 5, 0},
      {"NUL", std::string("a\0b", 3), std::string("a\0b       ", 10), "          ", 0, 3, 0},
      {"an escape cut short",
       "x\x1b"
       "A",
       "x\x1b"
       "A       ",
       "          ", 0, 3, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new port for each case starts the count of beeps at zero.
    MemoryPort port;
    Kit kit(port);
    kit.openWindow(0, 0, 3, 11, BorderStyle::Single, 0x30, 0x30);  // inside 2 rows of 10
    kit.print(c.text);
    EXPECT_EQ(kit.screen().text(1, 1, 10), c.row0);
    EXPECT_EQ(kit.screen().text(2, 1, 10), c.row1);
    EXPECT_EQ(kit.cursorRow(), c.row);
    EXPECT_EQ(kit.cursorCol(), c.col);
    // The window's corner is at 0,0, so the border alone makes the difference of one.
    EXPECT_EQ(kit.screen().cursor.row, c.row + 1);
    EXPECT_EQ(kit.screen().cursor.col, c.col + 1);
    EXPECT_EQ(port.beeps(), c.beeps);
  }
}

TEST_F(OutputTest, TheQuitQuestionSwitchesColourAndBacksOntoItsDefault) {
  kit_.openWindow(9, 16, 11, 65, BorderStyle::Single, 0x7E, 0x70);
  // The byte 'n' is the attribute 0x6E and colours only the 'Y' in column 44. The backspace then
  // returns the cursor to that column, while 0x6E stays the current attribute.
  kit_.print(
      " Quit Vantorel Configuration, are you sure? \x1b"
      "AnY\b");
  EXPECT_EQ(kit_.screen().text(10, 17, 46), " Quit Vantorel Configuration, are you sure? Y ");
  EXPECT_EQ(attrText(kit_.screen(), 10, 17, 46), std::string(44, '\x70') + "\x6E" + "\x70");
  EXPECT_EQ(kit_.cursorCol(), 44);
  EXPECT_EQ(kit_.textAttr(), 0x6E);
}

TEST_F(OutputTest, LongTextWrapsAtTheRightEdgeAndAFullLineTakesNoExtraRow) {
  kit_.openWindow(0, 0, 5, 11, BorderStyle::Single, 0x30, 0x30);  // inside 4 rows of 10
  kit_.print("0123456789abcdefghijKLM");
  EXPECT_EQ(kit_.screen().text(1, 1, 10), "0123456789");
  EXPECT_EQ(kit_.screen().text(2, 1, 10), "abcdefghij");
  EXPECT_EQ(kit_.screen().text(3, 1, 10), "KLM       ");
  kit_.clearWindow();
  // Ten characters fill the row, but the cursor moves on only when something more is printed. The
  // line end therefore leads to the very next row, with no blank row between.
  kit_.print("0123456789\r\nnext\r\n");
  EXPECT_EQ(kit_.screen().text(1, 1, 10), "0123456789");
  EXPECT_EQ(kit_.screen().text(2, 1, 10), "next      ");
  EXPECT_EQ(kit_.cursorRow(), 2);
  kit_.clearWindow();
  kit_.print("0123456789\bX");  // a backspace after the last column stays on it
  EXPECT_EQ(kit_.screen().text(1, 1, 10), "012345678X");
  EXPECT_EQ(kit_.screen().text(2, 1, 10), "          ");
}

TEST_F(OutputTest, PrintingPastTheLastRowScrollsTheInsideUp) {
  // A patterned background makes a stray write or scroll outside the window visible.
  test::fillPattern(kit_.screen());
  const Screen outside = kit_.screen();
  kit_.openWindow(6, 10, 10, 70, BorderStyle::Double, 0x30, 0x30);  // inside 3 rows of 59
  kit_.setTextAttr(0x31);
  // Three lines without a final line end just fill the three rows, so nothing scrolls yet.
  kit_.print("1\r\n2\r\n3");
  EXPECT_EQ(kit_.screen().text(7, 11, 2), "1 ");
  kit_.print("\r\n");  // the line end of the last row already scrolls
  EXPECT_EQ(kit_.screen().text(7, 11, 1), "2");
  EXPECT_EQ(kit_.screen().text(8, 11, 1), "3");
  EXPECT_EQ(kit_.screen().text(9, 11, 59), std::string(59, ' '));
  // The row scrolled in takes the window's inside attribute, not the current text attribute 0x31,
  // which the moved rows keep.
  EXPECT_EQ(attrText(kit_.screen(), 9, 11, 59), std::string(59, '\x30'));
  EXPECT_EQ(kit_.screen().at(8, 11).attr, 0x31);
  // Five full rows and seven characters more scroll the inside several times and leave seven in
  // the last row.
  kit_.print(std::string(59 * 5 + 7, 'w'));
  EXPECT_EQ(kit_.screen().text(9, 11, 8), "wwwwwww ");
  EXPECT_EQ(kit_.screen().at(10, 10).ch, 0xC8);  // the border was never scrolled
  EXPECT_EQ(kit_.screen().at(6, 10).ch, 0xC9);
  EXPECT_EQ(kit_.screen().text(11, 0, 80), outside.text(11, 0, 80));
  EXPECT_EQ(kit_.screen().text(5, 0, 80), outside.text(5, 0, 80));
}

TEST_F(OutputTest, SixteenFullLinesShowAsWrittenInAHelpSizedInsideAndTheSeventeenthsEndScrolls) {
  kit_.openWindow(3, 8, 21, 71, BorderStyle::Single, 0x79, 0x79);  // inside 17 rows of 62
  // Each line is 61 letters and a bar, exactly the width of 62, so its line end always follows a
  // full row.
  const auto line = [](int n) { return std::string(61, static_cast<char>('a' + n)) + "|"; };
  for (int n = 0; n < 16; ++n) kit_.print(line(n) + "\r\n");
  for (int n = 0; n < 16; ++n) EXPECT_EQ(kit_.screen().text(4 + n, 9, 62), line(n)) << n;
  EXPECT_EQ(kit_.screen().text(20, 9, 62), std::string(62, ' '));
  // The seventeenth line fills the last free row without scrolling. Only its line end scrolls,
  // moving line n from screen row 4 + n to 3 + n.
  kit_.print(line(16));
  EXPECT_EQ(kit_.screen().text(4, 9, 62), line(0));
  EXPECT_EQ(kit_.screen().text(20, 9, 62), line(16));
  kit_.print("\r\n");
  for (int n = 1; n <= 16; ++n) EXPECT_EQ(kit_.screen().text(3 + n, 9, 62), line(n)) << n;
  EXPECT_EQ(kit_.screen().text(20, 9, 62), std::string(62, ' '));
}

TEST_F(OutputTest, FormattedTextIsBoundedWhateverTheArguments) {
  test::fillPattern(kit_.screen());
  const Screen outside = kit_.screen();
  kit_.openWindow(13, 14, 14, 63, BorderStyle::None, 0x5F, 0x5F);
  // The line feed moves to the window's second and last row, screen row 14, so everything longer
  // has to scroll.
  kit_.print("\n");
  kit_.printf("  %d records processed", 1234);
  EXPECT_EQ(kit_.screen().text(14, 14, 24), "  1234 records processed");
  // The text is 2003 characters long, and its last 27 are 24 'q' and "END", which puts "END" at
  // columns 24-26. It would be missing if the output were cut short.
  kit_.printf("%s", (std::string(2000, 'q') + "END").c_str());
  // From column 24: 26 characters, 39 rows of 50, and 27 more.
  EXPECT_EQ(kit_.screen().text(14, 14 + 24, 4), "END ");
  // About 30000 characters pass through a window of two rows; only the rows outside it are
  // checked, and they must stay as they were.
  kit_.printf("%9999d|%s", 7, std::string(20000, 'q').c_str());
  for (int r = 0; r < SCREEN_ROWS; ++r) {
    if (r == 13 || r == 14) continue;
    EXPECT_EQ(kit_.screen().rowText(r), outside.rowText(r)) << "row " << r;
  }
}

TEST_F(OutputTest, OutputWithoutAWindowFailsAsNoActiveWindow) {
  const Screen before = kit_.screen();
  kit_.print("x");
  EXPECT_STREQ(kit_.lastErrorText(), "No active window");
  EXPECT_TRUE(kit_.screen() == before);
  // Without a window, positions count from the screen's own corner, so 24,79 is the last valid
  // one.
  EXPECT_TRUE(kit_.gotoxy(24, 79));  // the screen cursor itself can always be placed
  EXPECT_FALSE(kit_.gotoxy(25, 0));
}

}  // namespace
}  // namespace vantorel::kit
