// The pane harness itself: whatever ran in a pane, nothing of it outlives
// the pane. A suite run must leave no process behind, not even one that
// ignores the hangup a closed terminal sends.
#include <gtest/gtest.h>
#include <signal.h>

#include <cerrno>

#include "e2e/tmux_pane.h"

namespace vantorel::e2e {
namespace {

// True while some process is still in the process group.
bool groupAlive(pid_t group) { return ::kill(-group, 0) == 0 || errno == EPERM; }

struct Left {
  const char* name;
  const char* program;  // what the pane runs
};

void PrintTo(const Left& left, std::ostream* out) { *out << left.program; }

class TmuxPaneEnd : public ::testing::TestWithParam<Left> {
 protected:
  void SetUp() override {
    if (!tmuxInstalled()) GTEST_SKIP() << "tmux is not installed";
  }
};

INSTANTIATE_TEST_SUITE_P(
    After, TmuxPaneEnd,
    ::testing::Values(Left{"AProgramThatEnded", "true"},
                      // The shell keeps ignoring the hangup after the program.
                      Left{"AProgramThatIgnoredTheHangup", "trap '' HUP; true"},
                      // Still running, deaf to the hangup, when the pane goes.
                      Left{"AProgramStillRunning", "trap '' HUP; sleep 3600"}),
    [](const ::testing::TestParamInfo<Left>& param) { return std::string(param.param.name); });

TEST_P(TmuxPaneEnd, NothingOfThePaneOutlivesIt) {
  pid_t group = 0;
  {
    TmuxPane pane("tmux-256color", GetParam().program);
    ASSERT_TRUE(pane.start());
    if (std::string(GetParam().program).find("sleep") == std::string::npos) {
      ASSERT_TRUE(pane.waitDone());
    }
    group = static_cast<pid_t>(std::atoi(pane.format("#{pane_pid}").c_str()));
    ASSERT_GT(group, 1);
    ASSERT_TRUE(groupAlive(group));
  }
  EXPECT_TRUE(waitFor([&] { return !groupAlive(group); }))
      << "processes of the pane's group " << group << " are still running";
  if (groupAlive(group)) ::kill(-group, SIGKILL);
}

}  // namespace
}  // namespace vantorel::e2e
