/*
 * Scripts a MemoryPort with keys, waits and mouse reports, then checks what the Kit's reads make
 * of them. Each test queues its input first and calls getKey, timedKeyWait or getChoice
 * afterwards, which take the script in order. Hot-key handlers run inside those reads, so they
 * must be registered before the read that meets their key. Time is counted in the port's ticks,
 * which makes the limits of the timed waits exact.
 */
#include <gtest/gtest.h>

#include "common/kit/kit.h"
#include "common/process/program_exit.h"
#include "common/terminal/memory_port.h"

namespace vantorel::kit {
namespace {

class KeyReadTest : public ::testing::Test {
 protected:
  // The port comes before the kit because the kit is built on it and, as the session tests show,
  // still uses it while being destroyed.
  MemoryPort port_;
  Kit kit_{port_};
};

TEST_F(KeyReadTest, AKeyReadPresentsTheScreenFirst) {
  port_.key(asciiKey('a'));
  kit_.openWindow(2, 2, 6, 20, BorderStyle::Single, 0x30, 0x30);
  kit_.printAt(0, 0, 0x31, "shown");
  EXPECT_EQ(kit_.getKey(), asciiKey('a'));
  ASSERT_FALSE(port_.frames().empty());
  // The border takes row 2 and column 2, so inside position 0,0 is screen cell 3,3.
  EXPECT_EQ(port_.lastFrame().text(3, 3, 5), "shown");
}

TEST_F(KeyReadTest, AHotKeyRunsInsideTheReadWhichThenGetsItsPassOnKey) {
  int saves = 0;
  // The third argument is the key the read returns once the handler has run. F10 itself never
  // comes out, and the queued 'a' is left for the next read.
  kit_.addHotKey(
      key::F10, [&] { ++saves; }, key::CTRL_ENTER);
  port_.keys({key::F10, asciiKey('a')});
  EXPECT_EQ(kit_.getKey(), key::CTRL_ENTER);
  EXPECT_EQ(saves, 1);
  EXPECT_EQ(kit_.getKey(), asciiKey('a'));
}

TEST_F(KeyReadTest, AHotKeyWithoutPassOnIsConsumedAndTheReadGoesOn) {
  int runs = 0;
  kit_.addHotKey(key::F1, [&] { ++runs; });
  // Both F1 presses are used up by one read, which returns only at 'z'.
  port_.keys({key::F1, key::F1, asciiKey('z')});
  EXPECT_EQ(kit_.getKey(), asciiKey('z'));
  EXPECT_EQ(runs, 2);
  kit_.removeHotKey(key::F1);
  port_.key(key::F1);
  EXPECT_EQ(kit_.getKey(), key::F1);
  EXPECT_EQ(runs, 2);
}

TEST_F(KeyReadTest, TheCursorsPlaceShapeAndVisibilityAreKeptAroundAHandler) {
  kit_.openWindow(6, 0, 19, 77, BorderStyle::Double, 0x30, 0x30);
  // Row 3, column 32 of the inside is screen row 6 + 1 + 3 = 10 and column 0 + 1 + 32 = 33, the
  // place checked after the read.
  kit_.gotoxy(3, 32);
  kit_.setCursorShape(CursorShape::Block);
  kit_.addHotKey(key::ALT_X, [&] {
    // The handler disturbs everything the read has to put back: it moves the cursor, hides it,
    // changes its shape and opens a window of its own.
    kit_.openWindow(9, 16, 11, 65, BorderStyle::Single, 0x7E, 0x70);
    kit_.print("\n moved");
    kit_.hideCursor();
    kit_.setCursorShape(CursorShape::Underline);
    kit_.closeWindow();
    kit_.gotoxy(0, 0);
  });
  port_.keys({key::ALT_X, asciiKey('a')});
  kit_.getKey();
  const Cursor& cursor = kit_.screen().cursor;
  EXPECT_EQ(cursor.row, 10);
  EXPECT_EQ(cursor.col, 33);
  EXPECT_TRUE(cursor.visible);
  EXPECT_EQ(cursor.shape, CursorShape::Block);
  EXPECT_EQ(kit_.cursorRow(), 3);
  EXPECT_EQ(kit_.cursorCol(), 32);
}

TEST_F(KeyReadTest, AHandlerThatReadsKeysMeetsItsOwnHotKeyAgain) {
  // As a quit question does: guarded against itself, reading its answer.
  bool open = false;
  int entries = 0;
  std::vector<KeyCode> answers;
  // The outer read meets the first ALT_X and enters the handler, whose own read meets the second.
  // That nested entry returns at once because open is set, the inner read goes on to 'n', and the
  // outer read then gets 'a'. Hence two entries but one answer.
  kit_.addHotKey(key::ALT_X, [&] {
    ++entries;
    if (open) return;
    open = true;
    answers.push_back(kit_.getKey());
    open = false;
  });
  port_.keys({key::ALT_X, key::ALT_X, asciiKey('n'), asciiKey('a')});
  EXPECT_EQ(kit_.getKey(), asciiKey('a'));
  EXPECT_EQ(entries, 2);
  EXPECT_EQ(answers, std::vector<KeyCode>{asciiKey('n')});
}

TEST_F(KeyReadTest, AFloodOfKeysAndOfAnUnguardedReadingHotKeyEndsWithoutExhaustingTheStack) {
  port_.setKeepAllFrames(false);
  for (int i = 0; i < 10000; ++i) port_.key(asciiKey(static_cast<char>('a' + i % 26)));
  KeyCode last = 0;
  for (int i = 0; i < 10000; ++i) last = kit_.getKey();
  // 9999 % 26 is 15, so the last key is 'p'.
  EXPECT_EQ(last, asciiKey('a' + 9999 % 26));
  EXPECT_TRUE(port_.scriptDone());

  int runs = 0;
  // Each run starts another read, which meets the next F1, so the nesting would grow with the
  // input. The 16 runs for 10000 presses show where it stops; the remaining presses are used up
  // without running the handler.
  kit_.addHotKey(key::F1, [&] {
    ++runs;
    kit_.getKey();
  });
  for (int i = 0; i < 10000; ++i) port_.key(key::F1);
  EXPECT_EQ(kit_.getKey(), key::ESC);  // the script ran out inside the innermost handler
  EXPECT_EQ(runs, 16);
  EXPECT_TRUE(port_.scriptDone());
}

TEST_F(KeyReadTest, AHandlerThatEndsTheProgramLeavesTheReadAndTheKitStaysUsable) {
  int runs = 0;
  kit_.addHotKey(key::ALT_X, [&] {
    // Only the first run throws. The second read meets ALT_X again and runs the handler normally,
    // so the exception must not leave the hot key blocked.
    if (++runs == 1) throw ProgramExit{0};
  });
  port_.keys({key::ALT_X, key::ALT_X, asciiKey('a')});
  EXPECT_THROW(kit_.getKey(), ProgramExit);
  EXPECT_EQ(kit_.getKey(), asciiKey('a'));
  EXPECT_EQ(runs, 2);
}

TEST_F(KeyReadTest, TimedWaitTimesOutAtTheExactTick) {
  // The key is due at tick 500, after both waits have ended at 91 and 91 + 51 = 142.
  port_.wait(500).key(asciiKey('a'));
  EXPECT_EQ(kit_.timedKeyWait(91), -1);
  EXPECT_EQ(port_.ticks(), 91u);
  EXPECT_EQ(kit_.timedKeyWait(51), -1);
  EXPECT_EQ(port_.ticks(), 142u);
}

TEST_F(KeyReadTest, TimedWaitDiscardsTypeaheadAndReturnsTheKeyBeforeTheLimit) {
  // The 'x' is already there when the wait begins and is dropped as typeahead. The 'a' arrives at
  // tick 10, within the limit of 91.
  port_.key(asciiKey('x')).wait(10).key(asciiKey('a'));
  EXPECT_EQ(kit_.timedKeyWait(91), asciiKey('a'));
  EXPECT_EQ(port_.ticks(), 10u);
  EXPECT_EQ(port_.discards(), 1);
}

TEST_F(KeyReadTest, TimedWaitGoesOnWithoutLimitOnceAHotKeyActed) {
  int runs = 0;
  kit_.addHotKey(key::ALT_X, [&] { ++runs; });
  // ALT_X acts at tick 10, inside the limit of 51. The 'a' follows at tick 510 and is still
  // returned, because the limit no longer applies.
  port_.wait(10).key(key::ALT_X).wait(500).key(asciiKey('a'));
  EXPECT_EQ(kit_.timedKeyWait(51), asciiKey('a'));
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(port_.ticks(), 510u);
}

TEST_F(KeyReadTest, TimedWaitEndsWithAHotKeysPassOnKey) {
  kit_.addHotKey(
      key::F10, [] {}, key::CTRL_ENTER);
  port_.wait(3).key(key::F10);
  EXPECT_EQ(kit_.timedKeyWait(51), key::CTRL_ENTER);
}

TEST_F(KeyReadTest, DiscardingTypeaheadRunsNoHotKey) {
  int runs = 0;
  kit_.addHotKey(key::F1, [&] { ++runs; });
  // F1 and 'a' are waiting when the discard happens; 'b' comes a tick later and survives it.
  port_.keys({key::F1, asciiKey('a')}).wait(1).key(asciiKey('b'));
  kit_.discardTypeahead();
  EXPECT_EQ(kit_.getKey(), asciiKey('b'));
  EXPECT_EQ(runs, 0);
}

TEST_F(KeyReadTest, ChoiceTakesAKeyOfTheSetOrTheDefaultOnEnterAndEchoesIt) {
  struct Case {
    std::vector<KeyCode> keys;
    char answer;
  };
  // Keys outside the set are skipped until one fits, as the last case shows. ESC gives 0 and
  // leaves the default on the screen.
  const Case cases[] = {
      {{asciiKey('y')}, 'y'},
      {{asciiKey('N')}, 'N'},
      {{key::ENTER}, 'Y'},
      {{key::ESC}, 0},
      {{asciiKey('q'), key::F1, key::CTRL_ENTER, asciiKey(' '), asciiKey('n')}, 'n'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.keys));
    kit_.openWindow(9, 26, 13, 55, BorderStyle::Single, 0x6F, 0x6F);
    // The escape byte, 'A' and the byte 'n' (0x6E) set the attribute. The literal is split because
    // 'A' would otherwise be read as another hex digit. The backspace puts the cursor on the
    // default at inside column 26, screen column 27 + 26 = 53, so an echoed answer overwrites it
    // and moves the cursor to 27.
    kit_.print(
        "\n Quit demo, are you sure? \x1b"
        "AnY\b");
    for (KeyCode k : c.keys) port_.key(k);
    EXPECT_EQ(kit_.getChoice("YyNn", 'Y'), c.answer);
    const Cell& answerCell = kit_.screen().at(11, 53);
    EXPECT_EQ(answerCell.ch, c.answer ? c.answer : 'Y');
    EXPECT_EQ(answerCell.attr, 0x6E);
    EXPECT_EQ(kit_.cursorCol(), c.answer ? 27 : 26);
    kit_.closeWindow();
  }
}

TEST_F(KeyReadTest, MouseReportsReadAsKeysCountingMovementFromWhereThePointerStood) {
  struct Report {
    int row, col;
    bool left = false, right = false;
  };
  struct Case {
    const char* name;
    std::vector<Report> reports;
    std::vector<KeyCode> keys;  // read before the closing 'a'
  };
  // Two rows or four columns make one key, and the first report only sets the starting point. The
  // count starts again after a key: 12 to 10 gives UP, then 10 to 8 gives another. Back and forth
  // sums to +1 - 1 + 1 = 1, too little for a key.
  const Case cases[] = {
      {"buttons", {{12, 49, true}, {12, 49, false, true}}, {key::ENTER, key::ESC}},
      {"up two rows", {{12, 49}, {10, 49}}, {key::UP}},
      {"down in two steps", {{12, 49}, {13, 49}, {14, 49}}, {key::DOWN}},
      {"left four", {{5, 10}, {5, 6}}, {key::LEFT}},
      {"right in single columns", {{5, 10}, {5, 11}, {5, 12}, {5, 13}, {5, 14}}, {key::RIGHT}},
      {"re-centred after a key", {{12, 49}, {10, 49}, {9, 49}, {8, 49}}, {key::UP, key::UP}},
      {"back and forth cancels", {{12, 49}, {13, 49}, {12, 49}, {13, 49}}, {}},
  };
  port_.setMousePresent(true);
  ASSERT_TRUE(kit_.mousePresent());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new kit for each case keeps the pointer's last place from carrying over.
    Kit kit(port_);
    kit.setMouseMode(MouseMode::Keys);
    for (const Report& r : c.reports) port_.mouse({r.row, r.col, r.left, r.right});
    port_.key(asciiKey('a'));
    std::vector<KeyCode> got;
    for (KeyCode k = kit.getKey(); k != asciiKey('a'); k = kit.getKey()) got.push_back(k);
    EXPECT_EQ(got, c.keys);
  }
}

TEST_F(KeyReadTest, MouseMovementCountsOnlyFromWhereAReportLastFoundThePointer) {
  struct Step {
    MouseMode mode;
    int row, col;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;  // the mode is set before each report
    std::vector<KeyCode> keys;
  };
  constexpr MouseMode ON = MouseMode::Keys, OFF = MouseMode::Off;
  // Reports set the starting point, not the placed 12,49. In the third case the pointer goes from
  // 20 to 21, one column, and gives nothing; counted from 49 it would give LEFT. The last case
  // moves from 21 to 17, which is exactly four columns.
  const Case cases[] = {
      // The terminal's pointer is not where the program placed it.
      {"first report after placing", {{ON, 3, 10}, {ON, 3, 11}}, {}},
      {"moved after placing", {{ON, 3, 10}, {ON, 1, 10}}, {key::UP}},
      {"moved while off", {{ON, 12, 49}, {OFF, 12, 20}, {ON, 12, 21}}, {}},
      {"moved on after off", {{OFF, 12, 20}, {ON, 12, 21}, {ON, 12, 17}}, {key::LEFT}},
  };
  port_.setMousePresent(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Kit kit(port_);
    kit.setMouseMode(ON);
    kit.placeMousePointer(12, 49);
    std::vector<KeyCode> got;
    for (const Step& step : c.steps) {
      kit.setMouseMode(step.mode);
      // The 'a' closes each step, so its report is fully read before the next step changes the
      // mode.
      port_.mouse({step.row, step.col}).key(asciiKey('a'));
      for (KeyCode k = kit.getKey(); k != asciiKey('a'); k = kit.getKey()) got.push_back(k);
    }
    EXPECT_EQ(got, c.keys);
  }
}

TEST_F(KeyReadTest, MouseReportsAreIgnoredOutsideTheMouseMode) {
  // No mouse mode was set, so neither the pressed button nor the ten-row jump becomes a key.
  port_.mouse({12, 49, true}).mouse({2, 49}).key(asciiKey('a'));
  EXPECT_EQ(kit_.getKey(), asciiKey('a'));
  kit_.showMousePointer();
  EXPECT_TRUE(port_.pointerShown());
  EXPECT_TRUE(kit_.mousePointerShown());
  kit_.hideMousePointer();
  EXPECT_FALSE(port_.pointerShown());
}

}  // namespace
}  // namespace vantorel::kit
