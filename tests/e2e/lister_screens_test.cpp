// vantorun on a real terminal: the demo BBS in a tmux pane, its screens
// read back cell by cell, its pauses, its quit question, and the terminal
// given back however the run ends.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

#include "e2e/pane_cells.h"
#include "e2e/tmux_pane.h"
#include "support/signal_name.h"

namespace vantorel::e2e {
namespace {

namespace fs = std::filesystem;

const TerminalKind kColours = {"tmux-256color", Colours::Sixteen, true};
const std::string OLD_BULLETIN = "THE EARLIER BULLETIN\r\n";

// The pane's lines of text.
std::vector<std::string> lines(const std::string& capture) {
  std::vector<std::string> out;
  std::istringstream in(capture);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

std::string withoutSgr(const std::string& line) {
  std::string out;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '\x1b' && i + 1 < line.size() && line[i + 1] == '[') {
      i = line.find('m', i);
      if (i == std::string::npos) break;
      continue;
    }
    out += line[i];
  }
  return out;
}

// The glyphs of a row of cells from a column on, as one string.
std::string glyphs(const PaneRows& rows, int row, int col, int count) {
  std::string out;
  for (int c = col; c < col + count && row < static_cast<int>(rows.size()) &&
                    c < static_cast<int>(rows[row].size());
       ++c) {
    out += rows[row][c].glyph;
  }
  return out;
}

class ListerOnATerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!tmuxInstalled()) GTEST_SKIP() << "tmux is not installed";
  }

  // A pane in which the demo BBS tree is ready and `arguments` will be given
  // to vantorun; the earlier bulletin is OLD_BULLETIN.
  std::unique_ptr<TmuxPane> paneFor(const std::string& arguments) {
    const std::string command = "VANTOREL_DRIVE_C=\"$PWD/C\" sh -c 'echo $$ > pid; exec \"$0\" " +
                                arguments + "' " + quoted(VANTORUN_PATH);
    auto pane = std::make_unique<TmuxPane>(kColours.term, command);
    const fs::path demo = fs::path(VANTOREL_SOURCE_DIR) / "demo";
    fs::copy_file(demo / "VANTOSET.001", pane->dir() / "VANTOSET.001");
    fs::copy(demo / "C", pane->dir() / "C", fs::copy_options::recursive);
    writeFile(pane->dir() / bulletinPath(), OLD_BULLETIN);
    return pane;
  }

  static fs::path bulletinPath() { return "C/WC30/DISP/HELLO9.BBS"; }

  static void writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
  }

  // What stands beside the bulletin but the lock file that stays there once a
  // run has used it (and the demo's placeholder): a new bulletin left behind.
  static std::set<std::string> leftBeside(const TmuxPane& pane) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(pane.dir() / "C/WC30/DISP")) {
      const std::string name = entry.path().filename().string();
      if (name != "HELLO9.BBS" && name != ".HELLO9.BBS.lock" && name != ".gitkeep") names.insert(name);
    }
    return names;
  }

  // What the same run writes without a terminal.
  static std::string bulletinWithoutATerminal(const TmuxPane& pane) {
    const fs::path tree = pane.dir() / "alone";
    fs::create_directories(tree);
    fs::copy_file(pane.dir() / "VANTOSET.001", tree / "VANTOSET.001");
    fs::copy(fs::path(VANTOREL_SOURCE_DIR) / "demo" / "C", tree / "C",
             fs::copy_options::recursive);
    int status = -1;
    shell("cd " + quoted(tree.string()) + " && VANTOREL_DRIVE_C=" + quoted((tree / "C").string()) +
              " " + quoted(VANTORUN_PATH) + " 001 F </dev/null >/dev/null",
          &status);
    EXPECT_EQ(status, 0);
    return readFile(tree / bulletinPath());
  }

  // Polls until the pane's cells satisfy pred; the last capture.
  static PaneRows waitForCells(const TmuxPane& pane, const std::function<bool(const PaneRows&)>& pred,
                               std::chrono::milliseconds limit = std::chrono::milliseconds(8000)) {
    PaneRows rows;
    waitFor(
        [&] {
          rows = parseCapture(pane.capture(true));
          return pred(rows);
        },
        limit);
    return rows;
  }

  static bool showsSummary(const PaneRows& rows) {
    return glyphs(rows, 19, 4, 23) == "Processing Activity Log";
  }
  static bool showsEndWindow(const PaneRows& rows) {
    return glyphs(rows, 13, 16, 23) == "Activity Log Processed!";
  }

  // After the program: the pane as it was before, with the console lines the
  // run printed below what stood there, and the terminal's modes as found.
  static void expectPaneGivenBack(const TmuxPane& pane, const std::vector<std::string>& console) {
    ASSERT_TRUE(pane.waitDone()) << "the program did not end";
    const std::vector<std::string> before = lines(pane.before());
    std::vector<std::string> expected;
    for (const std::string& line : before) expected.push_back(withoutSgr(line));
    auto at = expected.begin() + 2;  // below the two lines printed before it
    for (const std::string& line : console) at = expected.insert(at, line) + 1;
    expected.resize(expected.size() - console.size());
    std::vector<std::string> after, text;
    waitFor([&] {
      after = lines(pane.capture(true));
      text.clear();
      for (const std::string& line : after) text.push_back(withoutSgr(line));
      return text == expected;
    });
    EXPECT_EQ(text, expected);
    // The two lines from before the program keep their colours.
    ASSERT_GE(after.size(), 2u);
    EXPECT_EQ(after[0], before[0]);
    EXPECT_EQ(after[1], before[1]);
    if (console.empty()) {
      EXPECT_EQ(pane.capture(true), pane.before());
    }
    std::string modes = pane.modesBefore();
    const std::size_t comma = modes.rfind(',');
    modes = modes.substr(0, comma + 1) +
            std::to_string(std::atoi(modes.c_str() + comma + 1) + static_cast<int>(console.size()));
    EXPECT_EQ(pane.modes(), modes);
    EXPECT_EQ(pane.file("stty.after"), pane.file("stty.before"));
  }
};

TEST_F(ListerOnATerminal, WithTheNoWaitOptionTheRunEndsAtOnceAndWritesWhatItWritesWithoutOne) {
  auto pane = paneFor("001 F");
  ASSERT_TRUE(pane->start());
  expectPaneGivenBack(*pane, {"Argc is 3", "Argv is 001"});
  EXPECT_EQ(pane->status(), 0);
  EXPECT_EQ(pane->file(bulletinPath().c_str()), bulletinWithoutATerminal(*pane));
  EXPECT_EQ(leftBeside(*pane), std::set<std::string>{});
}

TEST_F(ListerOnATerminal, TheSummaryWaitsForAKeyAndTheEndWindowShowsTheLastEchoLines) {
  auto pane = paneFor("001");
  ASSERT_TRUE(pane->start());
  PaneRows rows = waitForCells(*pane, showsSummary);
  ASSERT_TRUE(showsSummary(rows)) << pane->capture(false);
  EXPECT_EQ(glyphs(rows, 6, 32, 15), "═▌ Vantorel! ▐═");
  EXPECT_EQ(glyphs(rows, 10, 3, 43), "Activity Log Drive & Path.....C:\\WC30      ");
  EXPECT_EQ(glyphs(rows, 19, 63, 5), " 001 ");
  EXPECT_EQ(glyphs(rows, 20, 19, 42), "Press a key to continue, or wait 5 seconds");
  EXPECT_EQ(rows[0][0].glyph, "░");
  EXPECT_EQ(describe(rows[0][0].look), describe(expectedLook(0x09, kColours)));
  EXPECT_EQ(describe(rows[7][3].look), describe(expectedLook(0x30, kColours)));
  EXPECT_EQ(describe(rows[19][64].look), describe(expectedLook(0x5F, kColours)));
  EXPECT_EQ(describe(rows[18][40].look), describe(expectedLook(0x08, kColours)));
  EXPECT_EQ(pane->format("#{cursor_flag}"), "0");

  pane->sendKeys("Space");
  rows = waitForCells(*pane, showsEndWindow);
  ASSERT_TRUE(showsEndWindow(rows)) << pane->capture(false);
  EXPECT_EQ(glyphs(rows, 14, 14, 23), "  500 records processed");
  EXPECT_EQ(glyphs(rows, 2, 35, 11), " Vantorel! ");
  EXPECT_EQ(describe(rows[2][36].look), describe(expectedLook(0x3F, kColours)));
  EXPECT_EQ(glyphs(rows, 24, 23, 35), "MARBLEOX PRODUCTIONS (555) 555-0142");
  EXPECT_EQ(describe(rows[24][23].look), describe(expectedLook(0x5F, kColours)));
  // The demo log ends with these callers: the last echo lines stand at the
  // bottom of the progress window, below the end window.
  EXPECT_EQ(glyphs(rows, 15, 11, 21), "VERN WALKER Signed on");
  EXPECT_EQ(glyphs(rows, 16, 11, 21), "NANCY LEWIS Signed on");
  EXPECT_EQ(glyphs(rows, 17, 11, 37), "        and  DROPPED CARRIER at 04:53");
  EXPECT_EQ(glyphs(rows, 18, 11, 19), "TOM WHITE Signed on");
  EXPECT_EQ(glyphs(rows, 19, 11, 59), std::string(59, ' '));
  EXPECT_EQ(describe(rows[18][11].look), describe(expectedLook(0x30, kColours)));

  // The end window goes by itself after about 2.8 seconds.
  expectPaneGivenBack(*pane, {"Argc is 2", "Argv is 001"});
  EXPECT_EQ(pane->status(), 0);
  EXPECT_EQ(pane->file(bulletinPath().c_str()), bulletinWithoutATerminal(*pane));
}

TEST_F(ListerOnATerminal, AltXDuringTheSummaryAnsweredWithEnterQuitsAndLeavesTheEarlierBulletin) {
  auto pane = paneFor("001");
  ASSERT_TRUE(pane->start());
  ASSERT_TRUE(showsSummary(waitForCells(*pane, showsSummary))) << pane->capture(false);
  pane->sendKeys("M-x");
  const auto showsQuestion = [](const PaneRows& rows) {
    return glyphs(rows, 11, 27, 27) == " Quit demo, are you sure? Y";
  };
  const PaneRows rows = waitForCells(*pane, showsQuestion);
  ASSERT_TRUE(showsQuestion(rows)) << pane->capture(false);
  EXPECT_EQ(glyphs(rows, 9, 26, 1), "┌");
  EXPECT_EQ(describe(rows[11][28].look), describe(expectedLook(0x6F, kColours)));
  EXPECT_EQ(describe(rows[11][53].look), describe(expectedLook(0x6E, kColours)));
  EXPECT_EQ(pane->format("#{cursor_flag} #{cursor_x},#{cursor_y}"), "1 53,11");
  pane->sendKeys("Enter");
  expectPaneGivenBack(*pane, {"Argc is 2", "Argv is 001"});
  EXPECT_EQ(pane->status(), 0);
  EXPECT_EQ(pane->file(bulletinPath().c_str()), OLD_BULLETIN);
  EXPECT_EQ(leftBeside(*pane), std::set<std::string>{});
}

TEST_F(ListerOnATerminal, AFatalStopLeavesTheScreensAsTheyStoodWithTheMessageBelowThem) {
  auto pane = paneFor("001 F");
  const fs::path log = pane->dir() / "C/WC30/ACTIVITY.001";
  writeFile(log, "14:05 JOHN SMITH [1] at 2400 bps on 1, 01-15-93\r\n14:31 DROPPING CARRIER\r\n"
                 "14:40 MARY JONES [1] at fast bps on 1, 01-15-93\r\n");
  ASSERT_TRUE(pane->start());
  ASSERT_TRUE(pane->waitDone());
  EXPECT_EQ(pane->status(), 1);
  const std::vector<std::string> shown = lines(pane->capture(false));
  // The screen the stop left, then the console lines: the bottom of the
  // screens, its credit line, and below it what the run printed.
  const std::vector<std::string> tail = {
      "Argc is 3", "Argv is 001", "Could not figure out 14:40 MARY JONES [1] at fast bps on 1, 01-15-93",
      ""};
  ASSERT_GE(shown.size(), tail.size() + 8);
  auto at = std::search(shown.begin(), shown.end(), tail.begin(), tail.end());
  ASSERT_NE(at, shown.end()) << pane->capture(false);
  // The pane keeps no history: the screen's top rows have scrolled away.
  ASSERT_GE(at - shown.begin(), 20);
  const auto screenRow = [&](int row) { return at[row - 25]; };
  EXPECT_NE(screenRow(24).find("░MARBLEOX PRODUCTIONS (555) 555-0142░"), std::string::npos);
  EXPECT_NE(screenRow(6).find("░╔═════"), std::string::npos);
  EXPECT_NE(screenRow(7).find("║JOHN SMITH Signed on    "), std::string::npos);
  EXPECT_NE(screenRow(8).find("║        and  DROPPED CARRIER at 14:31    "), std::string::npos);
  EXPECT_EQ(pane->format("#{alternate_on} #{cursor_flag}"), "0 1");
  EXPECT_EQ(pane->file("stty.after"), pane->file("stty.before"));
  EXPECT_EQ(pane->file(bulletinPath().c_str()), OLD_BULLETIN);
}

// A signal while the read loop waits for more of a log that comes through a
// pipe: the run is in the middle of its work, the new bulletin half written.
class ListerSignalled : public ListerOnATerminal,
                        public ::testing::WithParamInterface<vantorel::testing::Signal> {};

TEST_P(ListerSignalled, MidRunTheTerminalIsGivenBackAndTheEarlierBulletinStays) {
  auto pane = paneFor("001 F");
  const fs::path log = pane->dir() / "C/WC30/ACTIVITY.001";
  const std::string demoLog = readFile(log);
  fs::remove(log);
  ASSERT_EQ(mkfifo(log.c_str(), 0600), 0);
  // Read and write at once: the open never waits, and the run never sees
  // the log's end while this is open.
  const int fifo = ::open(log.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(fifo, 0);
  ASSERT_EQ(::write(fifo, demoLog.data(), demoLog.size()), static_cast<ssize_t>(demoLog.size()));
  ASSERT_TRUE(pane->start());
  const auto showsProgress = [](const PaneRows& rows) {
    return glyphs(rows, 6, 10, 1) == "╔" && glyphs(rows, 2, 35, 11) == " Vantorel! ";
  };
  ASSERT_TRUE(showsProgress(waitForCells(*pane, showsProgress))) << pane->capture(false);
  ASSERT_GT(pane->pid(), 0);
  const int number = GetParam().number;
  ASSERT_EQ(::kill(pane->pid(), number), 0);
  ASSERT_TRUE(pane->waitDone());
  ::close(fifo);
  EXPECT_EQ(pane->status(), 128 + number);
  expectPaneGivenBack(*pane, {});
  EXPECT_EQ(pane->file(bulletinPath().c_str()), OLD_BULLETIN);
  EXPECT_EQ(leftBeside(*pane), std::set<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Signals, ListerSignalled,
                         ::testing::Values(vantorel::testing::Signal{SIGTERM},
                                           vantorel::testing::Signal{SIGHUP},
                                           vantorel::testing::Signal{SIGINT}),
                         vantorel::testing::SignalTestName());

}  // namespace
}  // namespace vantorel::e2e
