/*
 * Checks how windows are drawn on the kit's screen and how closing them brings back what they
 * covered. Windows form a stack: openWindow puts one on top and makes it current, or returns 0
 * with an error set, and closeWindow removes the top one together with its shadow. Borders,
 * titles, shadows, the cursor and the help category all belong to the current window. Corners are
 * screen positions and belong to the window, while gotoxy and printAt count from its inside.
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

class WindowTest : public ::testing::Test {
 protected:
  MemoryPort port_;
  Kit kit_{port_};
};

TEST_F(WindowTest, EachBorderStyleDrawsItsGlyphsAroundAFilledInside) {
  struct Case {
    BorderStyle style;
    std::string glyphs;  // top-left, top, top-right, left, right, bottom-left, bottom, bottom-right
  };
  // Opposite sides have separate entries because HalfBlock uses different glyphs for left and
  // right and for top and bottom.
  const Case cases[] = {
      {BorderStyle::Single, bytes({0xDA, 0xC4, 0xBF, 0xB3, 0xB3, 0xC0, 0xC4, 0xD9})},
      {BorderStyle::Double, bytes({0xC9, 0xCD, 0xBB, 0xBA, 0xBA, 0xC8, 0xCD, 0xBC})},
      {BorderStyle::SingleHorizontalDoubleVertical,
       bytes({0xD6, 0xC4, 0xB7, 0xBA, 0xBA, 0xD3, 0xC4, 0xBD})},
      {BorderStyle::DoubleHorizontalSingleVertical,
       bytes({0xD5, 0xCD, 0xB8, 0xB3, 0xB3, 0xD4, 0xCD, 0xBE})},
      {BorderStyle::HalfBlock, bytes({0xDE, 0xDF, 0xDD, 0xDE, 0xDD, 0xDE, 0xDC, 0xDD})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("style " + std::to_string(static_cast<int>(c.style)));
    // A fill character other than a space tells filled cells from blank ones that were never
    // drawn.
    kit_.setFillChar(0xB0);
    ASSERT_NE(kit_.openWindow(5, 10, 8, 14, c.style, 0x30, 0x1F), 0);
    const Screen& s = kit_.screen();
    const std::string& g = c.glyphs;
    EXPECT_EQ(s.text(5, 10, 5), g.substr(0, 1) + std::string(3, g[1]) + g.substr(2, 1));
    for (int r = 6; r <= 7; ++r) {
      EXPECT_EQ(s.text(r, 10, 5), g.substr(3, 1) + std::string(3, '\xB0') + g.substr(4, 1));
      // The border takes the first attribute, 0x30, and the inside the second, 0x1F.
      EXPECT_EQ(attrText(s, r, 10, 5), bytes({0x30, 0x1F, 0x1F, 0x1F, 0x30}));
    }
    EXPECT_EQ(s.text(8, 10, 5), g.substr(5, 1) + std::string(3, g[6]) + g.substr(7, 1));
    EXPECT_EQ(attrText(s, 5, 10, 5), std::string(5, '\x30'));
    // A border takes one cell on each side: rows 5-8 and columns 10-14 leave rows 6-7 and columns
    // 11-13.
    EXPECT_EQ(kit_.insideTop(), 6);
    EXPECT_EQ(kit_.insideLeft(), 11);
    EXPECT_EQ(kit_.insideRows(), 2);
    EXPECT_EQ(kit_.insideCols(), 3);
    ASSERT_TRUE(kit_.closeWindow());
  }
}

TEST_F(WindowTest, AWindowWithoutBorderIsAllInside) {
  kit_.setFillChar(0xB0);
  // The border attribute 0x00 must not appear anywhere, since without a border every cell belongs
  // to the inside.
  ASSERT_NE(kit_.openWindow(24, 0, 24, 79, BorderStyle::None, 0x00, 0x55), 0);
  EXPECT_EQ(kit_.screen().rowText(24), std::string(80, '\xB0'));
  EXPECT_EQ(attrText(kit_.screen(), 24, 0, 80), std::string(80, '\x55'));
  EXPECT_EQ(kit_.insideTop(), 24);
  EXPECT_EQ(kit_.insideRows(), 1);
  EXPECT_EQ(kit_.insideCols(), 80);
}

TEST_F(WindowTest, BadRectanglesAndStylesFailWithTheKitsErrorAndDrawNothing) {
  struct Case {
    int top, left, bottom, right, style;  // style: as a number, to reach the invalid ones
    const char* error;
  };
  // With a border, two rows or two columns leave no inside and are refused as bad coordinates. The
  // last rectangle is a single cell, yet its error names the style, so an unknown style is
  // reported before a lack of room.
  const Case cases[] = {
      {-1, 0, 5, 10, 0, "Invalid coordinates"}, {0, -1, 5, 10, 0, "Invalid coordinates"},
      {0, 0, 25, 10, 0, "Invalid coordinates"}, {0, 0, 5, 80, 0, "Invalid coordinates"},
      {6, 0, 5, 10, 0, "Invalid coordinates"},  {0, 10, 5, 9, 5, "Invalid coordinates"},
      {3, 3, 4, 10, 1, "Invalid coordinates"},  {3, 3, 10, 4, 1, "Invalid coordinates"},
      {3, 3, 10, 10, 6, "Invalid box type"},    {3, 3, 10, 10, -1, "Invalid box type"},
      {0, 0, 0, 0, 99, "Invalid box type"},
  };
  test::fillPattern(kit_.screen());
  const Screen before = kit_.screen();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.top) + "," + std::to_string(c.left) + "," +
                 std::to_string(c.bottom) + "," + std::to_string(c.right) + " style " +
                 std::to_string(c.style));
    EXPECT_EQ(kit_.openWindow(c.top, c.left, c.bottom, c.right, static_cast<BorderStyle>(c.style),
                              0x1F, 0x1F),
              0);
    EXPECT_STREQ(kit_.lastErrorText(), c.error);
    EXPECT_EQ(kit_.windowCount(), 0);
    EXPECT_TRUE(kit_.screen() == before);
  }
  // The smallest windows that have an inside do open.
  EXPECT_NE(kit_.openWindow(0, 0, 0, 0, BorderStyle::None, 0x07, 0x07), 0);
  EXPECT_NE(kit_.openWindow(0, 0, 2, 2, BorderStyle::Single, 0x07, 0x07), 0);
}

TEST_F(WindowTest, OperationsWithoutAWindowFailAsNoActiveWindow) {
  EXPECT_FALSE(kit_.closeWindow());
  EXPECT_STREQ(kit_.lastErrorText(), "No active window");
  // The last error stays until it is set again. Clearing it makes each operation prove that it
  // sets the error itself.
  kit_.setLastError(KitError::None);
  EXPECT_FALSE(kit_.addShadow());
  EXPECT_STREQ(kit_.lastErrorText(), "No active window");
  kit_.setLastError(KitError::None);
  EXPECT_FALSE(kit_.setTitle("x", TitlePosition::Left, 0x07));
  EXPECT_STREQ(kit_.lastErrorText(), "No active window");
  kit_.setLastError(KitError::None);
  EXPECT_FALSE(kit_.printAt(0, 0, 0x07, "x"));
  EXPECT_STREQ(kit_.lastErrorText(), "No active window");
}

// Which cells a shadow of the window top..bottom, left..right covers.
bool inShadow(int r, int c, int top, int left, int bottom, int right) {
  // For rows 5-8 and columns 10-20, the side part covers columns 21-22 in rows 6-8 and the lower
  // part covers columns 12-22 in row 9. The lower part includes the corner, so the two meet
  // without a gap.
  const bool side = (c == right + 1 || c == right + 2) && r >= top + 1 && r <= bottom;
  const bool below = r == bottom + 1 && c >= left + 2 && c <= right + 2;
  return side || below;
}

TEST_F(WindowTest, ShadowRecoloursTheRightAndBottomEdgesKeepingCharactersClippedAtTheScreen) {
  struct Case {
    int top, left, bottom, right;
  };
  // In the last case the side part covers columns 78-79 in rows 6-23, and the lower part is cut
  // down to the single cell 24,79.
  const Case cases[] = {
      {5, 10, 8, 20},    // in the open
      {5, 10, 8, 78},    // one column of shadow left on the screen
      {5, 10, 8, 79},    // no side shadow
      {20, 10, 24, 20},  // no shadow below
      {0, 0, 24, 79},    // no shadow at all
      {5, 77, 23, 77},   // a borderless column
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.top) + "," + std::to_string(c.left) + "," +
                 std::to_string(c.bottom) + "," + std::to_string(c.right));
    test::fillPattern(kit_.screen());
    const Screen before = kit_.screen();
    ASSERT_NE(kit_.openWindow(c.top, c.left, c.bottom, c.right, BorderStyle::None, 0x1F, 0x1F), 0);
    ASSERT_TRUE(kit_.addShadow());
    ASSERT_TRUE(kit_.addShadow());  // never twice
    for (int r = 0; r < SCREEN_ROWS; ++r) {
      for (int col = 0; col < SCREEN_COLS; ++col) {
        const bool inside = r >= c.top && r <= c.bottom && col >= c.left && col <= c.right;
        // Cells beneath the window cannot be compared while it is open; the comparison after
        // closing covers them.
        if (inside) continue;
        const Cell& cell = kit_.screen().at(r, col);
        ASSERT_EQ(cell.ch, before.at(r, col).ch) << r << "," << col;
        // A shadow changes only the attribute, to 0x08, and the character beneath stays readable.
        const TextAttr want =
            inShadow(r, col, c.top, c.left, c.bottom, c.right) ? 0x08 : before.at(r, col).attr;
        ASSERT_EQ(cell.attr, want) << r << "," << col;
      }
    }
    ASSERT_TRUE(kit_.closeWindow());
    // The shadow lies outside the window's rectangle, so closing has to restore more cells than
    // the window itself covered.
    EXPECT_TRUE(kit_.screen() == before) << dump(kit_.screen(), c.top, c.left, 24, 79);
  }
}

TEST_F(WindowTest, ClosingStackedShadowedWindowsBringsBackEveryCell) {
  test::fillPattern(kit_.screen());
  const Screen original = kit_.screen();
  ASSERT_NE(kit_.openWindow(2, 2, 10, 40, BorderStyle::Double, 0x30, 0x30), 0);
  kit_.addShadow();
  kit_.printAt(0, 0, 0x31, "first");
  // Taken after the text and the shadow are drawn, so that both must come back when the second
  // window closes.
  const Screen withFirst = kit_.screen();
  // This window overlaps the first one and also its shadow in row 11 and columns 41-42, so the
  // windows have to be restored in reverse order of opening.
  ASSERT_NE(kit_.openWindow(8, 30, 14, 60, BorderStyle::Single, 0x4F, 0x4F), 0);
  kit_.addShadow();
  kit_.print("second window text that wraps around its right edge");
  EXPECT_EQ(kit_.windowCount(), 2);
  ASSERT_TRUE(kit_.closeWindow());
  EXPECT_TRUE(kit_.screen() == withFirst) << dump(kit_.screen(), 8, 28, 16, 64);
  ASSERT_TRUE(kit_.closeWindow());
  EXPECT_TRUE(kit_.screen() == original) << dump(kit_.screen(), 2, 2, 12, 44);
  EXPECT_EQ(kit_.windowCount(), 0);
}

TEST_F(WindowTest, TitlesAreCentredLeftOrRightAndLongTitlesCutAtTheBorder) {
  struct Case {
    int left, right;  // w = right - left - 1
    const char* title;
    TitlePosition position;
    int start;  // screen column of the title's first character
    const char* shown;
  };
  // A centred title starts at left + 1 + w / 2 - n / 2, with both halves rounded down: for w 76
  // and n 13 that is 1 + 38 - 6 = 33. Once n exceeds w - 2 the title starts right after the corner
  // and is cut after w characters, so nine characters in w 10 start at 1, not 2. Short titles at
  // the left or right keep one border glyph between themselves and the corner.
  const Case cases[] = {
      {0, 11, "abcd", TitlePosition::Centre, 4, "abcd"},            // w 10, n 4: 5 - 2
      {0, 11, "abc", TitlePosition::Centre, 5, "abc"},              // w 10, n 3: 5 - 1
      {0, 10, "abcd", TitlePosition::Centre, 3, "abcd"},            // w 9, n 4: 4 - 2
      {0, 10, "abc", TitlePosition::Centre, 4, "abc"},              // w 9, n 3: 4 - 1
      {0, 11, "12345678", TitlePosition::Centre, 2, "12345678"},    // n = w - 2
      {0, 11, "123456789", TitlePosition::Centre, 1, "123456789"},  // longer than w - 2
      {0, 11, "123456789ABCDEF", TitlePosition::Centre, 1, "123456789A"},
      {0, 77, "\xDD Vantorel! \xDE", TitlePosition::Centre, 33, "\xDD Vantorel! \xDE"},
      {0, 77, "\xDD Vantorel! Version 5.0\xDE", TitlePosition::Centre, 27,
       "\xDD Vantorel! Version 5.0\xDE"},
      {0, 11, "ab", TitlePosition::Left, 2, "ab"},
      {0, 11, "ab", TitlePosition::Right, 8, "ab"},
      {0, 11, "123456789ABC", TitlePosition::Right, 1, "123456789A"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.title) + " in " + std::to_string(c.left) + "-" +
                 std::to_string(c.right));
    ASSERT_NE(kit_.openWindow(4, c.left, 8, c.right, BorderStyle::Single, 0x30, 0x30), 0);
    ASSERT_TRUE(kit_.setTitle(c.title, c.position, 0x3F));
    const int n = static_cast<int>(std::string(c.shown).size());
    // The expected row is a plain border with the title laid over it, so the glyphs around the
    // title are checked too.
    std::string border = bytes({0xDA}) + std::string(c.right - c.left - 1, '\xC4') + bytes({0xBF});
    border.replace(c.start - c.left, n, c.shown);
    EXPECT_EQ(kit_.screen().text(4, c.left, c.right - c.left + 1), border);
    EXPECT_EQ(attrText(kit_.screen(), 4, c.start, n), std::string(n, '\x3F'));
    // A title starts at column 1 at the earliest, so the cell before it always exists; it may be
    // the corner.
    EXPECT_EQ(kit_.screen().at(4, c.start - 1).attr, 0x30);
    ASSERT_TRUE(kit_.closeWindow());
  }
}

TEST_F(WindowTest, ANewTitleReplacesTheOldOneAndBorderlessWindowsTakeNone) {
  ASSERT_NE(kit_.openWindow(4, 0, 8, 11, BorderStyle::Double, 0x30, 0x30), 0);
  // This title fills the whole top edge, so the shorter one after it is right only if the border
  // is drawn again beneath it.
  kit_.setTitle("123456789ABC", TitlePosition::Centre, 0x3F);
  kit_.setTitle("ab", TitlePosition::Left, 0x3F);
  EXPECT_EQ(kit_.screen().text(4, 0, 12),
            bytes({0xC9, 0xCD}) + "ab" + std::string(7, '\xCD') + bytes({0xBB}));
  ASSERT_NE(kit_.openWindow(10, 0, 12, 11, BorderStyle::None, 0x30, 0x30), 0);
  // A borderless window has no edge to carry a title, so the call is refused even though a window
  // is open.
  EXPECT_FALSE(kit_.setTitle("ab", TitlePosition::Left, 0x3F));
  EXPECT_STREQ(kit_.lastErrorText(), "Invalid parameter");
}

TEST_F(WindowTest, OpeningPutsTheCursorInsideAndClosingGivesItBack) {
  // No window is open yet, so this is a screen position. It has to come back after the last window
  // closes.
  kit_.gotoxy(20, 5);
  ASSERT_NE(kit_.openWindow(2, 2, 10, 40, BorderStyle::Double, 0x30, 0x30), 0);
  EXPECT_EQ(kit_.screen().cursor.row, 3);
  EXPECT_EQ(kit_.screen().cursor.col, 3);
  // Inside position 4,7 is screen position 7,10, since the inside begins at 3,3. The refused move
  // that follows must not change it.
  ASSERT_TRUE(kit_.gotoxy(4, 7));
  EXPECT_FALSE(kit_.gotoxy(7, 0));  // the inside has rows 0-6
  EXPECT_STREQ(kit_.lastErrorText(), "Invalid coordinates");
  EXPECT_EQ(kit_.cursorRow(), 4);
  ASSERT_NE(kit_.openWindow(12, 10, 14, 30, BorderStyle::Single, 0x4F, 0x4F), 0);
  EXPECT_EQ(kit_.screen().cursor.row, 13);
  // Each window leaves behind the cursor place that was current when it opened: first 7,10 in the
  // window below, then 20,5 on the bare screen.
  kit_.closeWindow();
  EXPECT_EQ(kit_.screen().cursor.row, 7);
  EXPECT_EQ(kit_.screen().cursor.col, 10);
  kit_.closeWindow();
  EXPECT_EQ(kit_.screen().cursor.row, 20);
  EXPECT_EQ(kit_.screen().cursor.col, 5);
}

TEST_F(WindowTest, RestoringTheSavedScreenRemovesEveryWindowAndPutsTheCursorBack) {
  test::fillPattern(kit_.screen());
  kit_.gotoxy(17, 33);
  const Screen original = kit_.screen();
  ASSERT_TRUE(kit_.saveScreen());
  // Hidden only after saving, so a visible cursor at the end can come only from the saved state.
  kit_.hideCursor();
  kit_.openWindow(0, 0, 23, 79, BorderStyle::None, 0x09, 0x09);
  kit_.openWindow(6, 0, 19, 77, BorderStyle::Double, 0x30, 0x30);
  kit_.addShadow();
  // Two windows and a shadow are still open; the restore removes them all without any closeWindow.
  kit_.restoreScreen();
  EXPECT_EQ(kit_.windowCount(), 0);
  EXPECT_TRUE(kit_.screen() == original);
  EXPECT_TRUE(kit_.screen().cursor.visible);
}

TEST_F(WindowTest, ClosingAWindowMakesTheCategoryStoredWithTheWindowBelowCurrent) {
  kit_.defineHelp("VANTOSET.HLP", key::F1, 0x79, 0x70, 0x7F, 0x74, nullptr);
  kit_.openWindow(0, 0, 23, 79, BorderStyle::None, 0x09, 0x09);  // never given a category
  kit_.openWindow(6, 19, 8, 59, BorderStyle::Double, 0x30, 0x30);
  // The category is stored with the window that is current at the time of the call. Closing the
  // third window therefore changes 7 back to the 1 stored here, while the lowest window, which
  // holds 0, leaves that 1 in force.
  kit_.setHelpCategory(1);
  kit_.openWindow(6, 0, 19, 77, BorderStyle::Double, 0x30, 0x30);
  kit_.setHelpCategory(7);
  kit_.closeWindow();
  EXPECT_EQ(kit_.helpCategory(), 1);
  kit_.closeWindow();
  EXPECT_EQ(kit_.helpCategory(), 1);  // the window below stored 0: no change
}

}  // namespace
}  // namespace vantorel::kit
