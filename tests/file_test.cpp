#include "common/files/file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace vantorel {
namespace {

volatile sig_atomic_t gInterruptions = 0;
extern "C" void countInterruption(int) { gInterruptions = gInterruptions + 1; }

TEST(WriteAll, ShortAndInterruptedWritesGoOnUntilEverythingIsWritten) {
  std::string data(4 << 20, '\0');
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 131 % 251);
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const pid_t pid = ::fork();
  if (pid == 0) {
    // A timer without SA_RESTART interrupts the writes that wait for room in
    // the pipe: they end early or fail with EINTR.
    ::close(fds[0]);
    struct sigaction action {};
    action.sa_handler = countInterruption;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGALRM, &action, nullptr);
    const itimerval every{{0, 200}, {0, 200}};
    ::setitimer(ITIMER_REAL, &every, nullptr);
    const int error = writeAll(fds[1], data.data(), data.size());
    const itimerval off{};
    ::setitimer(ITIMER_REAL, &off, nullptr);
    ::_exit(error == 0 ? 0 : 1);
  }
  ::close(fds[1]);
  std::string got;
  char block[1024];
  for (;;) {
    const ssize_t n = ::read(fds[0], block, sizeof block);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got.append(block, static_cast<std::size_t>(n));
  }
  ::close(fds[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "writeAll reported a failure";
  EXPECT_EQ(got.size(), data.size());
  EXPECT_TRUE(got == data) << "the bytes arrived changed or out of order";
}

TEST(WriteAll, AFailureIsReportedByItsErrorNumber) {
  const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(full, 0);
  EXPECT_EQ(writeAll(full, "x", 1), ENOSPC);
  ::close(full);

  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ::close(fds[0]);
  struct sigaction ignore {}, previous {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &ignore, &previous);
  EXPECT_EQ(writeAll(fds[1], "x", 1), EPIPE);
  ::sigaction(SIGPIPE, &previous, nullptr);
  ::close(fds[1]);

  EXPECT_EQ(writeAll(-1, "x", 1), EBADF);
  EXPECT_EQ(writeAll(-1, "", 0), 0);  // nothing to write: no call at all
}

}  // namespace
}  // namespace vantorel
