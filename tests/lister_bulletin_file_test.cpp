// The bulletin file on its own, in child processes that end as a killed run
// would.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <set>
#include <string>

#include "lister/bulletin_file.h"
#include "support/temp_dir.h"

namespace vantorel {
namespace {

using testing::TempDir;

std::set<std::string> entriesOf(const std::string& directory) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// Runs body in a child process and returns how it ended.
template <class Body>
int inChild(Body body) {
  const pid_t pid = fork();
  if (pid == 0) {
    body();
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}

// No handler runs for SIGKILL: what the killed run was writing must vanish
// with it, and the old bulletin stay. Where the new file has a name, the next
// run on the bulletin removes what the killed one left.
TEST(BulletinFile, KilledWriterLeavesNothingThatStays) {
  using NewFile = BulletinFile::NewFile;
  TempDir dir;
  dir.write("HELLO9.BBS", "OLD\r\n");
  const std::set<std::string> clean = {".HELLO9.BBS.lock", "HELLO9.BBS"};
  for (const NewFile newFile : {NewFile::UnnamedWherePossible, NewFile::Named}) {
    for (const bool append : {false, true}) {
      SCOPED_TRACE(std::string(newFile == NewFile::Named ? "named, " : "unnamed, ") +
                   (append ? "appending" : "replacing"));
      const int status = inChild([&] {
        BulletinFile file;
        if (file.open(dir.file("HELLO9.BBS"), append, newFile) != BulletinOpen::Opened) _exit(1);
        file.writer().write(std::string(200000, 'x'));
        file.writer().flush();
        raise(SIGKILL);
      });
      ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
      EXPECT_EQ(dir.read("HELLO9.BBS"), "OLD\r\n");
      if (newFile == NewFile::Named) {
        EXPECT_EQ(entriesOf(dir.path()).size(), clean.size() + 1) << "no named file left";
        BulletinFile next;
        ASSERT_EQ(next.open(dir.file("HELLO9.BBS"), true), BulletinOpen::Opened);
        next.abandon();
      }
      EXPECT_EQ(entriesOf(dir.path()), clean);
    }
  }
}

// A signal that ends a run whose new file has a name removes that file.
TEST(BulletinFile, SignalRemovesTheNamedNewFile) {
  TempDir dir;
  dir.write("HELLO9.BBS", "OLD\r\n");
  const int status = inChild([&] {
    BulletinFile file;
    if (file.open(dir.file("HELLO9.BBS"), false, BulletinFile::NewFile::Named) !=
        BulletinOpen::Opened) {
      _exit(1);
    }
    file.writer().write("NEW\n");
    file.writer().flush();
    raise(SIGTERM);
    _exit(2);
  });
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
  EXPECT_EQ(entriesOf(dir.path()), (std::set<std::string>{".HELLO9.BBS.lock", "HELLO9.BBS"}));
  EXPECT_EQ(dir.read("HELLO9.BBS"), "OLD\r\n");
}

TEST(BulletinFile, NamedNewFileTakesTheOldOnesPlace) {
  TempDir dir;
  dir.write("HELLO9.BBS", "OLD\r\n");
  BulletinFile file;
  ASSERT_EQ(file.open(dir.file("HELLO9.BBS"), true, BulletinFile::NewFile::Named),
            BulletinOpen::Opened);
  file.writer().write("NEW\n");
  ASSERT_TRUE(file.commit());
  EXPECT_EQ(dir.read("HELLO9.BBS"), "OLD\r\nNEW\r\n");
  EXPECT_EQ(entriesOf(dir.path()), (std::set<std::string>{".HELLO9.BBS.lock", "HELLO9.BBS"}));
}

// Once the commit returns nothing holds the lock the next run waits for or
// the run's output, which cron reads until every holder has closed it.
TEST(BulletinFile, CommitLeavesNeitherTheLockNorTheOutputHeld) {
  TempDir dir;
  const std::string old(16 << 20, 'x');  // takes a while to free
  for (const bool append : {false, true}) {
    SCOPED_TRACE(append ? "appending" : "replacing");
    dir.write("HELLO9.BBS", old);
    int output[2];
    ASSERT_EQ(pipe(output), 0);
    BulletinFile file;
    ASSERT_EQ(file.open(dir.file("HELLO9.BBS"), append), BulletinOpen::Opened);
    file.writer().write("NEW\n");
    ASSERT_TRUE(file.commit());
    close(output[1]);
    pollfd end{output[0], POLLIN, 0};
    EXPECT_EQ(poll(&end, 1, 0), 1);
    EXPECT_NE(end.revents & POLLHUP, 0) << "the output is still held open";
    close(output[0]);
    const int lock = open(dir.file(".HELLO9.BBS.lock").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(lock, 0);
    EXPECT_EQ(flock(lock, LOCK_EX | LOCK_NB), 0) << "the lock is still held";
    close(lock);
    EXPECT_EQ(dir.read("HELLO9.BBS"), (append ? old : "") + "NEW\r\n");
  }
}

// Whether this process still has open the file that was (device, inode) and
// has no name left.
bool stillOpenHere(dev_t device, ino_t inode) {
  for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) {
    struct stat info {};
    if (stat(fd.path().c_str(), &info) == 0 && info.st_dev == device && info.st_ino == inode &&
        info.st_nlink == 0) {
      return true;
    }
  }
  return false;
}

// Many runs go by in one process (the tests themselves run the lister so): a
// commit starts no process (as a subreaper the test process would see any
// child or orphaned grandchild), leaves the signal mask as it found it, and
// has closed the old bulletin by the time it returns.
TEST(BulletinFile, ReplacedBulletinIsClosedAtCommitAndNoProcessIsMade) {
  TempDir dir;
  const int status = inChild([&] {
    if (prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) _exit(13);
    sigset_t before;
    pthread_sigmask(SIG_SETMASK, nullptr, &before);
    for (const bool append : {false, true, false}) {
      dir.write("HELLO9.BBS", std::string(1 << 20, 'x'));
      struct stat old {};
      if (stat(dir.file("HELLO9.BBS").c_str(), &old) != 0) _exit(10);
      BulletinFile file;
      if (file.open(dir.file("HELLO9.BBS"), append) != BulletinOpen::Opened) _exit(11);
      file.writer().write("NEW\n");
      if (!file.commit()) _exit(12);
      if (waitpid(-1, nullptr, WNOHANG) != -1 || errno != ECHILD) _exit(1);
      sigset_t after;
      pthread_sigmask(SIG_SETMASK, nullptr, &after);
      for (int signal = 1; signal < NSIG; ++signal) {
        if (sigismember(&before, signal) != sigismember(&after, signal)) _exit(2);
      }
      if (stillOpenHere(old.st_dev, old.st_ino)) _exit(3);
    }
    _exit(0);
  });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_NE(WEXITSTATUS(status), 1) << "the commit made a process";
  EXPECT_NE(WEXITSTATUS(status), 2) << "the signal mask changed";
  EXPECT_NE(WEXITSTATUS(status), 3) << "the old bulletin is still open";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// Where a killed run could leave a named temp file (a file system without
// unnamed files, or the moment between linking the new file in and the
// rename), the next run on the bulletin clears it, and nothing else.
TEST(BulletinFile, NextRunClearsTempFilesOfRunsThatAreGone) {
  TempDir dir;
  dir.write("HELLO9.BBS", "OLD\r\n");
  const std::set<std::string> others = {
      "HELLO9.BBS",           ".HELLO9.BBS.lock",       ".HELLO9.BBS.new-Ab12C",
      ".HELLO9.BBS.new-Ab12Cde", ".HELLO9.BBS.new-Ab-2Cd", ".OTHER.BBS.new-Ab12Cd",
      "HELLO9.BBS.new-Ab12Cd", ".HELLO9.BBS.backup",     ".HELLO9.BBS.Ab12Cd"};
  for (const std::string& name : others) {
    if (name != "HELLO9.BBS") dir.write(name, "kept");
  }
  dir.write(".HELLO9.BBS.new-Ab12Cd", "left by a killed run");
  dir.write(".HELLO9.BBS.new-zzzzzz", "left by another");
  BulletinFile file;
  ASSERT_EQ(file.open(dir.file("HELLO9.BBS"), false), BulletinOpen::Opened);
  file.writer().write("NEW\n");
  ASSERT_TRUE(file.commit());
  EXPECT_EQ(entriesOf(dir.path()), others);
  EXPECT_EQ(dir.read("HELLO9.BBS"), "NEW\r\n");
}

// Whether process pid waits for a flock(2) lock: /proc/locks lists each
// waiter as "N: -> FLOCK ADVISORY WRITE <pid> ...".
bool blockedOnLock(pid_t pid) {
  std::ifstream locks("/proc/locks");
  std::string line;
  while (std::getline(locks, line)) {
    std::istringstream fields(line);
    std::string number, arrow, type, mode, access;
    pid_t owner = 0;
    if (fields >> number >> arrow >> type >> mode >> access >> owner && arrow == "->" &&
        type == "FLOCK" && owner == pid) {
      return true;
    }
  }
  return false;
}

// A second writer waits at open() until the first has committed, and then
// starts from what the first left.
TEST(BulletinFile, SecondWriterWaitsAndAppendsAfterTheFirst) {
  TempDir dir;
  dir.write("HELLO9.BBS", "OLD\r\n");
  int go[2];
  ASSERT_EQ(pipe(go), 0);
  // Forked before the first opens: a child would share its lock otherwise.
  const pid_t second = fork();
  if (second == 0) {
    close(go[1]);
    char byte;
    if (read(go[0], &byte, 1) != 1) _exit(2);  // the first one holds the bulletin now
    BulletinFile file;
    if (file.open(dir.file("HELLO9.BBS"), true) != BulletinOpen::Opened) _exit(1);
    file.writer().write("SECOND\n");
    _exit(file.commit() ? 0 : 1);
  }
  close(go[0]);
  BulletinFile first;
  ASSERT_EQ(first.open(dir.file("HELLO9.BBS"), true), BulletinOpen::Opened);
  ASSERT_EQ(write(go[1], "g", 1), 1);
  close(go[1]);
  // Goes on once the second one is blocked on the lock, or has ended (which
  // only a lock that does not hold allows; the content check then fails).
  int status = 0;
  pid_t ended = 0;
  while (!blockedOnLock(second) && (ended = waitpid(second, &status, WNOHANG)) == 0) {
    sched_yield();
  }
  first.writer().write("FIRST\n");
  ASSERT_TRUE(first.commit());
  if (ended == 0) waitpid(second, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(dir.read("HELLO9.BBS"), "OLD\r\nFIRST\r\nSECOND\r\n");
}

}  // namespace
}  // namespace vantorel
