// Every signal that ends a program, sent to one that holds the terminal in
// full-screen mode and a bulletin not yet in place: the pane, its modes and
// the terminal's settings are as before the program ran, the old bulletin is
// as it was, and nothing is left beside it. A terminal that goes away under
// the program (an SSH connection dropped, a tmux pane killed) ends it as a
// hangup would, whether or not SIGHUP reaches it: started under nohup it
// would otherwise read end-of-file for ever.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <set>

#include "e2e/tmux_pane.h"
#include "support/signal_name.h"

namespace vantorel::e2e {
namespace {

using vantorel::testing::Signal;

const std::string kProgram = std::string(VANTOREL_BINARY_DIR) + "/tests/terminal_and_bulletin";
const std::string kOldBulletin = "THE EARLIER BULLETIN\r\n";

// Puts an earlier bulletin in place and starts the program in the pane; back
// once the program holds both the terminal and its new bulletin.
void startOverAnEarlierBulletin(TmuxPane& pane) {
  std::filesystem::create_directory(pane.dir() / "disp");
  {
    std::ofstream old(pane.dir() / "disp/HELLO9.BBS", std::ios::binary);
    old << kOldBulletin;
  }
  ASSERT_TRUE(pane.start());
  ASSERT_EQ(pane.logLines(1).size(), 1u) << "the program did not get ready";
  ASSERT_TRUE(waitFor([&] { return pane.format("#{alternate_on}") == "1"; }));
  ASSERT_GT(pane.pid(), 0);
}

// The earlier bulletin is as it was, with nothing beside it.
void expectOnlyTheEarlierBulletin(const TmuxPane& pane) {
  EXPECT_EQ(pane.file("disp/HELLO9.BBS"), kOldBulletin);
  std::set<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(pane.dir() / "disp"))
    left.insert(entry.path().filename().string());
  left.erase(".HELLO9.BBS.lock");  // the lock file stays beside the bulletin
  EXPECT_EQ(left, std::set<std::string>{"HELLO9.BBS"});
}

class SignalsInTmux : public ::testing::TestWithParam<Signal> {
 protected:
  void SetUp() override {
    if (!tmuxInstalled()) GTEST_SKIP() << "tmux is not installed";
  }
};

INSTANTIATE_TEST_SUITE_P(Each, SignalsInTmux,
                         ::testing::ValuesIn(vantorel::testing::terminatingSignalCases()),
                         vantorel::testing::SignalTestName());

TEST_P(SignalsInTmux, TheTerminalIsGivenBackAndTheNewBulletinRemoved) {
  const int number = GetParam().number;
  // No core files from the signals that make them.
  TmuxPane pane("tmux-256color", "ulimit -c 0; " + quoted(kProgram) + " disp/HELLO9.BBS log pid");
  ASSERT_NO_FATAL_FAILURE(startOverAnEarlierBulletin(pane));

  ASSERT_EQ(::kill(pane.pid(), number), 0);
  ASSERT_TRUE(pane.waitDone());
  EXPECT_EQ(pane.status(), 128 + number);
  waitFor([&] { return pane.capture(true) == pane.before(); });
  EXPECT_EQ(pane.capture(true), pane.before());
  EXPECT_EQ(pane.modes(), pane.modesBefore());
  EXPECT_EQ(pane.file("stty.after"), pane.file("stty.before"));
  expectOnlyTheEarlierBulletin(pane);
}

// How the program is started. The pane's shell ignores SIGHUP, so that it
// lives on to note how the program ended; the kernel's SIGHUP goes to it
// alone, so none reaches the program, which either ignores SIGHUP (nohup)
// or has its handler in place.
struct Start {
  const char* name;
  const char* command;  // the shell's command; %s is the program's command line
};

void PrintTo(const Start& start, std::ostream* out) { *out << start.command; }

class LostTerminal : public ::testing::TestWithParam<Start> {
 protected:
  void SetUp() override {
    if (!tmuxInstalled()) GTEST_SKIP() << "tmux is not installed";
  }
};

INSTANTIATE_TEST_SUITE_P(Started, LostTerminal,
                         ::testing::Values(Start{"WithNoHangupSignal", "(trap - HUP; exec %s)"},
                                           Start{"UnderNohup", "nohup %s"}),
                         [](const ::testing::TestParamInfo<Start>& param) {
                           return std::string(param.param.name);
                         });

TEST_P(LostTerminal, TheProgramEndsAsAHangupWouldWithItsCleanupsRun) {
  std::string command = GetParam().command;
  command.replace(command.find("%s"), 2, quoted(kProgram) + " disp/HELLO9.BBS log pid");
  TmuxPane pane("tmux-256color", "trap '' HUP; " + command);
  ASSERT_NO_FATAL_FAILURE(startOverAnEarlierBulletin(pane));

  pane.tmux("kill-session -t e2e");
  const bool ended = pane.waitDone();
  if (!ended) ::kill(pane.pid(), SIGKILL);
  ASSERT_TRUE(ended) << "the program did not end when its terminal went away";
  EXPECT_EQ(pane.status(), 128 + SIGHUP);
  expectOnlyTheEarlierBulletin(pane);
}

TEST(SignalsInTmuxNormalEnd, TheSameProgramPutsItsBulletinInPlaceWhenAskedTo) {
  if (!tmuxInstalled()) GTEST_SKIP() << "tmux is not installed";
  TmuxPane pane("tmux-256color", quoted(kProgram) + " disp/HELLO9.BBS log pid");
  std::filesystem::create_directory(pane.dir() / "disp");
  ASSERT_TRUE(pane.start());
  ASSERT_EQ(pane.logLines(1).size(), 1u);
  ASSERT_TRUE(waitFor([&] { return pane.format("#{alternate_on}") == "1"; }));
  pane.sendKeys("q");
  ASSERT_TRUE(pane.waitDone());
  EXPECT_EQ(pane.status(), 0);
  EXPECT_EQ(pane.file("disp/HELLO9.BBS"), "A NEW BULLETIN, NOT YET IN PLACE\r\n");
  EXPECT_EQ(pane.modes(), pane.modesBefore());
}

}  // namespace
}  // namespace vantorel::e2e
