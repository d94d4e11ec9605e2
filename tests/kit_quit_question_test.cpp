/*
 * Checks askToQuit, which opens a window with a question, waits for an answer and then either
 * calls the quit action or closes the window again. Here the quit and window-failed actions throw
 * different types, so a test sees which one ended the call. The active flag is passed in by the
 * caller and keeps a second question from opening while one is open. Answers are mostly scripted
 * after a wait, because keys already waiting when the question opens are discarded.
 */
#include "common/kit/quit_question.h"

#include <gtest/gtest.h>

#include <string>

#include "common/kit/kit.h"
#include "common/terminal/memory_port.h"

namespace vantorel::kit {
namespace {

struct Quit {};
struct WindowFailed {};

constexpr QuitQuestion QUESTION{
    .top = 9,
    .left = 20,
    .bottom = 11,
    .right = 50,
    .border = BorderStyle::Single,
    .borderAttr = 0x7E,
    .insideAttr = 0x70,
    .text = " Sure? ",
    .answers = "YyNn",
    .defaultAnswer = 'Y',
    .quitAnswer = 'Y',
};

class QuitQuestionTest : public ::testing::Test {
 protected:
  // The background window makes the window count 1 whenever no question is open.
  QuitQuestionTest() {
    kit_.beginSession();
    kit_.openWindow(0, 0, 24, 79, BorderStyle::None, 0x17, 0x17);
  }

  // Asks the question; true when the quit action ran.
  bool ask(const QuitQuestion& question = QUESTION, bool pointerShown = false) {
    const QuitActions actions{
        .addShadow = [this] { ++shadows_; },
        .windowFailed = [] { throw WindowFailed{}; },
        .quit = [] { throw Quit{}; },
    };
    try {
      // Only Quit is caught here. WindowFailed passes on to the test that expects it, and false
      // means that the call returned normally.
      askToQuit(kit_, question, actions, pointerShown, active_);
    } catch (const Quit&) {
      return true;
    }
    return false;
  }

  MemoryPort port_;
  Kit kit_{port_};
  bool active_ = false;
  int shadows_ = 0;
};

TEST_F(QuitQuestionTest, TheQuitAnswerInEitherCaseOrEnterQuitsWithTheQuestionShown) {
  struct Case {
    KeyCode answer;
    const char* shown;  // the question and the answer written after it
  };
  for (const Case& c : {Case{asciiKey('Y'), " Sure? Y"}, Case{asciiKey('y'), " Sure? y"},
                        Case{key::ENTER, " Sure? Y"}}) {
    const KeyCode answer = c.answer;
    SCOPED_TRACE(answer);
    // Quitting leaves the question open and the guard set, so each answer needs its own port and
    // kit. There is no background window here: the count of 1 is the question itself.
    MemoryPort port;
    Kit kit(port);
    kit.beginSession();
    bool active = false;
    bool quit = false;
    // The wait makes the key arrive after the typeahead has been dropped.
    port.wait(1).key(answer);
    const QuitActions actions{.addShadow = [] {},
                              .windowFailed = [] { throw WindowFailed{}; },
                              .quit = [&quit] { quit = true; throw Quit{}; }};
    EXPECT_THROW(askToQuit(kit, QUESTION, actions, false, active), Quit);
    EXPECT_TRUE(quit);
    EXPECT_EQ(kit.windowCount(), 1);
    EXPECT_EQ(kit.screen().text(10, 21, 8), c.shown);
    EXPECT_TRUE(active);
  }
}

TEST_F(QuitQuestionTest, AnotherAnswerClosesTheQuestionAndClearsTheGuard) {
  for (const KeyCode answer : {asciiKey('N'), asciiKey('n'), key::ESC}) {
    SCOPED_TRACE(answer);
    const Screen before = kit_.screen();
    port_.wait(1).key(answer);
    EXPECT_FALSE(ask());
    EXPECT_EQ(kit_.windowCount(), 1);
    // Row 10 runs through the question's window, so it shows whether closing restored what lay
    // beneath.
    EXPECT_EQ(kit_.screen().text(10, 0, 80), before.text(10, 0, 80));
    EXPECT_FALSE(kit_.cursorVisible());
    EXPECT_FALSE(active_);
    EXPECT_EQ(port_.scriptOverrun(), 0);
  }
  // One shadow for each of the three answers.
  EXPECT_EQ(shadows_, 3);
}

TEST_F(QuitQuestionTest, AskedWhileOpenItReturnsAtOnce) {
  // The flag alone stands for an open question. No key is scripted, and the flag must still be set
  // afterwards because the refused call does not own it.
  active_ = true;
  EXPECT_FALSE(ask());
  EXPECT_EQ(kit_.windowCount(), 1);
  EXPECT_EQ(shadows_, 0);
  EXPECT_TRUE(active_);
}

TEST_F(QuitQuestionTest, AWindowThatCannotOpenCallsItsAction) {
  QuitQuestion offScreen = QUESTION;
  // Row 30 is below the last screen row, 24, so the window cannot open.
  offScreen.bottom = 30;
  EXPECT_THROW(ask(offScreen), WindowFailed);
  EXPECT_EQ(kit_.lastError(), KitError::InvalidCoordinates);
}

TEST_F(QuitQuestionTest, ThePointerIsHiddenWhileAskedAndShownAgainAfter) {
  port_.setMousePresent(true);
  kit_.showMousePointer();
  // Starting with true makes the test fail if the callback never runs.
  bool shownWhileAsked = true;
  // The script reaches the callback while the question waits for its answer, just before 'n'.
  port_.then([&] { shownWhileAsked = port_.pointerShown(); }).key(asciiKey('n'));
  EXPECT_FALSE(ask(QUESTION, true));
  EXPECT_FALSE(shownWhileAsked);
  EXPECT_TRUE(port_.pointerShown());
}

TEST_F(QuitQuestionTest, KeysTypedBeforeTheQuestionAreDiscarded) {
  // The first key would quit if it were taken as the answer.
  port_.key(asciiKey('y')).wait(1).key(asciiKey('n'));
  EXPECT_FALSE(ask());
  EXPECT_TRUE(port_.scriptDone());
  EXPECT_EQ(port_.scriptOverrun(), 0);
}

}  // namespace
}  // namespace vantorel::kit
