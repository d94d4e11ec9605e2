// A terminal that goes away under a program (an SSH connection dropped, a
// tmux pane killed) ends it as a hangup would, whether or not SIGHUP reaches
// it: started under nohup the program would otherwise read end-of-file for
// ever. The cleanups run (the new bulletin is removed, the old one is as it
// was) and the program ends as SIGHUP ends it.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <set>

#include "e2e/tmux_pane.h"

namespace vantorel::e2e {
namespace {

const std::string kProgram = std::string(VANTOREL_BINARY_DIR) + "/tests/terminal_and_bulletin";
const std::string kOldBulletin = "THE EARLIER BULLETIN\r\n";

// How the program is started. The pane's shell ignores SIGHUP, so that it
// lives on to note how the program ended; the kernel's SIGHUP goes to it
// alone, so none reaches the program, which either ignores SIGHUP (nohup)
// or has its handler in place.
struct Start {
  const char* name;
  const char* command;  // the shell's command; %s is the program's command line
};

class LostTerminal : public testing::TestWithParam<Start> {
 protected:
  void SetUp() override {
    if (!tmuxInstalled()) GTEST_SKIP() << "tmux is not installed";
  }
};

INSTANTIATE_TEST_SUITE_P(Started, LostTerminal,
                         testing::Values(Start{"WithNoHangupSignal", "(trap - HUP; exec %s)"},
                                         Start{"UnderNohup", "nohup %s"}),
                         [](const testing::TestParamInfo<Start>& param) {
                           return std::string(param.param.name);
                         });

TEST_P(LostTerminal, TheProgramEndsAsAHangupWouldWithItsCleanupsRun) {
  std::string command = GetParam().command;
  command.replace(command.find("%s"), 2, quoted(kProgram) + " disp/HELLO9.BBS log pid");
  TmuxPane pane("tmux-256color", "trap '' HUP; " + command);
  std::filesystem::create_directory(pane.dir() / "disp");
  {
    std::ofstream old(pane.dir() / "disp/HELLO9.BBS", std::ios::binary);
    old << kOldBulletin;
  }
  ASSERT_TRUE(pane.start());
  ASSERT_EQ(pane.logLines(1).size(), 1u) << "the program did not get ready";
  ASSERT_TRUE(waitFor([&] { return pane.format("#{alternate_on}") == "1"; }));

  pane.tmux("kill-session -t e2e");
  const bool ended = pane.waitDone();
  if (!ended) ::kill(pane.pid(), SIGKILL);
  ASSERT_TRUE(ended) << "the program did not end when its terminal went away";
  EXPECT_EQ(pane.status(), 128 + SIGHUP);
  EXPECT_EQ(pane.file("disp/HELLO9.BBS"), kOldBulletin);
  std::set<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(pane.dir() / "disp"))
    left.insert(entry.path().filename().string());
  EXPECT_EQ(left, std::set<std::string>{"HELLO9.BBS"});
}

}  // namespace
}  // namespace vantorel::e2e
