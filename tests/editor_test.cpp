// The editor's start-up and fixed screen, and how its ends leave the screen:
// the editor runs in-process on the memory port, from a patterned screen.
#include "editor/editor.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "common/process/program_exit.h"
#include "support/child_process.h"
#include "support/editor_run.h"
#include "support/screen_text.h"

namespace vantorel::editor {
namespace {

using kit::key::ENTER;
using kit::key::ESC;
using test::attrText;
using test::bytes;

// A string of one character and not a char, so that it can be joined with + and passed to
// repeated.
const std::string HALF_TONE(1, '\xB0');

// Joins whole copies of the text, so a count of 0 gives an empty string. Used mostly with a single
// box-drawing byte, where one copy fills one screen column.
std::string repeated(std::string_view text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

// One attribute byte per cell, the form attrText returns, so colours can be compared as strings
// over a run of cells.
std::string attrs(TextAttr attr, int count) { return std::string(count, static_cast<char>(attr)); }

// Gives each test an editor that starts from a screen full of a known pattern, with a copy of that
// screen to compare with at the end. Tests script keys on run_, run the editor, then look at
// recorded frames or call expectScreenGivenBack.
class EditorScreen : public ::testing::Test {
 protected:
  EditorScreen() {
    // With a pattern instead of blanks, a cell the editor forgot to restore stands out.
    test::fillPattern(run_.kit().screen());
    run_.kit().screen().cursor.row = 17;
    run_.kit().screen().cursor.col = 33;
    // Copied last, after the pattern and the cursor are in place: this copy is what the final
    // frame has to equal.
    found_ = run_.kit().screen();
  }

  // The screen was given back exactly as found, cursor included.
  void expectScreenGivenBack() {
    EXPECT_TRUE(run_.port().ended());
    EXPECT_EQ(run_.port().endMode(), kit::EndMode::Restore);
    EXPECT_TRUE(run_.port().lastFrame() == found_)
        << test::dump(run_.port().lastFrame(), 0, 0, 24, 79);
    EXPECT_EQ(run_.port().lastFrame().cursor, found_.cursor);
  }

  testing::EditorRun run_;
  kit::Screen found_;
};

TEST_F(EditorScreen, StartUpShowsTheBackgroundStatusLineTitleAndNodePrompt) {
  run_.port().key(ESC);
  ASSERT_EQ(run_.run(), 0);
  ASSERT_FALSE(run_.port().frames().empty());
  // The first recorded frame already holds the complete start-up screen, prompt and cursor
  // included; ESC is scripted just to end the run.
  const kit::Screen& s = run_.port().frames().front();

  // The background: rows 0-23 of half-tone in light blue on black, where no
  // window or shadow stands.
  EXPECT_EQ(s.rowText(0), repeated(HALF_TONE, 80));
  EXPECT_EQ(attrText(s, 0, 0, 80), attrs(0x09, 80));
  EXPECT_EQ(s.rowText(23), repeated(HALF_TONE, 80));
  EXPECT_EQ(attrText(s, 23, 0, 80), attrs(0x09, 80));

  // The status line: three hints in bright white on magenta, at column 1,
  // centred from column 32, and ending in column 78.
  EXPECT_EQ(s.rowText(24), HALF_TONE + "[F1]=Help" + repeated(HALF_TONE, 22) + "[F10=Save & Quit]" +
                               repeated(HALF_TONE, 20) + "[ESC]=Quit" + HALF_TONE);
  // The gaps still hold half-tone characters, but 0x55 is magenta on magenta, so they show as a
  // plain bar.
  EXPECT_EQ(attrText(s, 24, 0, 80), attrs(0x55, 1) + attrs(0x5F, 9) + attrs(0x55, 22) +
                                        attrs(0x5F, 17) + attrs(0x55, 20) + attrs(0x5F, 10) +
                                        attrs(0x55, 1));

  // The title: a single-line box on rows 1-3, columns 12-67, black on cyan,
  // its text centred on row 2, its shadow in dark grey on what is under it.
  EXPECT_EQ(s.text(1, 12, 56), "\xDA" + repeated("\xC4", 54) + "\xBF");
  // 16 blanks on each side of the 22 characters fill the 54 columns inside the border.
  EXPECT_EQ(s.text(2, 12, 56), "\xB3" + std::string(16, ' ') + "Vantorel Configuration" +
                                   std::string(16, ' ') + "\xB3");
  EXPECT_EQ(s.text(3, 12, 56), "\xC0" + repeated("\xC4", 54) + "\xD9");
  for (int row = 1; row <= 3; ++row) EXPECT_EQ(attrText(s, row, 12, 56), attrs(0x30, 56));
  for (int row = 2; row <= 4; ++row) {
    EXPECT_EQ(attrText(s, row, 68, 2), attrs(0x08, 2)) << "row " << row;
    // A shadow changes the colour of the cells under it and keeps their characters, so the
    // half-tone is still there.
    EXPECT_EQ(s.text(row, 68, 2), HALF_TONE + HALF_TONE) << "row " << row;
  }
  EXPECT_EQ(attrText(s, 4, 14, 56), attrs(0x08, 56));
  // The shadow is moved one row down and two columns right, so the cells right of the top row and
  // those under the first two columns keep the background colour.
  EXPECT_EQ(attrText(s, 1, 68, 2), attrs(0x09, 2));
  EXPECT_EQ(attrText(s, 4, 12, 2), attrs(0x09, 2));

  // The node prompt: a double-line box on rows 6-8, columns 19-59, with its
  // question from column 22 and the three-position field at 54-56.
  EXPECT_EQ(s.text(6, 19, 41), "\xC9" + repeated("\xCD", 39) + "\xBB");
  EXPECT_EQ(s.text(7, 19, 41), "\xBA  What Node are you configuring?       \xBA");
  EXPECT_EQ(s.text(8, 19, 41), "\xC8" + repeated("\xCD", 39) + "\xBC");
  for (int row = 6; row <= 8; ++row) EXPECT_EQ(attrText(s, row, 19, 41), attrs(0x30, 41));
  EXPECT_EQ(attrText(s, 7, 60, 2), attrs(0x08, 2));
  // The box covers columns 19 to 59, so its bottom shadow on row 9 runs from 21 to 61.
  EXPECT_EQ(attrText(s, 9, 21, 41), attrs(0x08, 41));
  EXPECT_EQ(s.cursor.row, 7);
  EXPECT_EQ(s.cursor.col, 54);
  EXPECT_TRUE(s.cursor.visible);
}

TEST_F(EditorScreen, TheFormWindowCarriesItsTitleCentredOnItsBorder) {
  // Answering the prompt with node 1 opens the form, and ESC leaves it again.
  run_.port().type("1").key(ENTER).key(ESC);
  ASSERT_EQ(run_.run(), 0);
  const kit::Screen* s = run_.frameShowing(7, "B.B.S. Name");
  ASSERT_NE(s, nullptr);
  // Rows 6-19, columns 0-77; the title's 24 characters start at inner
  // column 76/2 - 24/2 = 26, screen column 27.
  EXPECT_EQ(s->text(6, 0, 78), "\xC9" + repeated("\xCD", 26) + "\xDD Vantorel! Version 5.0\xDE" +
                                   repeated("\xCD", 26) + "\xBB");
  EXPECT_EQ(attrText(*s, 6, 0, 78), attrs(0x30, 78));
  EXPECT_EQ(s->text(19, 0, 78), "\xC8" + repeated("\xCD", 76) + "\xBC");
  for (int row = 7; row <= 18; ++row) {
    EXPECT_EQ(s->text(row, 0, 1), "\xBA") << "row " << row;
    EXPECT_EQ(s->text(row, 77, 1), "\xBA") << "row " << row;
  }
  for (int row = 7; row <= 19; ++row)
    EXPECT_EQ(attrText(*s, row, 78, 2), attrs(0x08, 2)) << "row " << row;
  // The window ends at column 77, so its shadow takes the last two columns of the screen, 78 and
  // 79, and fits without being cut.
  EXPECT_EQ(attrText(*s, 20, 2, 78), attrs(0x08, 78));
  EXPECT_EQ(attrText(*s, 20, 0, 2), attrs(0x09, 2));
  // The prompt is gone, the title and the status line stay.
  EXPECT_EQ(s->text(2, 29, 22), "Vantorel Configuration");
  EXPECT_EQ(s->text(24, 1, 9), "[F1]=Help");
  // The cursor waits at the start of the first field, B.B.S. Name, which is 24 characters wide
  // from column 33.
  EXPECT_EQ(s->cursor.row, 7);
  EXPECT_EQ(s->cursor.col, 33);
}

// Leaves the editor by each ordinary route, with and without a save, and checks that the last
// frame equals the screen it started on. Each case has its own run, as the fixture's can serve one
// script only.
TEST_F(EditorScreen, EveryNormalEndGivesTheScreenAndCursorBackAsFound) {
  struct Case {
    const char* name;
    void (*script)(kit::MemoryPort&);
  };
  const Case cases[] = {
      {"ESC at the prompt", [](kit::MemoryPort& p) { p.key(ESC); }},
      {"ESC in the form", [](kit::MemoryPort& p) { p.type("1").key(ENTER).key(ESC); }},
      {"yes to the quit question",
       [](kit::MemoryPort& p) { p.type("1").key(ENTER).key(kit::key::ALT_X).wait(1).type("y"); }},
      {"after saving",
       [](kit::MemoryPort& p) {
         p.type("1").keys({ENTER, kit::key::CTRL_END}).type("A").key(kit::key::F10);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::EditorRun run;
    test::fillPattern(run.kit().screen());
    run.kit().screen().cursor.row = 3;
    run.kit().screen().cursor.col = 70;
    run.kit().setCursorShape(kit::CursorShape::HalfBlock);
    // Taken after the pattern, cursor place and cursor shape are set, because the final frame is
    // compared with it.
    const kit::Screen found = run.kit().screen();
    c.script(run.port());
    EXPECT_EQ(run.run(), 0);
    EXPECT_EQ(run.port().endMode(), kit::EndMode::Restore);
    EXPECT_TRUE(run.port().lastFrame() == found);
    EXPECT_EQ(run.output(), "");
    EXPECT_TRUE(run.port().scriptDone());
    EXPECT_EQ(run.port().scriptOverrun(), 0);
  }
}

TEST_F(EditorScreen, WithAMouseThePointerIsShownWhileTheEditorRunsAndHiddenAtItsEnd) {
  run_.port().setMousePresent(true);
  bool shownDuringPrompt = false;
  // The hot key samples the pointer while the prompt is reading keys; after run() has returned it
  // would be too late to see it shown.
  run_.kit().addHotKey(kit::key::F2, [&] { shownDuringPrompt = run_.port().pointerShown(); });
  run_.port().key(kit::key::F2).key(ESC);
  ASSERT_EQ(run_.run(), 0);
  // The mode is held twice, in the editor's state and in the kit, and the two have to agree.
  EXPECT_EQ(run_.state().mouseMode, kit::MouseMode::Keys);
  EXPECT_EQ(run_.kit().mouseMode(), kit::MouseMode::Keys);
  EXPECT_TRUE(shownDuringPrompt);
  EXPECT_FALSE(run_.port().pointerShown());
  expectScreenGivenBack();
}

TEST_F(EditorScreen, WithoutAMouseNoMouseCallIsMade) {
  // setMousePresent is not called here: the memory port starts without a mouse, and both modes
  // have to stay Off.
  run_.port().key(ESC);
  ASSERT_EQ(run_.run(), 0);
  EXPECT_EQ(run_.state().mouseMode, kit::MouseMode::Off);
  EXPECT_EQ(run_.kit().mouseMode(), kit::MouseMode::Off);
  EXPECT_FALSE(run_.port().pointerShown());
  expectScreenGivenBack();
}

// Calls errorExit directly on a hand-built state. Each failing code has to print its line, end the
// session with the screen kept as drawn and throw ProgramExit with the same number; Normal just
// returns and ends nothing.
TEST_F(EditorScreen, AnErrorExitLeavesTheWindowsAndPrintsItsLine) {
  struct Case {
    ExitCode code;
    const char* output;
  };
  const Case cases[] = {
      {ExitCode::OpenFailed, "\nInvalid coordinates\n"},
      {ExitCode::NoScreenMemory, "\nMemory allocation error\n"},
      {ExitCode::SaveFailed, "\nWrite Error\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.code));
    kit::MemoryPort port;
    // The state is built on the port, so the port is declared first and destroyed last.
    EditorState state(port);
    state.kit.beginSession();
    state.kit.openWindow(1, 12, 3, 67, kit::BorderStyle::Single, 0x30, 0x30);
    // Row 30 lies below the last row of the screen, 24, so this window is refused. The first case
    // prints that refusal as its line; the other two print their own in spite of it.
    state.kit.openWindow(0, 0, 30, 79, kit::BorderStyle::Single, 0x30, 0x30);  // fails
    // Holds the one window that did open; the screen left behind has to match it.
    const kit::Screen drawn = state.kit.screen();
    int code = -1;
    std::string output;
    {
      // Captures descriptor 1 for this block only, so that messages from the checks below go to
      // the real output.
      testing::CapturedOutput out(1);
      try {
        errorExit(state, c.code);
      } catch (const ProgramExit& exit) {
        // If nothing is thrown, code keeps its -1, which matches no exit code in the table.
        code = exit.code;
      }
      output = out.text();
    }
    EXPECT_EQ(code, static_cast<int>(c.code));
    EXPECT_EQ(output, c.output);
    EXPECT_EQ(port.endMode(), kit::EndMode::KeepScreen);
    EXPECT_TRUE(port.lastFrame() == drawn);
  }
  kit::MemoryPort port;
  EditorState state(port);
  errorExit(state, ExitCode::Normal);  // returns
  EXPECT_FALSE(port.ended());
}

TEST(EditorWithoutATerminal, SaysSoAndTouchesNothing) {
  // A new session has no controlling terminal: as under cron.
  testing::TempDir tree;
  testing::ChildOptions options;
  options.directory = tree.path();
  const testing::ChildResult result =
      testing::runChild("/usr/bin/setsid", {"-w", VANTOSET_PATH, "ignored", "arguments"}, options);
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.output, "vantoset needs a terminal of at least 80 x 25 to run in\n");
  // The terminal is checked before anything is created, so the working directory stays empty.
  EXPECT_TRUE(std::filesystem::is_empty(tree.path()));
}

}  // namespace
}  // namespace vantorel::editor
