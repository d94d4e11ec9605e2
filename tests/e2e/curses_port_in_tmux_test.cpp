// The curses port on a real terminal: the kit's test program in a tmux pane,
// on terminals with sixteen colours and without colours.
#include <gtest/gtest.h>
#include <signal.h>

#include "common/kit/keys.h"
#include "e2e/pane_cells.h"
#include "e2e/tmux_pane.h"

namespace vantorel::e2e {
namespace {

const std::string kDemo = std::string(VANTOREL_BINARY_DIR) + "/tests/kit_demo";

std::string demo(int timedTicks) {
  return quoted(kDemo) + " --log log --dump dump --pid pid --timed " + std::to_string(timedTicks);
}

const TerminalKind kTerminals[] = {
    {"tmux-256color", 16, true},
    {"xterm-256color", 16, true},
    {"xterm", 8, true},
    {"xterm-mono", 0, false},
    {"xterm-256color", 0, true, "export NO_COLOR=1"},
};

// "" once the pane shows the program's last dumped screen, rows and columns
// from the top left, as that kind of terminal shows it (polled); else the
// last difference.
std::string paneShowsModel(const TmuxPane& pane, const TerminalKind& kind, int rows = 25,
                           int cols = 80) {
  std::string difference = "no dump";
  waitFor([&] {
    const auto model = parseDump(pane.file("dump"));
    if (model.empty()) return false;
    difference = compareRows(parseCapture(pane.capture(true)), 0, model, 0, rows, cols, kind);
    return difference.empty();
  });
  return difference;
}

const TerminalKind kTmux{"tmux-256color", 16, true};

class CursesPortTest : public testing::TestWithParam<TerminalKind> {
 protected:
  void SetUp() override {
    if (!tmuxInstalled()) GTEST_SKIP() << "tmux is not installed";
  }

  // Starts the program and waits until its first screen is up.
  std::unique_ptr<TmuxPane> startDemo(int timedTicks) {
    auto pane =
        std::make_unique<TmuxPane>(GetParam().term, demo(timedTicks), GetParam().extraEnvironment);
    EXPECT_TRUE(pane->start()) << "the pane's script did not get ready";
    EXPECT_EQ(pane->logLines(1).size(), 1u) << "the program did not start";
    return pane;
  }


  // After the program ended: the pane, its modes and the terminal's stty
  // settings are exactly as before it started.
  void expectPaneGivenBack(const TmuxPane& pane) {
    ASSERT_TRUE(pane.waitDone()) << "the program did not end";
    waitFor([&] { return pane.capture(true) == pane.before(); });
    EXPECT_EQ(pane.capture(true), pane.before());
    EXPECT_EQ(pane.modes(), pane.modesBefore());
    EXPECT_EQ(pane.file("stty.after"), pane.file("stty.before"));
  }
};

INSTANTIATE_TEST_SUITE_P(Terminals, CursesPortTest, testing::ValuesIn(kTerminals),
                         [](const testing::TestParamInfo<TerminalKind>& param) {
                           std::string name = param.param.term;
                           if (*param.param.extraEnvironment) name += "_NO_COLOR";
                           for (char& c : name)
                             if (c == '-') c = '_';
                           return name;
                         });

TEST_P(CursesPortTest, ThePaneShowsTheScreenModelGlyphForGlyphAndColourForColour) {
  auto pane = startDemo(400);
  EXPECT_EQ(paneShowsModel(*pane, GetParam()), "");

  // A few cells named outright, should the model itself be wrong.
  const PaneRows cells = parseCapture(pane->capture(true));
  ASSERT_GE(cells.size(), 25u);
  EXPECT_EQ(cells[2][4].glyph, "╔");
  EXPECT_EQ(cells[13][2].glyph, "│");
  EXPECT_EQ(cells[5][6].glyph, "☺");
  EXPECT_EQ(cells[12][56].glyph, "▐");
  if (GetParam().colours == 16) {
    EXPECT_EQ(describe(cells[3][6].look), describe(Look{0, 6}));   // black on cyan, 0x30
    EXPECT_EQ(describe(cells[3][45].look), describe(Look{8, 0}));  // the shadow, dark grey
    EXPECT_EQ(describe(cells[6][6].look), describe(Look{11, 1, false, true}));  // 0xCE blinks
  } else if (GetParam().colours == 8) {
    EXPECT_EQ(describe(cells[3][45].look), describe(Look{0, 0, true}));  // dark grey: bold black
    EXPECT_EQ(describe(cells[6][6].look), describe(Look{3, 1, true, true}));
  } else {
    EXPECT_TRUE(cells[3][6].look.reverse);  // black on light grey
    EXPECT_FALSE(cells[3][45].look.reverse);
  }
  // Mouse movement is asked for (all-motion mode) while the program runs.
  EXPECT_EQ(pane->format("#{mouse_all_flag}"), "1");
  pane->sendKeys("F1");
  pane->sendKeys("q");
  expectPaneGivenBack(*pane);
}

TEST_P(CursesPortTest, KeysArriveAsBiosCodes) {
  struct Case {
    const char* keys;  // for send-keys
    const char* code;
  };
  const Case cases[] = {
      {"F10", "4400"},  {"M-x", "2D00"},      {"Escape", "011B"}, {"-H 0a", "1C0A"},
      {"BTab", "0F00"}, {"C-Home", "7700"},   {"C-End", "7500"},  {"IC", "5200"},
      {"DC", "5300"},   {"BSpace", "0E08"},   {"Enter", "1C0D"},  {"Tab", "0F09"},
      {"Up", "4800"},   {"PageDown", "5100"}, {"Home", "4700"},   {"End", "4F00"},
      {"F5", "3F00"},   {"-l a", "1E61"},     {"-l Z", "2C5A"},   {"C-a", "1E01"},
  };
  auto pane = startDemo(400);
  pane->sendKeys("F1");
  auto lines = pane->logLines(2);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1], "TIMED 3B00");
  std::size_t expected = 2;
  for (const Case& c : cases) {
    // One key at a time: an ESC followed at once by more would be an Alt key.
    pane->sendKeys(c.keys);
    lines = pane->logLines(++expected);
    ASSERT_EQ(lines.size(), expected) << "no key read for " << c.keys;
    EXPECT_EQ(lines.back(), std::string("KEY ") + c.code) << "keys: " << c.keys;
  }
  pane->sendKeys("q");
  expectPaneGivenBack(*pane);
  EXPECT_EQ(pane->status(), 0);
}

TEST_P(CursesPortTest, AnErrorEndLeavesTheWindowsAboveTheMessage) {
  auto pane = startDemo(1);
  ASSERT_EQ(pane->logLines(2).size(), 2u);
  pane->sendKeys("e");
  ASSERT_TRUE(pane->waitDone());
  EXPECT_EQ(pane->status(), 1);
  // Two lines before, 25 of screen, the message and the shell's next line:
  // the pane shows screen rows 2-24, then the message.
  const auto model = parseDump(pane->file("dump"));
  ASSERT_FALSE(model.empty());
  std::string difference;
  waitFor([&] {
    difference = compareRows(parseCapture(pane->capture(true)), 0, model, 2, 23, 80, GetParam());
    return difference.empty();
  });
  EXPECT_EQ(difference, "");
  std::istringstream text(pane->capture(false));
  std::string line;
  for (int row = 0; row <= 23 && std::getline(text, line); ++row) {
  }
  EXPECT_EQ(line.substr(0, line.find_last_not_of(' ') + 1), "kit_demo: error end as asked");
  EXPECT_EQ(pane->format("#{alternate_on}"), "0");
  EXPECT_EQ(pane->file("stty.after"), pane->file("stty.before"));
}

TEST_P(CursesPortTest, ATimedWaitRunsOutAndAFormReadsTypedFields) {
  auto pane = startDemo(2);
  auto lines = pane->logLines(2);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1], "TIMED -1");
  pane->sendKeys("f");
  ASSERT_EQ(pane->logLines(3).size(), 3u);
  pane->sendKeys("-l 'john smith'");
  pane->sendKeys("Tab");
  pane->sendKeys("-l 7");
  pane->sendKeys("Enter");
  lines = pane->logLines(4);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[3], "FORM 0 John Smith          |  7");
  pane->sendKeys("q");
  expectPaneGivenBack(*pane);
}

TEST(CursesPortJobControl, AStopGivesTheTerminalBackAndAContinueTakesItAgain) {
  if (!tmuxInstalled()) GTEST_SKIP() << "tmux is not installed";
  // A stop needs job control: the program runs from an interactive shell.
  TmuxPane pane("tmux-256color", "exec sh -i");
  ASSERT_TRUE(pane.start());
  pane.sendKeys(quoted(demo(1)) + " Enter");
  ASSERT_EQ(pane.logLines(2).size(), 2u);
  ASSERT_TRUE(waitFor([&] { return pane.format("#{alternate_on}") == "1"; }));

  ASSERT_EQ(::kill(pane.pid(), SIGTSTP), 0);
  EXPECT_TRUE(waitFor([&] { return pane.format("#{alternate_on}") == "0"; }));
  EXPECT_EQ(pane.modes().substr(0, pane.modes().find(" at=")),
            pane.modesBefore().substr(0, pane.modesBefore().find(" at=")));
  pane.sendKeys("'stty -a > stty.stopped' Enter");
  ASSERT_TRUE(waitFor([&] { return !pane.file("stty.stopped").empty(); }));
  EXPECT_EQ(pane.file("stty.stopped"), pane.file("stty.before"));

  pane.sendKeys("fg Enter");
  EXPECT_EQ(paneShowsModel(pane, kTmux), "");
  EXPECT_EQ(pane.format("#{alternate_on}"), "1");
  pane.sendKeys("F2");
  auto lines = pane.logLines(3);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[2], "KEY 3C00");
  pane.sendKeys("q");
  EXPECT_TRUE(waitFor([&] { return pane.format("#{alternate_on}") == "0"; }));
}

// The demo on tmux-256color, started and past its timed key.
class CursesPortOnTmux : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!tmuxInstalled()) GTEST_SKIP() << "tmux is not installed";
    pane_ = std::make_unique<TmuxPane>("tmux-256color", demo(1));
    ASSERT_TRUE(pane_->start());
    ASSERT_EQ(pane_->logLines(2).size(), 2u) << "the program did not get past its timed key";
  }
  // q: the program ends normally.
  void quit() {
    pane_->sendKeys("q");
    ASSERT_TRUE(pane_->waitDone());
    EXPECT_EQ(pane_->status(), 0);
  }
  std::unique_ptr<TmuxPane> pane_;
};

TEST_F(CursesPortOnTmux, AFloodOfTenThousandKeysIsReadKeyByKey) {
  TmuxPane& pane = *pane_;
  std::string flood;
  for (int i = 0; i < 10000; ++i) flood += static_cast<char>('a' + i % 26);
  for (char& ch : flood)
    if (ch == 'e' || ch == 'f' || ch == 'q') ch = 'x';
  for (std::size_t at = 0; at < flood.size(); at += 1000)
    pane.sendKeys("-l " + flood.substr(at, 1000));
  std::vector<std::string> lines;
  waitFor(
      [&] {
        lines = pane.logLines(0);
        return lines.size() >= 2 + flood.size();
      },
      std::chrono::milliseconds(60000));
  ASSERT_EQ(lines.size(), 2 + flood.size());
  std::size_t wrong = 0;
  for (std::size_t i = 0; i < flood.size(); ++i) {
    char expected[16];
    std::snprintf(expected, sizeof expected, "KEY %04X", vantorel::kit::asciiKey(flood[i]));
    if (lines[2 + i] != expected && wrong++ == 0)
      ADD_FAILURE() << "key " << i << ": " << lines[2 + i] << ", expected " << expected;
  }
  EXPECT_EQ(wrong, 0u);
  quit();
}

TEST_F(CursesPortOnTmux, MouseButtonsAndMovementReadAsKeys) {
  TmuxPane& pane = *pane_;
  ASSERT_TRUE(waitFor([&] { return pane.format("#{mouse_all_flag}") == "1"; }));
  // Reports as the terminal sends them (ESC [ M, button + 32, column + 33,
  // row + 33): a left press and release at row 5 column 5, a right press
  // there, then the pointer moved three rows up without a button.
  struct Case {
    const char* hex;
    const char* code;
  };
  const Case cases[] = {
      {"1b 5b 4d 20 26 26 1b 5b 4d 23 26 26", "1C0D"},
      {"1b 5b 4d 22 26 26 1b 5b 4d 23 26 26", "011B"},
      {"1b 5b 4d 43 26 23", "4800"},
  };
  std::size_t expected = 2;
  for (const Case& c : cases) {
    pane.sendKeys(std::string("-H ") + c.hex);
    const auto lines = pane.logLines(++expected);
    ASSERT_EQ(lines.size(), expected) << "no key for " << c.hex;
    EXPECT_EQ(lines.back(), std::string("KEY ") + c.code) << c.hex;
  }
  quit();
}

TEST_F(CursesPortOnTmux, ASmallTerminalShowsWhatFitsAndTheSizeItNeedsThenAllAgain) {
  TmuxPane& pane = *pane_;
  pane.tmux("resize-window -t e2e -x 60 -y 20");
  std::string lastRow;
  std::string difference;
  EXPECT_TRUE(waitFor([&] {
    const auto model = parseDump(pane.file("dump"));
    if (model.empty()) return false;
    const std::string text = pane.capture(false);
    lastRow = text.substr(text.rfind('\n', text.size() - 2) + 1);
    difference = compareRows(parseCapture(pane.capture(true)), 0, model, 0, 19, 60, kTmux);
    return difference.empty() &&
           lastRow.rfind("The terminal is 60 x 20: it must be at least 80 x 25", 0) == 0;
  })) << difference
      << "\nlast row: " << lastRow;

  pane.tmux("resize-window -t e2e -x 80 -y 25");
  EXPECT_EQ(paneShowsModel(pane, kTmux), "");
  quit();
}

}  // namespace
}  // namespace vantorel::e2e
