#include "lister/bulletin_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "common/process/signals.h"
#include "common/files/file.h"

namespace vantorel {
namespace {

// Registered for as long as the new file has a name: a signal that ends the
// run removes it.
void removeTempFile(const void* path) { unlink(static_cast<const char*>(path)); }

// Copies the whole of an open file to the end of another.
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

struct FdGuard {
  int fd = -1;
  ~FdGuard() {
    if (fd >= 0) ::close(fd);
  }
};

mode_t currentUmask() {
  const mode_t mask = umask(0);
  umask(mask);
  return mask;
}

std::string directoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string baseNameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// --- where the bulletin is ---------------------------------------------------

// The file a path names, its symbolic links followed as opening it would
// follow them, even when the last one names a file that does not exist yet.
// False, with errno set, when the path cannot lead to a file.
bool followLinks(const std::string& path, std::string& target) {
  constexpr int MOST_LINKS = 40;  // as the kernel allows
  target = path;
  for (int hops = 0; hops < MOST_LINKS; ++hops) {
    struct stat info {};
    if (lstat(target.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return true;
    std::string next(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : PATH_MAX) + 1, '\0');
    const ssize_t length = readlink(target.c_str(), next.data(), next.size());
    if (length < 0) return false;
    next.resize(static_cast<std::size_t>(length));
    target = next.empty() || next[0] == '/' ? next : directoryOf(target) + "/" + next;
  }
  errno = ELOOP;
  return false;
}

// --- the temp files beside the bulletin ---------------------------------------
// Every run writes its new bulletin into a file of its own beside the old one:
// an unnamed one where the file system has them (it vanishes with the run,
// however the run ends, and gets the name ".NAME.new-xxxxxx" only for the
// moment before the rename), otherwise ".NAME.new-xxxxxx" from the start.
// Either is made only while the run holds the bulletin's lock, which it keeps
// until the rename, so a file of that form found by a run that holds the lock
// was left by a run that is gone. (The "new-" keeps the form apart from a
// sysop's own hidden files, such as a ".NAME.backup".)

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

// Removes the temp files that runs now gone left beside the bulletin.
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

// A name of the temp form for the moment between linking the finished file
// in and renaming it over the bulletin.
std::string tempNameFor(const std::string& target, unsigned attempt) {
  std::uint64_t seed = (static_cast<std::uint64_t>(getpid()) << 16) ^ attempt;
  std::string name = directoryOf(target) + "/" + tempStart(baseNameOf(target));
  for (std::size_t i = 0; i < TEMP_SUFFIX; ++i) {
    name.push_back(TEMP_LETTERS[seed % TEMP_LETTERS.size()]);
    seed /= TEMP_LETTERS.size();
  }
  return name;
}

// --- taking turns on one bulletin ---------------------------------------------
// Runs on the same bulletin take turns through a lock on ".NAME.lock" beside
// it, a file that stays: a lock on the bulletin itself would be lost with the
// rename that replaces it. The lock is held from the opening of the bulletin
// to its rename (or to the abandon), so an appending run always starts from
// what the run before it left.

std::string lockPathFor(const std::string& target) {
  return directoryOf(target) + "/." + baseNameOf(target) + ".lock";
}

// Opens the lock file and waits for the lock. Returns the open descriptor, or
// -1: with errno set when the lock file cannot be opened, with errno 0 when
// the file system has no locks (the run then goes on alone, as it would
// anyway).
int takeLock(const std::string& target) {
  const std::string path = lockPathFor(target);
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
  // A lock file another user made may be readable only; a lock works on it.
  if (fd < 0 && errno == EACCES) fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return -1;
  while (flock(fd, LOCK_EX) != 0) {
    if (errno == EINTR) continue;
    ::close(fd);
    errno = 0;
    return -1;
  }
  return fd;
}

// --- letting the old bulletin go -----------------------------------------------
// The rename takes the old bulletin's last name away, and the file system then
// frees its blocks, which for a bulletin of megabytes takes milliseconds (a
// disk that is told of every freed block takes longer). The run holds the old
// file open across the rename and the directory's sync, so that neither waits
// for that, and leaves the last close to a process of its own that nobody
// waits for. Until that close the file is an open file without a name, which
// the file system frees after a crash too; the new bulletin is in place and on
// the disk before any of it.
//
// That process is a grandchild of the run, made before the new bulletin's
// sync, while the run waits for the disk anyway. The child between them lets
// go of every other file of the run (its output, which cron reads to its end,
// and the lock, which the next run waits for) and makes the grandchild, which
// so holds the old bulletin alone, with the read end of a pipe of its own;
// the child then ends, so no process is left for the run to reap. The
// grandchild waits until the pipe's one writer, the run, closes it after the
// rename and after closing its own descriptor of the old file, and then ends,
// so that its close is always the last one: the one that frees the blocks.

// Closes every descriptor but two.
void closeAllBut(int one, int other) {
  const unsigned low = static_cast<unsigned>(one < other ? one : other);
  const unsigned high = static_cast<unsigned>(one < other ? other : one);
  if (low > 0) close_range(0, low - 1, 0);
  if (high > low + 1) close_range(low + 1, high - 1, 0);
  close_range(high + 1, ~0u, 0);
}

class OldFileRelease {
 public:
  OldFileRelease() = default;
  OldFileRelease(const OldFileRelease&) = delete;
  OldFileRelease& operator=(const OldFileRelease&) = delete;
  ~OldFileRelease() { finish(); }

  // Holds the bulletin at path open, when there is one, and makes the child
  // and the grandchild that will close it. Where no process can be made the
  // run closes the file itself, in finish().
  void start(const std::string& path) {
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) return;
    int done[2];
    if (pipe2(done, O_CLOEXEC) != 0) return;
    done_ = done[1];
    const int savedErrno = errno;
    sigset_t everything;
    sigfillset(&everything);
    sigset_t previous;
    // Held back in the run for the moment of the making, and so in the child
    // and the grandchild for all their lives.
    pthread_sigmask(SIG_SETMASK, &everything, &previous);
    child_ = makeChild(done[0]);
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    ::close(done[0]);
    errno = savedErrno;
  }

  // The run's own descriptors go, the grandchild's turn comes, and the child,
  // long gone by now, is reaped. From here on no process of the run's holds
  // any of its files but the old bulletin.
  void finish() {
    const int savedErrno = errno;
    if (fd_ >= 0) ::close(fd_);
    if (done_ >= 0) ::close(done_);
    fd_ = done_ = -1;
    if (child_ > 0) {
      while (waitpid(child_, nullptr, 0) < 0 && errno == EINTR) {
      }
    }
    child_ = -1;
    errno = savedErrno;
  }

 private:
  // The child: it lets go of every descriptor but the old bulletin and the
  // pipe's read end, makes the grandchild, and ends. Returns its process id,
  // or -1 where it cannot be made.
  pid_t makeChild(int waitFd) {
    const pid_t child = fork();
    if (child != 0) return child;
    closeAllBut(fd_, waitFd);
    if (fork() == 0) {
      char end;  // nothing is ever written
      while (::read(waitFd, &end, 1) < 0 && errno == EINTR) {
      }
      _exit(0);
    }
    ::close(fd_);
    ::close(waitFd);
    _exit(0);
  }

  int fd_ = -1;       // the old bulletin
  int done_ = -1;     // the write end of the grandchild's pipe
  pid_t child_ = -1;
};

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
  if (!followLinks(hostPath, targetPath_)) return cannotOpen();

  struct stat old {};
  bool exists = stat(targetPath_.c_str(), &old) == 0;
  if (!exists && errno != ENOENT) return cannotOpen();
  if (exists && S_ISDIR(old.st_mode)) {
    errno = EISDIR;
    return cannotOpen();
  }

  if (exists && !S_ISREG(old.st_mode)) {
    // A device or a pipe: there is nothing to put aside, so write to it. A
    // pipe that nobody reads is refused rather than waited on.
    fd_ = ::open(targetPath_.c_str(),
                 O_WRONLY | O_CLOEXEC | O_NONBLOCK | (append ? O_APPEND : 0));
    if (fd_ < 0) return cannotOpen();
    const int flags = fcntl(fd_, F_GETFL);
    if (flags < 0 || fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK) != 0) return cannotOpen();
    writer_ = std::make_unique<DosTextWriter>(fd_);
    return BulletinOpen::Opened;
  }

  // From here on this run alone works on the bulletin, and it looks at the
  // bulletin as the run before it left it.
  lockFd_ = takeLock(targetPath_);
  if (lockFd_ < 0 && errno != 0) return cannotOpen();
  const std::string directory = directoryOf(targetPath_);
  if (lockFd_ >= 0) clearLeftTempFiles(directory, baseNameOf(targetPath_));
  exists = stat(targetPath_.c_str(), &old) == 0;
  if (!exists && errno != ENOENT) return cannotOpen();
  if (exists && !S_ISREG(old.st_mode)) {
    errno = S_ISDIR(old.st_mode) ? EISDIR : EINVAL;
    return cannotOpen();
  }

  // A bulletin the run could not open for writing is refused, even though
  // the rename would get past it.
  if (exists && access(targetPath_.c_str(), W_OK) != 0) return cannotOpen();
  FdGuard oldFile;
  if (exists && append) {
    oldFile.fd = ::open(targetPath_.c_str(), O_RDONLY | O_CLOEXEC);
    if (oldFile.fd < 0) return cannotOpen();
  }

  // An unnamed file where the file system has them; it can be linked in by
  // its /proc name only.
  fd_ = newFile == NewFile::UnnamedWherePossible && access("/proc/self/fd", X_OK) == 0
            ? ::open(directory.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600)
            : -1;
  if (fd_ < 0) {
    std::string temp = directory + "/" + tempStart(baseNameOf(targetPath_)) + "XXXXXX";
    // No signal can come between the file's making and its cleanup.
    signals::HoldBack hold;
    fd_ = mkostemp(temp.data(), O_CLOEXEC);
    if (fd_ < 0) return cannotOpen();
    nameTempFile(std::move(temp));
  }

  // Only a privileged run may give the file to the old owner; otherwise the
  // group alone may carry over, or neither.
  if (exists && fchown(fd_, old.st_uid, old.st_gid) != 0 &&
      fchown(fd_, static_cast<uid_t>(-1), old.st_gid) != 0) {
    errno = 0;
  }
  const mode_t mode = exists ? (old.st_mode & 07777) : (0666 & ~currentUmask());
  if (fchmod(fd_, mode) != 0) return cannotOpen();
  if (oldFile.fd >= 0 && !copyContent(oldFile.fd, fd_)) {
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
    // Named and linked in as one step to a signal, which then removes it.
    signals::HoldBack hold;
    nameTempFile(tempNameFor(targetPath_, attempt));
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
    // Written straight to a device or pipe: nothing to sync or rename.
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) {
      error_ = errno;
      return false;
    }
    return true;
  }
  // Made ready while the disk is busy with the new bulletin.
  OldFileRelease oldFile;
  oldFile.start(targetPath_);
  if (fsync(fd_) != 0) return fail();
  if (tempPath_.empty() && !linkIn()) return fail();
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) return fail();
  if (rename(tempPath_.c_str(), targetPath_.c_str()) != 0) return fail();
  forgetTempFile();
  // Make the rename itself last; a directory that cannot be synced (some file
  // systems refuse) does not undo a bulletin that is already in place.
  const int dirFd = ::open(directoryOf(targetPath_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    fsync(dirFd);
    ::close(dirFd);
  }
  closeFile();
  oldFile.finish();
  return true;
}

void BulletinFile::closeFile() {
  writer_.reset();
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (lockFd_ >= 0) {
    ::close(lockFd_);  // the next run's turn
    lockFd_ = -1;
  }
  replacing_ = false;
}

void BulletinFile::abandon() {
  const int saved = errno;
  // The temp file goes before the lock does, so that no later run finds it.
  writer_.reset();
  if (!tempPath_.empty()) {
    unlink(tempPath_.c_str());
    forgetTempFile();
  }
  closeFile();
  errno = saved;
}

}  // namespace vantorel
