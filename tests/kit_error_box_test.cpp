/*
 * Drives showError on a Kit whose keys and display come from a MemoryPort. A test queues the keys
 * first, since showError returns only after a key has closed the box. The box itself is then read
 * from the port's last frame, while the kit's own screen shows what is left after closing. Keys
 * queued before a wait count as typed ahead, those after it as answers to the box.
 */
#include <gtest/gtest.h>

#include "common/kit/kit.h"
#include "common/terminal/memory_port.h"
#include "support/screen_text.h"

namespace vantorel::kit {
namespace {

using test::attrText;
using test::bytes;

class ErrorBoxTest : public ::testing::Test {
 protected:
  MemoryPort port_;
  Kit kit_{port_};
};

TEST_F(ErrorBoxTest, TheBoxStandsBelowOrAboveTheCursorAndEndsInTheLastColumnAtTheRight) {
  struct Case {
    int cursorRow, cursorCol;
    std::string message;
    int top, left;
  };
  // The box is three rows high and four columns wider than its message. It starts two rows below
  // the cursor if it fits: from row 20 it fills rows 22-24. From row 21 it would need row 25, so
  // it goes to 21 - 4 = 17. A box too wide for its column moves left: 61 characters make 65
  // columns, and 80 - 65 = 15.
  const Case cases[] = {
      {0, 0, "Invalid Node ID", 2, 0},
      {20, 10, "Invalid Node ID", 22, 10},
      {21, 10, "Invalid Node ID", 17, 10},
      {24, 10, "Invalid Node ID", 20, 10},
      {12, 61, "Invalid Node ID", 14, 61},  // ends in column 79 exactly
      {12, 62, "Invalid Node ID", 14, 61},
      {12, 79, "Invalid Node ID", 14, 61},
      {8, 33, "Enter A for add to current bulletin or O for overlay bulletin", 10, 15},
      {8, 33, std::string(76, 'x'), 10, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("cursor " + std::to_string(c.cursorRow) + "," + std::to_string(c.cursorCol) + " " +
                 c.message);
    MemoryPort port;
    Kit kit(port);
    kit.gotoxy(c.cursorRow, c.cursorCol);
    // Without the wait the key would already be there when the box discards typed-ahead keys, and
    // nothing would be left to close it.
    port.wait(1).key(asciiKey('a'));
    ASSERT_TRUE(kit.showError(c.message));
    const Screen& box = port.lastFrame();  // presented for the key read
    const int width = static_cast<int>(c.message.size()) + 4;
    EXPECT_EQ(box.at(c.top, c.left).ch, 0xDA);
    EXPECT_EQ(box.at(c.top, c.left + width - 1).ch, 0xBF);
    EXPECT_EQ(box.at(c.top + 2, c.left).ch, 0xC0);
    EXPECT_EQ(box.at(c.top + 2, c.left + width - 1).ch, 0xD9);
    EXPECT_EQ(box.text(c.top + 1, c.left + 2, width - 4), c.message);
    EXPECT_EQ(kit.screen().cursor.row, c.cursorRow);
    EXPECT_EQ(kit.screen().cursor.col, c.cursorCol);
  }
}

TEST_F(ErrorBoxTest, TheBoxIsDrawnBeepsWaitsForOneKeyAndLeavesNothingBehind) {
  test::fillPattern(kit_.screen());
  kit_.openWindow(6, 0, 19, 77, BorderStyle::Double, 0x30, 0x30);
  kit_.gotoxy(1, 32);  // screen row 8, column 33
  kit_.hideCursor();
  const Screen before = kit_.screen();
  port_.key(asciiKey('x')).wait(1).key(asciiKey('y')).key(asciiKey('z'));
  ASSERT_TRUE(kit_.showError("BBS Name is Blank"));

  const Screen& box = port_.lastFrame();
  // Rows 10-12, columns 33-53: 17 characters of message plus 4.
  EXPECT_EQ(box.text(10, 33, 21), bytes({0xDA}) + std::string(5, '\xC4') + "[ Error ]" +
                                      std::string(5, '\xC4') + bytes({0xBF}));
  EXPECT_EQ(box.text(11, 33, 21), bytes({0xB3}) + " BBS Name is Blank " + bytes({0xB3}));
  EXPECT_EQ(box.text(12, 33, 21), bytes({0xC0}) + std::string(19, '\xC4') + bytes({0xD9}));
  EXPECT_EQ(attrText(box, 10, 33, 21), std::string(21, '\x4F'));
  // The inside is 19 cells wide, but only the leading blank and the 17 message characters have
  // 0x4E. The trailing blank keeps the border's 0x4F, hence two of those at the end.
  EXPECT_EQ(attrText(box, 11, 33, 21),
            bytes({0x4F}) + std::string(18, '\x4E') + bytes({0x4F, 0x4F}));
  EXPECT_EQ(attrText(box, 12, 33, 21), std::string(21, '\x4F'));
  EXPECT_EQ(box.at(13, 35).attr, before.at(13, 35).attr);  // no shadow

  EXPECT_EQ(port_.beeps(), 1);
  EXPECT_EQ(port_.discards(), 1);
  EXPECT_EQ(kit_.getKey(), asciiKey('z'));  // 'x' was typed ahead, 'y' closed the box
  EXPECT_TRUE(kit_.screen() == before);
  EXPECT_EQ(kit_.cursorRow(), 1);
  EXPECT_EQ(kit_.cursorCol(), 32);
}

TEST_F(ErrorBoxTest, HotKeysStayLiveWhileTheBoxWaits) {
  int helps = 0;
  kit_.addHotKey(key::F1, [&] { ++helps; });
  kit_.gotoxy(5, 5);
  port_.wait(1).keys({key::F1, asciiKey('a'), asciiKey('b')});
  ASSERT_TRUE(kit_.showError("SysOp First Name Required"));
  EXPECT_EQ(helps, 1);
  EXPECT_EQ(kit_.getKey(), asciiKey('b'));
}

TEST_F(ErrorBoxTest, AMessageTooWideForTheScreenFailsAsTheKitsErrorAndShowsNothing) {
  kit_.gotoxy(5, 5);
  const Screen before = kit_.screen();
  // 77 characters need 81 columns, one more than the screen has. The call fails before it beeps or
  // waits, so no key is queued.
  EXPECT_FALSE(kit_.showError(std::string(77, 'x')));
  EXPECT_STREQ(kit_.lastErrorText(), "Invalid coordinates");
  EXPECT_TRUE(kit_.screen() == before);
  EXPECT_EQ(port_.beeps(), 0);
  EXPECT_EQ(kit_.windowCount(), 0);
}

TEST_F(ErrorBoxTest, ControlBytesInTheMessageAreShownNotActedOn) {
  // The length 7 keeps the zero byte as the last character and drops the 'c'. The literal is split
  // because "Ab" would otherwise be read as more hex digits of \x1b. With the cursor at 3,3 the
  // box starts at row 5, so the text is at row 6, column 5.
  kit_.gotoxy(3, 3);
  port_.wait(1).key(asciiKey('a'));
  ASSERT_TRUE(
      kit_.showError(std::string("a\n\a\x1b"
                                 "Ab\0c",
                                 7)));
  EXPECT_EQ(port_.lastFrame().text(6, 5, 7), std::string("a\n\a\x1b"
                                                         "Ab\0c",
                                                         7));
  // The one beep is the box's own; the \a in the message adds none.
  EXPECT_EQ(port_.beeps(), 1);
}

}  // namespace
}  // namespace vantorel::kit
