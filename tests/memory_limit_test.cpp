// vantorun and vantoset under every address-space limit (ulimit -v) from one
// too small for the dynamic loader to one large enough for the whole run, in
// steps of 16 KiB: each ends with its normal result, with "Memory allocation
// error" and exit code 3, or with the loader's own failure before main, and
// never by a signal (an abort from a std::bad_alloc that could not be
// thrown). Without a terminal (the child has no controlling terminal), and
// for the lister also on a pseudo-terminal, where curses starts.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "support/saved_record.h"
#include "support/expected_pages.h"
#include "support/temp_dir.h"

namespace vantorel {
namespace {

constexpr int EXEC_FAILED = 125;
constexpr rlim_t STEP = 16 * 1024;
constexpr rlim_t FIRST_LIMIT = 1024 * 1024;
constexpr rlim_t LAST_LIMIT = 64 * 1024 * 1024;

struct LimitedRun {
  int exitCode = -1;  // -1 when ended by a signal
  int signal = 0;
  std::string output;  // standard output and error
};

LimitedRun runOnTerminal(const testing::TempDir& tree, const std::string& program,
                         const std::vector<std::string>& arguments, rlim_t limit) {
  const std::string drive = "VANTOREL_DRIVE_C=" + tree.file("C");
  std::vector<char*> argv;
  std::string name = program;
  argv.push_back(name.data());
  std::vector<std::string> copies = arguments;
  for (std::string& argument : copies) argv.push_back(argument.data());
  argv.push_back(nullptr);
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
  if (pid == 0) {
    if (chdir(tree.path().c_str()) != 0 || putenv(const_cast<char*>(drive.c_str())) != 0 ||
        setenv("TERM", "xterm", 1) != 0) {
      _exit(126);
    }
    const rlimit limits{limit, limit};
    if (setrlimit(RLIMIT_AS, &limits) != 0) _exit(126);
    execv(program.c_str(), argv.data());
    _exit(EXEC_FAILED);
  }
  LimitedRun run;
  if (pid < 0) return run;
  // Everything the program writes, until the terminal's last user has gone.
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(master, buffer, sizeof buffer);
    if (got > 0) run.output.append(buffer, static_cast<std::size_t>(got));
    if (got == 0 || (got < 0 && errno != EINTR)) break;
  }
  ::close(master);
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return run;
  if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
  // The terminal turns each LF into CR LF.
  std::string lines;
  for (std::size_t i = 0; i < run.output.size(); ++i) {
    if (run.output[i] != '\r' || i + 1 >= run.output.size() || run.output[i + 1] != '\n') {
      lines.push_back(run.output[i]);
    }
  }
  run.output = lines;
  return run;
}

// Runs program in directory under an address-space limit, in a session of
// its own: without a controlling terminal, standard input from /dev/null; or
// with onTerminal on an 80 x 25 pseudo-terminal that is all three streams.
LimitedRun runUnderLimit(const testing::TempDir& tree, const std::string& program,
                         const std::vector<std::string>& arguments, rlim_t limit,
                         bool onTerminal = false) {
  if (onTerminal) return runOnTerminal(tree, program, arguments, limit);
  const std::string outputPath = tree.file("output");
  const std::string drive = "VANTOREL_DRIVE_C=" + tree.file("C");
  std::vector<char*> argv;
  std::string name = program;
  argv.push_back(name.data());
  std::vector<std::string> copies = arguments;
  for (std::string& argument : copies) argv.push_back(argument.data());
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    const int output = ::open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int input = ::open("/dev/null", O_RDONLY);
    if (output < 0 || input < 0 || dup2(input, STDIN_FILENO) < 0 ||
        dup2(output, STDOUT_FILENO) < 0 || dup2(output, STDERR_FILENO) < 0 || setsid() < 0 ||
        chdir(tree.path().c_str()) != 0 || putenv(const_cast<char*>(drive.c_str())) != 0) {
      _exit(126);
    }
    const rlimit limits{limit, limit};
    if (setrlimit(RLIMIT_AS, &limits) != 0) _exit(126);
    execv(program.c_str(), argv.data());
    _exit(EXEC_FAILED);
  }
  LimitedRun run;
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return run;
  if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
  run.output = tree.read("output");
  return run;
}

// The dynamic loader's own messages, with its exit code 127: a library it
// could not map, or no memory for its tables.
bool loaderFailed(const LimitedRun& run) {
  return run.exitCode == 127 && (run.output.find("error while loading shared libraries") !=
                                     std::string::npos ||
                                 run.output == "out of memory\n");
}

bool outOfMemory(const LimitedRun& run) {
  return run.exitCode == 3 && run.output.ends_with("\nMemory allocation error\n");
}

// Sweeps the limits up to the first normal result (isNormal). prepare runs
// before each run, checkAfterOutOfMemory after each that ran out of memory.
void sweep(const testing::TempDir& tree, const std::string& program,
           const std::vector<std::string>& arguments,
           const std::function<bool(const LimitedRun&)>& isNormal,
           const std::function<void()>& prepare = [] {},
           const std::function<void()>& checkAfterOutOfMemory = [] {}, bool onTerminal = false) {
  bool loaderSeen = false;
  bool outOfMemorySeen = false;
  bool succeeded = false;
  for (rlim_t limit = FIRST_LIMIT; limit <= LAST_LIMIT && !succeeded; limit += STEP) {
    SCOPED_TRACE("limit " + std::to_string(limit / 1024) + " KiB");
    prepare();
    const LimitedRun run = runUnderLimit(tree, program, arguments, limit, onTerminal);
    ASSERT_EQ(run.signal, 0) << run.output;
    if (run.exitCode == EXEC_FAILED && !loaderSeen) continue;  // too small for execve itself
    if (loaderFailed(run)) {
      ASSERT_FALSE(outOfMemorySeen) << "the loader failed above a limit main ran under";
      loaderSeen = true;
    } else if (outOfMemory(run)) {
      outOfMemorySeen = true;
      checkAfterOutOfMemory();
    } else {
      ASSERT_TRUE(isNormal(run)) << "exit " << run.exitCode << ": " << run.output;
      succeeded = true;
    }
  }
  EXPECT_TRUE(loaderSeen) << "no limit was too small for the loader";
  EXPECT_TRUE(outOfMemorySeen) << "no limit ran out of memory in main";
  EXPECT_TRUE(succeeded) << "no limit was large enough";
}

class MemoryLimit : public ::testing::Test {
 protected:
  void SetUp() override {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves more address space than any limit leaves";
#endif
  }
  testing::TempDir tree_;
};

TEST_F(MemoryLimit, ListerEndsWithItsResultOrItsMessageUnderEveryLimit) {
  const std::string bulletin = "C/WC30/DISP/HELLO9.BBS";
  const std::string old = "THE EARLIER BULLETIN\r\n";
  tree_.write("VANTOSET.001", testing::recordBytes(testing::savedRecord()));
  tree_.makeDir("C/WC30/DISP");
  tree_.write("C/WC30/ACTIVITY.001", testing::JOHN_SMITH_LOG);
  sweep(
      tree_, VANTORUN_PATH, {"001", "F"},
      [&](const LimitedRun& run) {
        return run.exitCode == 0 &&
               run.output == "Argc is 3\nArgv is 001\nvantorun: node 001: 3 lines read, 1 drop "
                             "listed, 1 page, " + tree_.file(bulletin) + "\n" &&
               tree_.read(bulletin) == testing::toDos(testing::JOHN_SMITH_PAGE);
      },
      [&] { tree_.write(bulletin, old); },
      [&] { EXPECT_EQ(tree_.read(bulletin), old); });
}

// On a terminal curses starts too, and would end the process itself with
// exit code 1 when an allocation of its own failed.
TEST_F(MemoryLimit, ListerOnATerminalEndsWithItsResultOrItsMessageUnderEveryLimit) {
  const std::string bulletin = "C/WC30/DISP/HELLO9.BBS";
  const std::string old = "THE EARLIER BULLETIN\r\n";
  tree_.write("VANTOSET.001", testing::recordBytes(testing::savedRecord()));
  tree_.makeDir("C/WC30/DISP");
  tree_.write("C/WC30/ACTIVITY.001", testing::JOHN_SMITH_LOG);
  sweep(
      tree_, VANTORUN_PATH, {"001", "F"},
      [&](const LimitedRun& run) {
        return run.exitCode == 0 && run.output.ends_with("Argc is 3\nArgv is 001\n") &&
               tree_.read(bulletin) == testing::toDos(testing::JOHN_SMITH_PAGE);
      },
      [&] { tree_.write(bulletin, old); }, [&] { EXPECT_EQ(tree_.read(bulletin), old); }, true);
}

TEST_F(MemoryLimit, EditorWithoutATerminalEndsWithItsResultOrItsMessageUnderEveryLimit) {
  sweep(tree_, VANTOSET_PATH, {}, [](const LimitedRun& run) {
    return run.exitCode == 1 && run.output == "vantoset needs a terminal of at least 80 x 25 to run in\n";
  });
}

}  // namespace
}  // namespace vantorel
