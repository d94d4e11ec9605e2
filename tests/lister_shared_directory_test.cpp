// The bulletin file in a directory that other users may write into, as a
// BBS's display directory often is. Tests that need other users run their
// parts in forked children that switch to unused uids; they are skipped
// unless the suite runs as root. Their directories are made under /tmp,
// which every user can reach.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "lister/bulletin_file.h"
#include "support/child_process.h"
#include "support/expected_pages.h"
#include "support/saved_record.h"
#include "support/temp_dir.h"

namespace vantorel {
namespace {

constexpr uid_t RUNNER = 65534;  // nobody
constexpr uid_t OTHER = 65533;   // no such user: a local user of the BBS machine
constexpr unsigned CHILD_TIME_LIMIT = 20;  // seconds; a run that hangs ends by SIGALRM

#define SKIP_UNLESS_ROOT() \
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as other users"

// A directory under /tmp with the given mode and owner, removed at the end.
class SharedDir {
 public:
  explicit SharedDir(mode_t mode, uid_t owner = geteuid(), gid_t group = getegid()) {
    std::string pattern = "/tmp/vantorel-shared-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp: " << std::strerror(errno);
    path_ = pattern;
    if (chown(path_.c_str(), owner, group) != 0 || chmod(path_.c_str(), mode) != 0) {
      ADD_FAILURE() << "cannot set up " << path_;
    }
  }
  ~SharedDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  SharedDir(const SharedDir&) = delete;
  SharedDir& operator=(const SharedDir&) = delete;

  std::string file(const std::string& name) const { return path_ + "/" + name; }
  void write(const std::string& name, const std::string& bytes, mode_t mode, uid_t owner,
             gid_t group) const {
    std::ofstream(file(name), std::ios::binary) << bytes;
    if (chown(file(name).c_str(), owner, group) != 0 || chmod(file(name).c_str(), mode) != 0) {
      ADD_FAILURE() << "cannot set up " << name;
    }
  }
  std::string read(const std::string& name) const {
    std::ifstream in(file(name), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }
  bool exists(const std::string& name) const {
    struct stat info {};
    return lstat(file(name).c_str(), &info) == 0;
  }
  struct stat statOf(const std::string& name) const {
    struct stat info {};
    if (lstat(file(name).c_str(), &info) != 0) ADD_FAILURE() << "no " << name;
    return info;
  }

 private:
  std::string path_;
};

// Runs body in a child as uid/gid (with the given supplementary groups; the
// test's own identity when uid is -1) and returns its exit code, or 100 +
// the signal that ended it.
template <class Body>
int inChild(uid_t uid, gid_t gid, std::vector<gid_t> groups, Body body) {
  const pid_t pid = fork();
  if (pid == 0) {
    alarm(CHILD_TIME_LIMIT);
    if (uid != static_cast<uid_t>(-1) &&
        (setgroups(groups.size(), groups.data()) != 0 || setresgid(gid, gid, gid) != 0 ||
         setresuid(uid, uid, uid) != 0)) {
      _exit(99);
    }
    umask(022);
    _exit(body());
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

template <class Body>
int inChild(Body body) {
  return inChild(static_cast<uid_t>(-1), 0, {}, body);
}

// One run on the bulletin: 0 when it opened and committed NEW, else the
// errno its open or commit failed with (1 for an errno of 0).
int runOnce(const std::string& path, bool append = false) {
  BulletinFile file;
  if (file.open(path, append) != BulletinOpen::Opened) return file.errorNumber() ? file.errorNumber() : 1;
  file.writer().write("NEW\n");
  if (!file.commit()) return file.errorNumber() ? file.errorNumber() : 1;
  return 0;
}

// --- the lock ------------------------------------------------------------------

// flock works on a read-only descriptor, so whoever may open the lock file may
// hold up every run: only those who may write the bulletin can read it.
TEST(SharedDirectory, LockFileIsReadableOnlyByWritersOfTheBulletin) {
  struct Case {
    const char* what;
    mode_t bulletinMode;  // 0: no bulletin yet
    mode_t lockMode;
  } const cases[] = {
      {"new bulletin", 0, 0600},
      {"bulletin 0644", 0644, 0600},
      {"bulletin 0664, its group may write it", 0664, 0640},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SharedDir dir(0755);
    if (c.bulletinMode != 0) dir.write("HELLO9.BBS", "OLD\r\n", c.bulletinMode, geteuid(), getegid());
    EXPECT_EQ(inChild([&] {
                umask(0);
                return runOnce(dir.file("HELLO9.BBS"));
              }),
              0);
    const struct stat lock = dir.statOf(".HELLO9.BBS.lock");
    EXPECT_EQ(lock.st_mode & 07777, c.lockMode);
    EXPECT_EQ(lock.st_uid, geteuid());
  }
}

// A lock file left by an earlier version, readable by all, is the runner's
// own: it is given the lock's mode.
TEST(SharedDirectory, RunnersOwnOpenLockFileIsClosedToOthers) {
  SharedDir dir(0755);
  dir.write("HELLO9.BBS", "OLD\r\n", 0644, geteuid(), getegid());
  dir.write(".HELLO9.BBS.lock", "", 0666, geteuid(), getegid());
  EXPECT_EQ(runOnce(dir.file("HELLO9.BBS")), 0);
  EXPECT_EQ(dir.statOf(".HELLO9.BBS.lock").st_mode & 07777, 0600u);
  EXPECT_EQ(dir.read("HELLO9.BBS"), "NEW\r\n");
}

TEST(SharedDirectory, OtherUsersCannotOpenTheLockFile) {
  SKIP_UNLESS_ROOT();
  SharedDir dir(0755);
  dir.write("HELLO9.BBS", "OLD\r\n", 0644, 0, 0);
  ASSERT_EQ(inChild([&] { return runOnce(dir.file("HELLO9.BBS")); }), 0);
  const int opened = inChild(RUNNER, RUNNER, {}, [&] {
    const int fd = open(dir.file(".HELLO9.BBS.lock").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno == EACCES ? 0 : 2;
    return flock(fd, LOCK_EX | LOCK_NB) == 0 ? 1 : 3;
  });
  EXPECT_EQ(opened, 0) << "another user could open (1: and flock) the lock file";
}

// A root run (cron's) makes the lock file the bulletin's owner's, so that the
// owner's own runs can take it, and theirs are not told to remove it.
TEST(SharedDirectory, LockMadeByRootBelongsToTheBulletinsOwner) {
  SKIP_UNLESS_ROOT();
  SharedDir dir(0755, RUNNER, RUNNER);
  dir.write("HELLO9.BBS", "OLD\r\n", 0644, RUNNER, RUNNER);
  ASSERT_EQ(inChild([&] { return runOnce(dir.file("HELLO9.BBS"), true); }), 0);
  const struct stat made = dir.statOf(".HELLO9.BBS.lock");
  EXPECT_EQ(made.st_uid, RUNNER);
  EXPECT_EQ(made.st_mode & 07777, 0600u);
  EXPECT_EQ(inChild(RUNNER, RUNNER, {}, [&] { return runOnce(dir.file("HELLO9.BBS"), true); }), 0);
  EXPECT_EQ(dir.statOf(".HELLO9.BBS.lock").st_ino, made.st_ino);
  EXPECT_EQ(dir.read("HELLO9.BBS"), "OLD\r\nNEW\r\nNEW\r\n");
}

// A lock file that another user planted before the first run (readable by
// that user alone, or by nobody) is removed where the runner may remove it
// and the run goes on; where it may not (a sticky directory of another
// owner), the run is refused and names the lock file.
TEST(SharedDirectory, LockFilePlantedByAnotherUserIsReplacedOrRefused) {
  SKIP_UNLESS_ROOT();
  struct Case {
    const char* what;
    mode_t dirMode;
    uid_t dirOwner;
    mode_t plantedMode;
    bool runs;
  } const cases[] = {
      {"0777 directory, lock 0600", 0777, 0, 0600, true},
      {"0777 directory, lock 0000", 0777, 0, 0000, true},
      {"sticky directory of the runner, lock 0600", 01777, RUNNER, 0600, true},
      {"sticky directory of root, lock 0600", 01777, 0, 0600, false},
      {"sticky directory of root, lock 0000", 01777, 0, 0000, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SharedDir dir(c.dirMode, c.dirOwner, 0);
    dir.write("HELLO9.BBS", "OLD\r\n", 0644, RUNNER, RUNNER);
    dir.write(".HELLO9.BBS.lock", "", c.plantedMode, OTHER, OTHER);
    const int result = inChild(RUNNER, RUNNER, {}, [&] {
      BulletinFile file;
      if (file.open(dir.file("HELLO9.BBS"), false) != BulletinOpen::Opened) {
        return file.failedLockFile() == dir.file(".HELLO9.BBS.lock") ? 10 : 11;
      }
      file.writer().write("NEW\n");
      return file.commit() ? 0 : 12;
    });
    if (c.runs) {
      EXPECT_EQ(result, 0);
      EXPECT_EQ(dir.read("HELLO9.BBS"), "NEW\r\n");
      EXPECT_EQ(dir.statOf(".HELLO9.BBS.lock").st_uid, RUNNER);
    } else {
      EXPECT_EQ(result, 10) << "refused, naming the lock file";
      EXPECT_EQ(dir.read("HELLO9.BBS"), "OLD\r\n");
    }
  }
}

// A run waits for the lock VANTOREL_LOCK_WAIT seconds at most, then ends
// naming the lock file, with the old bulletin kept.
TEST(SharedDirectory, WaitForTheLockEnds) {
  testing::TempDir dir;
  dir.write("HELLO9.BBS", "OLD\r\n");
  for (const char* wait : {"0", "1"}) {
    SCOPED_TRACE(std::string("VANTOREL_LOCK_WAIT=") + wait);
    const int result = inChild([&] {
      setenv("VANTOREL_LOCK_WAIT", wait, 1);
      BulletinFile holder;
      if (holder.open(dir.file("HELLO9.BBS"), false) != BulletinOpen::Opened) return 1;
      BulletinFile waiter;
      if (waiter.open(dir.file("HELLO9.BBS"), true) == BulletinOpen::Opened) return 2;
      if (waiter.errorNumber() != EWOULDBLOCK) return 3;
      if (waiter.failedLockFile() != dir.file(".HELLO9.BBS.lock")) return 4;
      // The holder's run is not disturbed, and a later run takes the lock.
      holder.writer().write("FIRST\n");
      if (!holder.commit()) return 5;
      return runOnce(dir.file("HELLO9.BBS"), true) == 0 ? 0 : 6;
    });
    EXPECT_EQ(result, 0) << (result == 100 + SIGALRM ? "the wait did not end" : "");
    EXPECT_EQ(dir.read("HELLO9.BBS"), "FIRST\r\nNEW\r\n");
    dir.write("HELLO9.BBS", "OLD\r\n");
  }
}

// So does vantorun itself: exit code 1, the old bulletin kept.
TEST(SharedDirectory, RunThatCannotHaveTheLockEndsWithExitCodeOne) {
  testing::TempDir tree;
  tree.write("VANTOSET.001", testing::recordBytes(testing::savedRecord()));
  tree.write("C/WC30/ACTIVITY.001", testing::JOHN_SMITH_LOG);
  tree.write("C/WC30/DISP/HELLO9.BBS", "OLD\r\n");
  BulletinFile holder;
  ASSERT_EQ(holder.open(tree.file("C/WC30/DISP/HELLO9.BBS"), false), BulletinOpen::Opened);
  testing::ChildOptions options;
  options.directory = tree.path();
  options.environment = {{"VANTOREL_DRIVE_C", tree.file("C")}, {"VANTOREL_LOCK_WAIT", "0"}};
  const testing::ChildResult result = testing::runChild(VANTORUN_PATH, {"001", "F"}, options);
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_NE(result.output.find("Unable to open " + tree.file("C/WC30/DISP/.HELLO9.BBS.lock")),
            std::string::npos)
      << result.output;
  holder.abandon();
  EXPECT_EQ(tree.read("C/WC30/DISP/HELLO9.BBS"), "OLD\r\n");
}

// --- owner, group and mode ---------------------------------------------------------

// The BBS may read the bulletin through its group: a new file that cannot
// have the old one's group (the runner is not a member) would lock it out, so
// the run is refused and the old bulletin stays.
TEST(SharedDirectory, BulletinKeepsItsGroupOrIsNotReplaced) {
  SKIP_UNLESS_ROOT();
  struct Case {
    const char* what;
    std::vector<gid_t> runnerGroups;
    int result;
  } const cases[] = {
      {"runner in the bulletin's group", {OTHER}, 0},
      {"runner not in the bulletin's group", {}, EPERM},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SharedDir dir(0755, RUNNER, RUNNER);
    dir.write("HELLO9.BBS", "OLD\r\n", 0640, RUNNER, OTHER);
    EXPECT_EQ(inChild(RUNNER, RUNNER, c.runnerGroups, [&] { return runOnce(dir.file("HELLO9.BBS")); }),
              c.result);
    const struct stat after = dir.statOf("HELLO9.BBS");
    EXPECT_EQ(after.st_uid, RUNNER);
    EXPECT_EQ(after.st_gid, OTHER);
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    EXPECT_EQ(dir.read("HELLO9.BBS"), c.result == 0 ? "NEW\r\n" : "OLD\r\n");
  }
}

// In a sticky directory only the bulletin's owner (or the directory's, or
// root) may rename over it: the run is refused at open, before any work.
TEST(SharedDirectory, BulletinOfAnotherUserInAStickyDirectoryIsRefusedAtOpen) {
  SKIP_UNLESS_ROOT();
  SharedDir dir(01777, 0, 0);
  dir.write("HELLO9.BBS", "OLD\r\n", 0666, OTHER, OTHER);
  const int result = inChild(RUNNER, RUNNER, {}, [&] {
    BulletinFile file;
    return file.open(dir.file("HELLO9.BBS"), false) == BulletinOpen::Opened ? 0 : file.errorNumber();
  });
  EXPECT_EQ(result, EPERM);
  EXPECT_EQ(dir.read("HELLO9.BBS"), "OLD\r\n");
}

// --- symbolic links -----------------------------------------------------------------

// A root run follows a link only where the kernel would (in a sticky
// world-writable directory, a link of the runner or of the directory's
// owner), and into another directory only along a link of the runner, of
// the directory's owner or of root.
TEST(SharedDirectory, LinksOfOtherUsersAreNotFollowedOutOfTheDirectory) {
  SKIP_UNLESS_ROOT();
  struct Case {
    const char* what;
    mode_t dirMode;
    uid_t linkOwner;
    bool toOtherDirectory;
    bool followed;
  } const cases[] = {
      {"sticky, another user's link out", 01777, RUNNER, true, false},
      {"sticky, another user's link beside", 01777, RUNNER, false, false},
      {"sticky, the directory owner's link out", 01777, 0, true, true},
      {"0777, another user's link out", 0777, RUNNER, true, false},
      {"0777, another user's link beside", 0777, RUNNER, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SharedDir display(c.dirMode, 0, 0);
    SharedDir etc(0755, 0, 0);
    etc.write("victim.conf", "SECRET\n", 0644, 0, 0);
    display.write("REAL.BBS", "OLD\r\n", 0644, 0, 0);
    const std::string target = c.toOtherDirectory ? etc.file("victim.conf") : "REAL.BBS";
    ASSERT_EQ(inChild(c.linkOwner, c.linkOwner, {}, [&] {
                return symlink(target.c_str(), display.file("HELLO9.BBS").c_str()) == 0 ? 0 : 1;
              }),
              0);
    const int result = inChild([&] { return runOnce(display.file("HELLO9.BBS")); });
    EXPECT_EQ(display.statOf("HELLO9.BBS").st_mode & S_IFMT, static_cast<mode_t>(S_IFLNK));
    if (c.followed) {
      EXPECT_EQ(result, 0);
      EXPECT_EQ(c.toOtherDirectory ? etc.read("victim.conf") : display.read("REAL.BBS"), "NEW\r\n");
    } else {
      EXPECT_EQ(result, EACCES);
      EXPECT_EQ(etc.read("victim.conf"), "SECRET\n");
      EXPECT_EQ(display.read("REAL.BBS"), "OLD\r\n");
      EXPECT_FALSE(etc.exists(".victim.conf.lock"));
      EXPECT_FALSE(display.exists(".REAL.BBS.lock"));
    }
  }
}

// --- temp names ---------------------------------------------------------------------

// The name the finished new file is linked in under cannot be worked out
// beforehand: links planted under names made from the run's process id (as
// another user could) do not stop it.
TEST(SharedDirectory, PlantedTempNamesDoNotStopTheRun) {
  testing::TempDir dir;
  dir.write("HELLO9.BBS", "OLD\r\n");
  const int result = inChild([&] {
    constexpr std::string_view letters =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    for (unsigned attempt = 0; attempt <= 101; ++attempt) {
      std::uint64_t seed = (static_cast<std::uint64_t>(getpid()) << 16) ^ attempt;
      std::string name = ".HELLO9.BBS.new-";
      for (int i = 0; i < 6; ++i, seed /= letters.size()) name.push_back(letters[seed % letters.size()]);
      if (symlink("/nonexistent", dir.file(name).c_str()) != 0) return 90;
    }
    return runOnce(dir.file("HELLO9.BBS"));
  });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(dir.read("HELLO9.BBS"), "NEW\r\n");
}

}  // namespace
}  // namespace vantorel
