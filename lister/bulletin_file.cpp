#include "lister/bulletin_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>

#include "common/process/signals.h"
#include "common/files/file.h"

namespace vantorel {
namespace {

// Registered while the temporary file has a name, so that a terminating
// signal unlinks it.
void removeTempFile(const void* path) { unlink(static_cast<const char*>(path)); }

// Appends the whole content of one open file to another.
bool copyContent(int from, int to) {
  char block[64 * 1024];
  for (;;) {
    const ssize_t got = ::read(from, block, sizeof block);
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (got == 0) return true;
    if (const int error = writeAll(to, block, static_cast<std::size_t>(got)); error != 0) {
      errno = error;
      return false;
    }
  }
}

mode_t currentUmask() {
  const mode_t mask = umask(0);
  umask(mask);
  return mask;
}

// --- where the bulletin is ---------------------------------------------------

bool sameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether a symbolic link owned by linkOwner in a directory may be followed.
// In a sticky world-writable directory only a link of the runner or of the
// directory's owner is followed, as the kernel's fs.protected_symlinks
// allows. A link elsewhere that leads into another directory, where the
// replace creates its files, must be one of the runner, of the directory's
// owner or of root: a link made there by another user who may write the
// directory is not followed out of it.
bool mayFollow(uid_t linkOwner, const struct stat& directory, bool leavesDirectory) {
  const uid_t self = geteuid();
  if (linkOwner == self || linkOwner == directory.st_uid) return true;
  const bool shared = (directory.st_mode & S_ISVTX) != 0 && (directory.st_mode & S_IWOTH) != 0;
  return !shared && (!leavesDirectory || linkOwner == 0);
}

// Resolves the symbolic links of a path as open() would, also when the last
// link points to a file that does not exist yet. False, with errno set, when
// the path cannot name a file or leads through a link that may not be
// followed (EACCES).
bool followLinks(const std::string& path, std::string& target) {
  constexpr int MOST_LINKS = 40;  // Linux's limit (ELOOP beyond it)
  target = path;
  for (int hops = 0; hops < MOST_LINKS; ++hops) {
    struct stat info {};
    if (lstat(target.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return true;
    std::string next(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : PATH_MAX) + 1, '\0');
    const ssize_t length = readlink(target.c_str(), next.data(), next.size());
    if (length < 0) return false;
    next.resize(static_cast<std::size_t>(length));
    next = next.empty() || next[0] == '/' ? next : directoryOf(target) + "/" + next;
    struct stat here {};
    struct stat there {};
    if (stat(directoryOf(target).c_str(), &here) != 0) return false;
    const bool leaves = stat(directoryOf(next).c_str(), &there) != 0 || !sameFile(here, there);
    if (!mayFollow(info.st_uid, here, leaves)) {
      errno = EACCES;
      return false;
    }
    target = next;
  }
  errno = ELOOP;
  return false;
}

// --- the temp files beside the bulletin ---------------------------------------
// Each run writes its new bulletin to a temporary file in the bulletin's
// directory: an O_TMPFILE file where supported (freed by the kernel however
// the process ends, and linked as ".NAME.new-xxxxxx" only just before the
// rename), otherwise ".NAME.new-xxxxxx" from the start. Either is created
// only under the bulletin's lock, which is held until the rename, so such a
// file found while holding the lock is a leftover of a dead run. (The "new-"
// keeps the pattern from matching sysop files such as ".NAME.backup".)

constexpr std::string_view TEMP_MARK = ".new-";
constexpr std::string_view TEMP_LETTERS =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::size_t TEMP_SUFFIX = 6;  // the x's of ".NAME.new-xxxxxx"

// ".NAME.new-", the start of every temp file's name.
std::string tempStart(const std::string& base) { return "." + base + std::string(TEMP_MARK); }

bool isTempName(std::string_view entry, const std::string& base) {
  const std::string start = tempStart(base);
  return entry.size() == start.size() + TEMP_SUFFIX && entry.substr(0, start.size()) == start &&
         entry.substr(start.size()).find_first_not_of(TEMP_LETTERS) == std::string_view::npos;
}

// Unlinks temporary files left beside the bulletin by dead runs.
void clearLeftTempFiles(const std::string& directory, const std::string& base) {
  DIR* listing = opendir(directory.c_str());
  if (listing == nullptr) return;
  while (const dirent* entry = readdir(listing)) {
    if (!isTempName(entry->d_name, base)) continue;
    struct stat info {};
    if (fstatat(dirfd(listing), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(info.st_mode)) {
      unlinkat(dirfd(listing), entry->d_name, 0);
    }
  }
  closedir(listing);
}

// A temporary name for the finished O_TMPFILE file, used between linkat()
// and the rename over the bulletin; its letters come from getrandom(2), so
// that no other user can plant the name beforehand. False, with errno set,
// when no random bytes can be had.
bool tempNameFor(const std::string& target, std::string& name) {
  unsigned char random[TEMP_SUFFIX];
  ssize_t got = 0;
  while ((got = getrandom(random, sizeof random, 0)) < 0 && errno == EINTR) {
  }
  if (got != static_cast<ssize_t>(sizeof random)) {
    if (got >= 0) errno = EAGAIN;
    return false;
  }
  name = directoryOf(target) + "/" + tempStart(baseNameOf(target));
  for (const unsigned char byte : random) name.push_back(TEMP_LETTERS[byte % TEMP_LETTERS.size()]);
  return true;
}

// --- serialising runs on one bulletin --------------------------------------------
// Runs on the same bulletin serialise on an flock(2) of ".NAME.lock" in the
// same directory, a file that is never removed: a lock on the bulletin itself
// would be lost when the rename replaces its inode. The lock is held from
// open() to the rename (or abandon()), so an appending run always starts from
// the previous run's committed file.
//
// flock works on any descriptor, a read-only one too, so whoever can open the
// lock file can hold up every run: the file is readable by its owner alone,
// or also by the bulletin's group when that group may write the bulletin, and
// a root run gives it to the bulletin's owner. A lock file that does not look
// so (readable by others, a link, owned by another user than the runner, the
// bulletin's owner or root) is not taken: the runner's own is given the right
// mode, another one is removed and made anew, or, where the runner may not
// remove it, the run is refused. A good lock file that the runner cannot open
// (another writer's) refuses the run too, and is left to the runs it serves.

constexpr unsigned DEFAULT_LOCK_WAIT_SECONDS = 60;
constexpr unsigned long MOST_LOCK_WAIT_SECONDS = 24UL * 60 * 60;
constexpr int LOCK_ATTEMPTS = 8;  // lock files removed under the run before it gives up
constexpr long WAKE_INTERVAL_NS = 100'000'000;  // re-checks the deadline after it passed

std::string lockNameFor(const std::string& target) { return "." + baseNameOf(target) + ".lock"; }

std::string lockPathFor(const std::string& target) {
  return directoryOf(target) + "/" + lockNameFor(target);
}

// VANTOREL_LOCK_WAIT, a whole number of seconds; unset or not a number: 60.
unsigned lockWaitSeconds() {
  const char* text = std::getenv("VANTOREL_LOCK_WAIT");
  if (text == nullptr || *text < '0' || *text > '9') return DEFAULT_LOCK_WAIT_SECONDS;
  char* end = nullptr;
  errno = 0;
  const unsigned long seconds = std::strtoul(text, &end, 10);
  if (errno != 0 || *end != '\0') return DEFAULT_LOCK_WAIT_SECONDS;
  // At most a day, which fits an unsigned.
  return static_cast<unsigned>(seconds < MOST_LOCK_WAIT_SECONDS ? seconds : MOST_LOCK_WAIT_SECONDS);
}

// The lock file's mode for a bulletin (nullptr: one that does not exist yet).
mode_t lockModeFor(const struct stat* bulletin) {
  return bulletin != nullptr && (bulletin->st_mode & S_IWGRP) != 0 ? 0640 : 0600;
}

bool trustedLock(const struct stat& lock, const struct stat* bulletin) {
  if (!S_ISREG(lock.st_mode) || lock.st_nlink != 1 || (lock.st_mode & S_IRWXO) != 0) return false;
  const bool ownerTrusted = lock.st_uid == geteuid() || lock.st_uid == 0 ||
                            (bulletin != nullptr && lock.st_uid == bulletin->st_uid);
  const bool groupTrusted = (lock.st_mode & S_IRWXG) == 0 ||
                            (bulletin != nullptr && (bulletin->st_mode & S_IWGRP) != 0 &&
                             lock.st_gid == bulletin->st_gid);
  return ownerTrusted && groupTrusted;
}

// Gives a lock file the runner made or owns the lock's mode, and the
// bulletin's owner (where the runner may chown, as root may) and group (where
// the runner belongs to it), so that the runs of whoever may write the
// bulletin can open it.
// Gives fd the owner and group, or failing that (no privilege to chown to
// another user) the group alone. Whether either took is for the caller to
// check with fstat.
void tryOwnerAndGroup(int fd, uid_t owner, gid_t group) {
  if (fchown(fd, owner, group) == 0) return;
  if (fchown(fd, static_cast<uid_t>(-1), group) == 0) return;
}

bool setLockMode(int fd, const struct stat* bulletin) {
  mode_t mode = 0600;
  if (bulletin != nullptr) {
    tryOwnerAndGroup(fd, bulletin->st_uid, bulletin->st_gid);
    struct stat info {};
    if (fstat(fd, &info) != 0) return false;
    if (info.st_gid == bulletin->st_gid) mode = lockModeFor(bulletin);
  }
  return fchmod(fd, mode) == 0;
}

void wakeUp(int) {}

// Takes an flock(LOCK_EX) of fd, waiting at most the given seconds: 0 when it
// is held, else the error (EWOULDBLOCK when the wait ran out). The wait is a
// blocking flock, interrupted by a timer's real-time signal, so a waiting run
// is queued in the kernel like any other.
int waitForLock(int fd, unsigned seconds) {
  if (flock(fd, LOCK_EX | LOCK_NB) == 0) return 0;
  if (errno != EWOULDBLOCK && errno != EINTR) return errno;
  if (seconds == 0) return EWOULDBLOCK;

  const int wake = SIGRTMIN;
  struct sigaction wakeAction {};
  wakeAction.sa_handler = wakeUp;  // no SA_RESTART: flock returns EINTR
  sigemptyset(&wakeAction.sa_mask);
  struct sigaction previous {};
  if (sigaction(wake, &wakeAction, &previous) != 0) return errno;
  sigset_t wakeSet;
  sigemptyset(&wakeSet);
  sigaddset(&wakeSet, wake);
  sigset_t mask;
  pthread_sigmask(SIG_UNBLOCK, &wakeSet, &mask);

  int result = 0;
  sigevent event {};
  event.sigev_notify = SIGEV_SIGNAL;
  event.sigev_signo = wake;
  timer_t timer {};
  if (timer_create(CLOCK_MONOTONIC, &event, &timer) != 0) {
    result = errno;
  } else {
    itimerspec when {};
    when.it_value.tv_sec = static_cast<time_t>(seconds);
    // Repeats after the deadline, in case its signal came just before flock.
    when.it_interval.tv_nsec = WAKE_INTERVAL_NS;
    timespec deadline {};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += static_cast<time_t>(seconds);
    if (timer_settime(timer, 0, &when, nullptr) != 0) result = errno;
    while (result == 0 && flock(fd, LOCK_EX) != 0) {
      if (errno != EINTR) {
        result = errno;
        break;
      }
      timespec now {};
      clock_gettime(CLOCK_MONOTONIC, &now);
      if (now.tv_sec > deadline.tv_sec ||
          (now.tv_sec == deadline.tv_sec && now.tv_nsec >= deadline.tv_nsec)) {
        result = EWOULDBLOCK;
      }
    }
    // Deleted while the signal is unblocked, so none is left pending for
    // the handler restored below.
    timer_delete(timer);
  }
  pthread_sigmask(SIG_SETMASK, &mask, nullptr);
  sigaction(wake, &previous, nullptr);
  return result;
}

// Opens the lock file of the bulletin (bulletin: its stat, nullptr when it
// does not exist) and waits for its flock. Returns the descriptor, or -1 with
// errno set: EWOULDBLOCK when the wait ran out, EACCES when the lock file is
// not one the runner may take and cannot be removed.
int takeLock(const std::string& target, const struct stat* bulletin) {
  UniqueFd directory(::open(directoryOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (directory.get() < 0) return -1;
  const std::string name = lockNameFor(target);
  const unsigned seconds = lockWaitSeconds();
  for (int attempt = 0; attempt < LOCK_ATTEMPTS; ++attempt) {
    constexpr int FLAGS = O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;  // a FIFO does not block
    bool made = true;
    UniqueFd lock(openat(directory.get(), name.c_str(), FLAGS | O_CREAT | O_EXCL, 0600));
    if (!lock && errno == EEXIST) {
      made = false;
      lock.reset(openat(directory.get(), name.c_str(), FLAGS));
    }
    struct stat info {};
    if (lock.get() >= 0 && fstat(lock.get(), &info) != 0) return -1;
    if (lock.get() < 0) {
      if (errno == ENOENT) continue;  // removed meanwhile
      // A file the runner may not open, or a symbolic link (ELOOP). A lock
      // file of another run of the bulletin is left alone.
      if (errno != EACCES && errno != EPERM && errno != ELOOP) return -1;
      if (fstatat(directory.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) continue;
        return -1;
      }
      if ((!trustedLock(info, bulletin) || info.st_uid == geteuid()) &&
          unlinkat(directory.get(), name.c_str(), 0) == 0) {
        continue;
      }
      errno = EACCES;
      return -1;
    }
    // The runner's own lock file follows the bulletin's group and mode.
    if (made || (S_ISREG(info.st_mode) && info.st_nlink == 1 && info.st_uid == geteuid())) {
      if (!setLockMode(lock.get(), bulletin)) return -1;
    } else if (!trustedLock(info, bulletin)) {
      if (unlinkat(directory.get(), name.c_str(), 0) == 0) continue;
      errno = EACCES;
      return -1;
    }
    if (const int error = waitForLock(lock.get(), seconds); error != 0) {
      errno = error;
      return -1;
    }
    // The name may have been given to a new file while this run waited.
    struct stat named {};
    if (fstatat(directory.get(), name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        sameFile(named, info)) {
      return lock.release();
    }
  }
  errno = EACCES;
  return -1;
}

}  // namespace

BulletinFile::~BulletinFile() { abandon(); }

bool BulletinFile::fail() {
  error_ = errno;
  abandon();
  return false;
}

BulletinOpen BulletinFile::cannotOpen() {
  error_ = errno;
  abandon();
  return BulletinOpen::CannotOpen;
}

BulletinOpen BulletinFile::open(const std::string& hostPath, bool append, NewFile newFile) {
  abandon();
  error_ = 0;
  lockFailed_.clear();
  if (!followLinks(hostPath, targetPath_)) return cannotOpen();

  struct stat old {};
  bool exists = stat(targetPath_.c_str(), &old) == 0;
  if (!exists && errno != ENOENT) return cannotOpen();
  if (exists && S_ISDIR(old.st_mode)) {
    errno = EISDIR;
    return cannotOpen();
  }

  if (exists && !S_ISREG(old.st_mode)) {
    // A device or a FIFO cannot be replaced, so it is written in place. A
    // FIFO with no reader is refused (O_NONBLOCK open fails with ENXIO)
    // rather than blocked on.
    fd_ = ::open(targetPath_.c_str(),
                 O_WRONLY | O_CLOEXEC | O_NONBLOCK | (append ? O_APPEND : 0));
    if (fd_ < 0) return cannotOpen();
    const int flags = fcntl(fd_, F_GETFL);
    if (flags < 0 || fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK) != 0) return cannotOpen();
    writer_ = std::make_unique<DosTextWriter>(fd_);
    return BulletinOpen::Opened;
  }

  // The lock is held: the bulletin is as the previous run committed it.
  lockFd_ = takeLock(targetPath_, exists ? &old : nullptr);
  if (lockFd_ < 0) {
    // A missing directory is the bulletin's fault, not the lock's.
    if (errno != ENOENT && errno != ENOTDIR) lockFailed_ = lockPathFor(targetPath_);
    return cannotOpen();
  }
  const std::string directory = directoryOf(targetPath_);
  clearLeftTempFiles(directory, baseNameOf(targetPath_));
  exists = stat(targetPath_.c_str(), &old) == 0;
  if (!exists && errno != ENOENT) return cannotOpen();
  if (exists && !S_ISREG(old.st_mode)) {
    errno = S_ISDIR(old.st_mode) ? EISDIR : EINVAL;
    return cannotOpen();
  }

  // In a sticky directory only the bulletin's owner, the directory's owner
  // or root may rename over the bulletin: refused now, not after the log.
  struct stat directoryInfo {};
  if (stat(directory.c_str(), &directoryInfo) != 0) return cannotOpen();
  const uid_t self = geteuid();
  if (exists && (directoryInfo.st_mode & S_ISVTX) != 0 && self != 0 && old.st_uid != self &&
      directoryInfo.st_uid != self) {
    errno = EPERM;
    return cannotOpen();
  }

  // A bulletin the process cannot open for writing is refused, even though
  // the rename would replace it anyway.
  if (exists && access(targetPath_.c_str(), W_OK) != 0) return cannotOpen();
  UniqueFd oldFile;
  if (exists && append) {
    oldFile.reset(::open(targetPath_.c_str(), O_RDONLY | O_CLOEXEC));
    if (!oldFile) return cannotOpen();
  }

  // O_TMPFILE where supported; it is linked in through its /proc/self/fd
  // name.
  fd_ = newFile == NewFile::UnnamedWherePossible && access("/proc/self/fd", X_OK) == 0
            ? ::open(directory.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600)
            : -1;
  if (fd_ < 0) {
    std::string temp = directory + "/" + tempStart(baseNameOf(targetPath_)) + "XXXXXX";
    // Signals blocked, so that none arrives between creating the file and
    // registering its cleanup.
    signals::HoldBack hold;
    fd_ = mkostemp(temp.data(), O_CLOEXEC);
    if (fd_ < 0) return cannotOpen();
    nameTempFile(std::move(temp));
  }

  // The new file must carry the old one's owner, group and mode, or the BBS
  // (which may read it through its group) could no longer read the bulletin:
  // only a privileged process may chown to another owner, and only a member
  // may give the file a group. A bulletin that cannot be so replaced is
  // refused (EPERM) rather than written in place, which a crash would leave
  // cut short.
  if (exists) tryOwnerAndGroup(fd_, old.st_uid, old.st_gid);
  const mode_t mode = exists ? (old.st_mode & 07777) : (0666 & ~currentUmask());
  if (fchmod(fd_, mode) != 0) return cannotOpen();
  if (exists) {
    struct stat made {};
    if (fstat(fd_, &made) != 0) return cannotOpen();
    if (made.st_uid != old.st_uid || made.st_gid != old.st_gid || (made.st_mode & 07777) != mode) {
      errno = EPERM;
      return cannotOpen();
    }
  }
  if (oldFile.get() >= 0 && !copyContent(oldFile.get(), fd_)) {
    fail();
    return BulletinOpen::CannotWrite;
  }
  replacing_ = true;
  writer_ = std::make_unique<DosTextWriter>(fd_);
  return BulletinOpen::Opened;
}

void BulletinFile::startWriteback() {
  if (fd_ >= 0 && replacing_) sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE);
}

void BulletinFile::nameTempFile(std::string path) {
  tempPath_ = std::move(path);
  tempCleanup_ = signals::addCleanup(removeTempFile, tempPath_.c_str());
}

void BulletinFile::forgetTempFile() {
  signals::removeCleanup(tempCleanup_);
  tempCleanup_ = 0;
  tempPath_.clear();
}

bool BulletinFile::linkIn() {
  const std::string procName = "/proc/self/fd/" + std::to_string(fd_);
  for (unsigned attempt = 0;; ++attempt) {
    std::string name;
    if (!tempNameFor(targetPath_, name)) return false;
    // Linked and registered with signals blocked, so a signal unlinks it.
    signals::HoldBack hold;
    nameTempFile(std::move(name));
    if (linkat(AT_FDCWD, procName.c_str(), AT_FDCWD, tempPath_.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      return true;
    }
    const int error = errno;
    forgetTempFile();
    errno = error;
    if (error != EEXIST || attempt > 100) return false;
  }
}

bool BulletinFile::commit() {
  if (fd_ < 0 || !writer_) {
    error_ = EBADF;
    return false;
  }
  if (!writer_->flush()) {
    errno = writer_->errorNumber();
    return fail();
  }
  writer_.reset();
  if (!replacing_) {
    // Written in place to a device or FIFO: nothing to fsync or rename.
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) {
      error_ = errno;
      return false;
    }
    return true;
  }
  if (fsync(fd_) != 0) return fail();
  if (tempPath_.empty() && !linkIn()) return fail();
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) return fail();
  if (rename(tempPath_.c_str(), targetPath_.c_str()) != 0) return fail();
  forgetTempFile();
  // fsync the directory to make the rename durable; a directory that cannot
  // be synced (some file systems refuse) does not undo the rename.
  syncDirectory(directoryOf(targetPath_));
  closeFile();
  return true;
}

void BulletinFile::closeFile() {
  writer_.reset();
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (lockFd_ >= 0) {
    ::close(lockFd_);  // releases the flock for the next run
    lockFd_ = -1;
  }
  replacing_ = false;
}

void BulletinFile::abandon() {
  const int saved = errno;
  // Unlink the temporary file before releasing the lock, so that no later
  // run finds it.
  writer_.reset();
  if (!tempPath_.empty()) {
    unlink(tempPath_.c_str());
    forgetTempFile();
  }
  closeFile();
  errno = saved;
}

}  // namespace vantorel
