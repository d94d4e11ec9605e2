// Runs a real program as a child process, as cron or a BBS event would: its
// standard input from /dev/null, its standard output captured. The child
// starts with every signal at its default action and none blocked, whatever
// the test process has done with them, unless told to ignore some.
#pragma once

#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace vantorel::testing {

struct ChildOptions {
  std::string directory;  // the child's current directory ("" : the test's)
  // Environment variables set for the child, on top of the test's own
  // environment less every VANTOREL_DRIVE_ variable, VANTOREL_DOSBOX_CONF
  // and the variables given here.
  std::vector<std::pair<std::string, std::string>> environment;
  mode_t umask = 022;
  // When above 0: the largest file the child may write (RLIMIT_FSIZE).
  long fileSizeLimit = 0;
  // When the test runs as root: run the child as the unprivileged user
  // "nobody" (uid and gid 65534), for which permission bits count.
  bool asUnprivilegedUser = false;
  // Signals the child is started with ignored, as nohup or a shell's
  // background job would start it.
  std::vector<int> ignoredSignals;
  // A child still running after this many seconds is ended by SIGALRM, so
  // that a program that hangs fails its test instead of stopping the suite.
  unsigned timeLimitSeconds = 30;
};

struct ChildResult {
  int exitCode = -1;   // -1 when the child did not exit normally
  int signal = 0;      // the signal that ended it, if one did
  std::string output;  // everything written to standard output and error
};

// A child started and not yet waited for.
class RunningChild {
 public:
  RunningChild(const std::string& program, const std::vector<std::string>& arguments,
               const ChildOptions& options);
  RunningChild(const RunningChild&) = delete;
  RunningChild& operator=(const RunningChild&) = delete;
  // Kills a child not waited for and waits for it.
  ~RunningChild();

  pid_t pid() const { return pid_; }  // -1 when it could not be started
  // True while the child has not ended (it is reaped when it has).
  bool running();
  // Reads its output to the end and waits for it.
  ChildResult wait();

 private:
  pid_t pid_ = -1;
  int outputFd_ = -1;
  bool reaped_ = false;
  int status_ = 0;
};

ChildResult runChild(const std::string& program, const std::vector<std::string>& arguments,
                     const ChildOptions& options);

// Whether the unprivileged user of asUnprivilegedUser could run the program
// at that path (every directory above it must let that user through). Always
// true when the test does not run as root.
bool unprivilegedUserCanRun(const std::string& program);

}  // namespace vantorel::testing
