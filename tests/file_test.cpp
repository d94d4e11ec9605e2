/*
 * Checks writing to descriptors, splitting paths and replacing files, against real pipes, devices
 * and directories. writeAll has to deliver every byte through short and interrupted writes and
 * otherwise return the error number. FileReplacement follows begin, writes to fd() and commit:
 * until the commit the old file stays readable, and a replacement destroyed without one leaves no
 * trace.
 */
#include "common/files/file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace vantorel {
namespace {

volatile sig_atomic_t gInterruptions = 0;
// A handler has to exist for a signal to interrupt a write: an ignored SIGALRM would not, and the
// default action would end the process.
extern "C" void countInterruption(int) { gInterruptions = gInterruptions + 1; }

TEST(WriteAll, ShortAndInterruptedWritesGoOnUntilEverythingIsWritten) {
  // 4 MiB is far more than a pipe holds, so the writer has to block again and again.
  std::string data(4 << 20, '\0');
  // The pattern repeats every 251 bytes, out of step with power-of-two block sizes, so a lost or
  // repeated block changes the data.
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
    // Fires after 200 microseconds and every 200 after that.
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
  // End of file comes only because the parent closed its own write end above; otherwise the last
  // read would wait forever.
  for (;;) {
    const ssize_t n = ::read(fds[0], block, sizeof block);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got.append(block, static_cast<std::size_t>(n));
  }
  ::close(fds[0]);
  int status = 0;
  // Waited for after the pipe is drained: a child blocked on a full pipe would never exit.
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
  // With SIGPIPE left at its default, the write would kill the test instead of returning EPIPE.
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &ignore, &previous);
  EXPECT_EQ(writeAll(fds[1], "x", 1), EPIPE);
  ::sigaction(SIGPIPE, &previous, nullptr);
  ::close(fds[1]);

  EXPECT_EQ(writeAll(-1, "x", 1), EBADF);
  EXPECT_EQ(writeAll(-1, "", 0), 0);  // nothing to write: no call at all
}

TEST(PathParts, DirectoryAndBaseName) {
  struct Case {
    std::string path, directory, base;
  };
  // No slash gives the current directory, a leading slash keeps the root, and a trailing one gives
  // an empty base name.
  for (const Case& c : {Case{"HELLO9.BBS", ".", "HELLO9.BBS"}, Case{"/HELLO9.BBS", "/", "HELLO9.BBS"},
                        Case{"a/b/c.png", "a/b", "c.png"}, Case{"/srv/bbs/", "/srv/bbs", ""}}) {
    EXPECT_EQ(directoryOf(c.path), c.directory) << c.path;
    EXPECT_EQ(baseNameOf(c.path), c.base) << c.path;
  }
}

// Names in dir other than the given ones: what a replacement left behind.
std::vector<std::string> namesIn(const testing::TempDir& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The first replacement is abandoned and the second committed; after each, pic.png has to be the
// only name in the directory.
TEST(FileReplacement, TheOldFileStaysUntilCommitAndANewOneTakesItsMode) {
  testing::TempDir dir;
  dir.write("pic.png", "old");
  ASSERT_EQ(::chmod(dir.file("pic.png").c_str(), 0640), 0);
  {
    FileReplacement replacement;
    ASSERT_EQ(replacement.begin(dir.file("pic.png")), 0);
    ASSERT_EQ(writeAll(replacement.fd(), "new", 3), 0);
    EXPECT_EQ(dir.read("pic.png"), "old");
    // Abandoned by its destructor: the new file goes, the old one stays.
  }
  EXPECT_EQ(dir.read("pic.png"), "old");
  EXPECT_EQ(namesIn(dir), std::vector<std::string>{"pic.png"});

  FileReplacement replacement;
  ASSERT_EQ(replacement.begin(dir.file("pic.png")), 0);
  ASSERT_EQ(writeAll(replacement.fd(), "new", 3), 0);
  ASSERT_EQ(replacement.commit(), 0);
  EXPECT_EQ(dir.read("pic.png"), "new");
  struct stat status {};
  ASSERT_EQ(::stat(dir.file("pic.png").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0640u);
  EXPECT_EQ(namesIn(dir), std::vector<std::string>{"pic.png"});
}

TEST(FileReplacement, ANewFileIsMadeWithTheUmaskAndAMissingDirectoryIsReported) {
  testing::TempDir dir;
  const mode_t mask = ::umask(027);
  FileReplacement replacement;
  // Kept in a variable so that the old umask is back before an assertion can leave the test.
  const int begun = replacement.begin(dir.file("new.png"));
  ::umask(mask);
  ASSERT_EQ(begun, 0);
  ASSERT_EQ(replacement.commit(), 0);
  struct stat status {};
  ASSERT_EQ(::stat(dir.file("new.png").c_str(), &status), 0);
  // 0666 without the bits of 027 is 0640.
  EXPECT_EQ(status.st_mode & 07777, 0640u);

  FileReplacement nowhere;
  EXPECT_EQ(nowhere.begin(dir.file("no/such/dir.png")), ENOENT);
}

}  // namespace
}  // namespace vantorel
