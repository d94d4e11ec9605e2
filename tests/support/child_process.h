// Runs a real program as a child process, as cron or a BBS event would: its
// standard input from /dev/null, its standard output captured.
#pragma once

#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace vantorel::testing {

struct ChildOptions {
  std::string directory;  // the child's current directory ("" : the test's)
  // Environment variables set for the child, on top of the test's own
  // environment less every VANTOREL_DRIVE_ variable.
  std::vector<std::pair<std::string, std::string>> environment;
  mode_t umask = 022;
  // When above 0: the largest file the child may write (RLIMIT_FSIZE), so a
  // write past it fails as on a full disk.
  long fileSizeLimit = 0;
  // When the test runs as root: run the child as the unprivileged user
  // "nobody" (uid and gid 65534), for which permission bits count.
  bool asUnprivilegedUser = false;
  // A child still running after this many seconds is ended by SIGALRM, so
  // that a program that hangs fails its test instead of stopping the suite.
  unsigned timeLimitSeconds = 30;
};

struct ChildResult {
  int exitCode = -1;   // -1 when the child did not exit normally
  int signal = 0;      // the signal that ended it, if one did
  std::string output;  // everything written to standard output and error
};

ChildResult runChild(const std::string& program, const std::vector<std::string>& arguments,
                     const ChildOptions& options);

// A child started and not yet waited for, so that several can run at once.
struct RunningChild {
  pid_t pid = -1;
  int output = -1;  // the read end of its standard output and error
};
RunningChild startChild(const std::string& program, const std::vector<std::string>& arguments,
                        const ChildOptions& options);
// Reads the child's output to its end and waits for it.
ChildResult finishChild(RunningChild& child);

// Whether the unprivileged user of asUnprivilegedUser could run the program
// at that path (every directory above it must let that user through). Always
// true when the test does not run as root.
bool unprivilegedUserCanRun(const std::string& program);

}  // namespace vantorel::testing
