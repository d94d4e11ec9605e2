// The curses port on a real terminal: the kit's test program in a tmux pane,
// on terminals of every kind: sixteen, eight, 256 and direct colours, without
// colours, and without an alternate screen.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <thread>

#include "common/screen/keys.h"
#include "e2e/pane_cells.h"
#include "e2e/tmux_pane.h"

namespace vantorel::e2e {
namespace {

const std::string kDemo = std::string(VANTOREL_BINARY_DIR) + "/tests/kit_demo";

std::string demo(int timedTicks) {
  return quoted(kDemo) + " --log log --dump dump --pid pid --timed " + std::to_string(timedTicks);
}

const TerminalKind kTerminals[] = {
    {"tmux-256color", Colours::Sixteen, true},
    {"xterm-256color", Colours::Sixteen, true},
    {"xterm", Colours::Eight, true},
    {"xterm-mono", Colours::Mono, false},
    {"xterm-256color", Colours::Mono, true, "export NO_COLOR=1"},
    {"tmux-256color", Colours::Sixteen, true, "export LC_ALL=C", true, false},
    {"screen", Colours::Eight, true},
    {"linux", Colours::Eight, true, "", false},
    {"xterm-direct", Colours::Direct, true},
    {"tmux-direct", Colours::Direct, true},
    {"rxvt-unicode-256color", Colours::Nearest256, true},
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

const TerminalKind kTmux{"tmux-256color", Colours::Sixteen, true};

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
    EXPECT_GE(pane->logLines(1).size(), 1u) << "the program did not start";
    return pane;
  }


  // After the program ended: the pane, its modes and the terminal's stty
  // settings are exactly as before it started. Without an alternate screen
  // what was on the pane cannot come back: it is cleared, in the terminal's
  // own colours, with the cursor at the top.
  void expectPaneGivenBack(const TmuxPane& pane) {
    ASSERT_TRUE(pane.waitDone()) << "the program did not end";
    if (!GetParam().alternateScreen) {
      const std::string blank = blankPane(25);
      waitFor([&] { return pane.capture(true) == blank; });
      EXPECT_EQ(pane.capture(true), blank);
      const std::string before = pane.modesBefore();
      EXPECT_EQ(pane.modes(), before.substr(0, before.find(" at=")) + " at=0,0");
    } else {
      waitFor([&] { return pane.capture(true) == pane.before(); });
      EXPECT_EQ(pane.capture(true), pane.before());
      EXPECT_EQ(pane.modes(), pane.modesBefore());
    }
    EXPECT_EQ(pane.file("stty.after"), pane.file("stty.before"));
  }
};

INSTANTIATE_TEST_SUITE_P(Terminals, CursesPortTest, testing::ValuesIn(kTerminals),
                         [](const testing::TestParamInfo<TerminalKind>& param) {
                           std::string name = param.param.term;
                           const std::string environment = param.param.extraEnvironment;
                           if (environment.find("NO_COLOR") != std::string::npos)
                             name += "_NO_COLOR";
                           if (environment.find("LC_ALL=C") != std::string::npos)
                             name += "_C_locale";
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
  if (GetParam().utf8) {
    EXPECT_EQ(cells[2][4].glyph, "╔");
    EXPECT_EQ(cells[13][2].glyph, "│");
    EXPECT_EQ(cells[5][6].glyph, "☺");
    EXPECT_EQ(cells[12][56].glyph, "▐");
  } else {
    EXPECT_EQ(cells[2][4].glyph, "┌");
    EXPECT_EQ(cells[13][2].glyph, "│");
    EXPECT_EQ(cells[5][6].glyph, "o");
    EXPECT_EQ(cells[12][56].glyph, "█");
    EXPECT_EQ(cells[0][0].glyph, "▒");
  }
  if (GetParam().colours == Colours::Sixteen) {
    EXPECT_EQ(describe(cells[3][6].look), describe(Look{0, 6}));   // black on cyan, 0x30
    EXPECT_EQ(describe(cells[3][45].look), describe(Look{8, 0}));  // the shadow, dark grey
    EXPECT_EQ(describe(cells[6][6].look), describe(Look{11, 1, false, true}));  // 0xCE blinks
  } else if (GetParam().colours == Colours::Eight) {
    EXPECT_EQ(describe(cells[3][45].look), describe(Look{0, 0, true}));  // dark grey: bold black
    EXPECT_EQ(describe(cells[6][6].look), describe(Look{3, 1, true, true}));
  } else if (GetParam().colours == Colours::Direct) {
    EXPECT_EQ(describe(cells[3][6].look), describe(Look{0, 1000 + 0x00AAAA}));
    EXPECT_EQ(describe(cells[3][45].look), describe(Look{1000 + 0x555555, 0}));
    EXPECT_EQ(describe(cells[6][6].look),
              describe(Look{1000 + 0xFFFF55, 1000 + 0xAA0000, false, true}));
  } else if (GetParam().colours == Colours::Nearest256) {
    EXPECT_EQ(describe(cells[3][6].look), describe(Look{16, 37}));
    EXPECT_EQ(describe(cells[3][45].look), describe(Look{240, 16}));
    EXPECT_EQ(describe(cells[6][6].look), describe(Look{227, 124, false, true}));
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

TEST_P(CursesPortTest, EveryAttributeShowsItsOwnColours) {
  auto pane = startDemo(1);
  ASSERT_EQ(pane->logLines(2).size(), 2u);
  pane->sendKeys("A");
  ASSERT_EQ(pane->logLines(3).size(), 3u);
  EXPECT_EQ(paneShowsModel(*pane, GetParam()), "");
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

TEST_P(CursesPortTest, ASignalEndGivesThisTerminalBackToo) {
  auto pane = startDemo(400);
  ASSERT_TRUE(waitFor([&] { return pane->format("#{mouse_all_flag}") == "1"; }));
  ASSERT_GT(pane->pid(), 0);
  ASSERT_EQ(::kill(pane->pid(), SIGTERM), 0);
  expectPaneGivenBack(*pane);
  EXPECT_EQ(pane->status(), 128 + SIGTERM);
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

TEST_F(CursesPortOnTmux, AByteThatIsNotUtf8HidesNoKeyAfterIt) {
  TmuxPane& pane = *pane_;
  struct Case {
    const char* hex;  // bytes as the terminal sends them
    std::vector<const char*> codes;
  };
  const Case cases[] = {
      // Alt-X from a terminal that sends the meta bit as bit 7.
      {"f8 61 62", {"2D00", "1E61", "3062"}},
      // é from a Latin-1 terminal: code page 437's é.
      {"e9 61", {"0082", "1E61"}},
      // A UTF-8 sequence cut short: its first byte alone (â), then the key.
      {"e2 96 62", {"0083", "3062"}},
      // Well-formed UTF-8 still reads as its character.
      {"c3 a9 61", {"0082", "1E61"}},
  };
  std::size_t expected = 2;
  for (const Case& c : cases) {
    pane.sendKeys(std::string("-H ") + c.hex);
    expected += c.codes.size();
    const auto lines = pane.logLines(expected);
    ASSERT_EQ(lines.size(), expected) << "keys lost after " << c.hex;
    for (std::size_t i = 0; i < c.codes.size(); ++i)
      EXPECT_EQ(lines[expected - c.codes.size() + i], std::string("KEY ") + c.codes[i]) << c.hex;
  }
  quit();
}

TEST(CursesPortKeys, KeysATerminalDescriptionNamesOddlyReadAsWhatTheyAre) {
  if (!tmuxInstalled()) GTEST_SKIP() << "tmux is not installed";
  struct Case {
    const char* term;
    const char* hex;  // bytes as that terminal sends the key
    const char* code;
  };
  const Case cases[] = {
      // putty's Up and Down are its kri and kind.
      {"putty", "1b 5b 41", "4800"},
      {"putty", "1b 5b 42", "5000"},
      // xterm's Shift-Up and Shift-Down, as Shift-Left.
      {"xterm", "1b 5b 31 3b 32 41", "4800"},
      {"xterm", "1b 5b 31 3b 32 42", "5000"},
      {"xterm", "1b 5b 31 3b 32 44", "4B00"},
      // vt100's application keypad: digits, not F5-F10 or the corner keys.
      {"vt100", "1b 4f 78", "0938"},
      {"vt100", "1b 4f 79", "0A39"},
      {"vt100", "1b 4f 70", "0B30"},
      {"vt100", "1b 4f 71", "0231"},
      {"vt100", "1b 4f 6e", "342E"},
      {"vt100", "1b 4f 6c", "332C"},
      {"vt100", "1b 4f 4d", "1C0D"},
      // Alt-x with the meta bit, in UTF-8 (xterm's eightBitInput).
      {"xterm", "c3 b8", "2D00"},
  };
  for (const char* term : {"putty", "xterm", "vt100"}) {
    TmuxPane pane(term, demo(1));
    ASSERT_TRUE(pane.start()) << term;
    ASSERT_EQ(pane.logLines(2).size(), 2u) << term << ": the program did not get past its timed key";
    std::size_t expected = 2;
    for (const Case& c : cases) {
      if (std::string(c.term) != term) continue;
      pane.sendKeys(std::string("-H ") + c.hex);
      const auto lines = pane.logLines(++expected);
      ASSERT_EQ(lines.size(), expected) << term << ": no key for " << c.hex;
      EXPECT_EQ(lines.back(), std::string("KEY ") + c.code) << term << ": " << c.hex;
    }
    pane.sendKeys("q");
    ASSERT_TRUE(pane.waitDone()) << term;
    EXPECT_EQ(pane.status(), 0) << term;
  }
}

TEST(CursesPortKeys, AnEscWaitsForItsSequenceAsLongAsEscdelaySays) {
  if (!tmuxInstalled()) GTEST_SKIP() << "tmux is not installed";
  struct Case {
    const char* environment;
    std::vector<const char*> codes;  // for ESC [, 300 ms, B
  };
  const Case cases[] = {
      {"", {"5000"}},                              // the default waits: Down
      {"export ESCDELAY=25", {"1A00", "3042"}},    // Alt-[, then B
  };
  for (const Case& c : cases) {
    TmuxPane pane("tmux-256color", demo(1), c.environment);
    ASSERT_TRUE(pane.start()) << c.environment;
    ASSERT_EQ(pane.logLines(2).size(), 2u) << c.environment;
    // Far apart on either side of the delays, so that a busy machine does
    // not change which side the gap falls on.
    pane.sendKeys("-H 1b 5b");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    pane.sendKeys("-H 42");
    const auto lines = pane.logLines(2 + c.codes.size());
    ASSERT_EQ(lines.size(), 2 + c.codes.size()) << c.environment << ": " << lines.back();
    for (std::size_t i = 0; i < c.codes.size(); ++i)
      EXPECT_EQ(lines[2 + i], std::string("KEY ") + c.codes[i]) << c.environment;
    pane.sendKeys("q");
    ASSERT_TRUE(pane.waitDone()) << c.environment;
  }
}

TEST(CursesPortEnd, WhatTheShellWritesNextIsShownAfterAPaletteReset) {
  if (!tmuxInstalled()) GTEST_SKIP() << "tmux is not installed";
  // putty's palette reset is an OSC string (ESC ] R) that tmux ends only
  // at the next ESC or BEL.
  TmuxPane pane("putty", demo(1) + "; echo shown after the program");
  ASSERT_TRUE(pane.start());
  ASSERT_EQ(pane.logLines(2).size(), 2u) << "the program did not get past its timed key";
  pane.sendKeys("q");
  ASSERT_TRUE(pane.waitDone());
  EXPECT_TRUE(waitFor([&] {
    return pane.capture(false).find("shown after the program") != std::string::npos;
  })) << pane.capture(false);
}

TEST_F(CursesPortOnTmux, ASmallTerminalShowsWhatFitsAndTheSizeItNeedsThenAllAgain) {
  TmuxPane& pane = *pane_;
  // 80 x 24 is the size most terminals open at; 40 x 12 the least the
  // notice must fit.
  struct Size {
    int cols, rows;
  };
  for (const Size size : {Size{80, 24}, Size{60, 20}, Size{40, 12}}) {
    pane.tmux("resize-window -t e2e -x " + std::to_string(size.cols) + " -y " +
              std::to_string(size.rows));
    const std::string needs = "The screen needs 80 x 25;";
    const std::string is = "this terminal is " + std::to_string(size.cols) + " x " +
                           std::to_string(size.rows) + ".";
    std::string difference = "no notice";
    std::vector<std::string> lines;
    EXPECT_TRUE(waitFor([&] {
      const auto model = parseDump(pane.file("dump"));
      std::istringstream text(pane.capture(false));
      lines.clear();
      for (std::string line; std::getline(text, line);) lines.push_back(line);
      int at = -1;
      for (int r = 0; r < static_cast<int>(lines.size()); ++r)
        if (lines[r].find(needs) != std::string::npos) at = r;
      if (model.empty() || at < 1 || at + 1 >= static_cast<int>(lines.size())) return false;
      // The notice is centred, in a box of its own (a row of border above
      // and below its three lines); every other row shows what fits.
      // The column: characters before it, not bytes.
      std::size_t column = 0;
      for (std::size_t i = 0; i < lines[at].find(needs); ++i)
        column += (static_cast<unsigned char>(lines[at][i]) & 0xC0) != 0x80;
      const std::size_t centred = (size.cols - needs.size()) / 2;
      if (lines[at + 1].find(is) == std::string::npos)
        difference = "the size of the terminal is not said";
      else if (column + 3 < centred || column > centred + 3)
        difference = "the notice is not centred";
      else if (std::abs(static_cast<int>(at) - (size.rows - 3) / 2) > 1)
        difference = "the notice is not centred";
      else {
        const PaneRows cells = parseCapture(pane.capture(true));
        difference = compareRows(cells, 0, model, 0, at - 1, size.cols, kTmux);
        if (difference.empty())
          difference = compareRows(cells, at + 4, model, at + 4, size.rows - (at + 4), size.cols,
                                   kTmux);
      }
      return difference.empty();
    })) << size.cols << " x " << size.rows << ": " << difference;
  }
  pane.tmux("resize-window -t e2e -x 80 -y 25");
  EXPECT_EQ(paneShowsModel(pane, kTmux), "");
  quit();
}

}  // namespace
}  // namespace vantorel::e2e
