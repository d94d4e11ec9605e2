#include "common/process/standard_streams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <initializer_list>

namespace vantorel {
namespace {

bool isDevNull(int fd) {
  struct stat descriptor {}, devNull {};
  return fstat(fd, &descriptor) == 0 && stat("/dev/null", &devNull) == 0 &&
         descriptor.st_rdev == devNull.st_rdev && S_ISCHR(descriptor.st_mode);
}

// In a child: closes the given standard descriptors, keeps a pipe's write end
// on the others, opens the missing ones, then a file. The child's exit code
// tells what it found (0 all as expected).
int runWithClosed(std::initializer_list<int> closed) {
  const pid_t pid = fork();
  if (pid == 0) {
    int keep[2];
    if (pipe(keep) != 0) _exit(10);
    for (int fd = 0; fd <= 2; ++fd) dup2(keep[1], fd);
    close(keep[0]);
    close(keep[1]);
    for (int fd : closed) close(fd);
    if (!openMissingStandardStreams()) _exit(11);
    for (int fd = 0; fd <= 2; ++fd) {
      bool wasClosed = false;
      for (int c : closed) wasClosed = wasClosed || c == fd;
      if (fcntl(fd, F_GETFD) == -1) _exit(12);
      if (isDevNull(fd) != wasClosed) _exit(13);
    }
    const int file = open("/dev/zero", O_RDONLY);
    _exit(file > 2 ? 0 : 14);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(StandardStreams, ClosedOnesGetDevNullSoThatNoFileTakesTheirNumber) {
  EXPECT_EQ(runWithClosed({}), 0);
  EXPECT_EQ(runWithClosed({2}), 0);
  EXPECT_EQ(runWithClosed({1}), 0);
  EXPECT_EQ(runWithClosed({0, 2}), 0);
  EXPECT_EQ(runWithClosed({0, 1, 2}), 0);
}

}  // namespace
}  // namespace vantorel
