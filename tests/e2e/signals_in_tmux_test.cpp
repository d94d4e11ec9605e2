// Every signal that ends a program, sent to one that holds the terminal in
// full-screen mode and a bulletin not yet in place: the pane, its modes and
// the terminal's settings are as before the program ran, the old bulletin is
// as it was, and nothing is left beside it.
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
  std::filesystem::create_directory(pane.dir() / "disp");
  {
    std::ofstream old(pane.dir() / "disp/HELLO9.BBS", std::ios::binary);
    old << kOldBulletin;
  }
  ASSERT_TRUE(pane.start());
  ASSERT_EQ(pane.logLines(1).size(), 1u) << "the program did not get ready";
  ASSERT_TRUE(waitFor([&] { return pane.format("#{alternate_on}") == "1"; }));
  ASSERT_GT(pane.pid(), 0);

  ASSERT_EQ(::kill(pane.pid(), number), 0);
  ASSERT_TRUE(pane.waitDone());
  EXPECT_EQ(pane.status(), 128 + number);
  waitFor([&] { return pane.capture(true) == pane.before(); });
  EXPECT_EQ(pane.capture(true), pane.before());
  EXPECT_EQ(pane.modes(), pane.modesBefore());
  EXPECT_EQ(pane.file("stty.after"), pane.file("stty.before"));

  EXPECT_EQ(pane.file("disp/HELLO9.BBS"), kOldBulletin);
  std::set<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(pane.dir() / "disp"))
    left.insert(entry.path().filename().string());
  EXPECT_EQ(left, std::set<std::string>{"HELLO9.BBS"});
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
