#include "lister/bulletin_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/stat.h>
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

// Resolves the symbolic links of a path as open() would, also when the last
// link points to a file that does not exist yet. False, with errno set, when
// the path cannot name a file.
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
    target = next.empty() || next[0] == '/' ? next : directoryOf(target) + "/" + next;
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
// and the rename over the bulletin.
std::string tempNameFor(const std::string& target, unsigned attempt) {
  std::uint64_t seed = (static_cast<std::uint64_t>(getpid()) << 16) ^ attempt;
  std::string name = directoryOf(target) + "/" + tempStart(baseNameOf(target));
  for (std::size_t i = 0; i < TEMP_SUFFIX; ++i) {
    name.push_back(TEMP_LETTERS[seed % TEMP_LETTERS.size()]);
    seed /= TEMP_LETTERS.size();
  }
  return name;
}

// --- serialising runs on one bulletin --------------------------------------------
// Runs on the same bulletin serialise on an flock(2) of ".NAME.lock" in the
// same directory, a file that is never removed: a lock on the bulletin itself
// would be lost when the rename replaces its inode. The lock is held from
// open() to the rename (or abandon()), so an appending run always starts from
// the previous run's committed file.

std::string lockPathFor(const std::string& target) {
  return directoryOf(target) + "/." + baseNameOf(target) + ".lock";
}

// Opens the lock file and blocks in flock(). Returns the descriptor, or -1:
// with errno set when the lock file cannot be opened, with errno 0 when the
// file system does not support flock (the run then proceeds unlocked).
int takeLock(const std::string& target) {
  const std::string path = lockPathFor(target);
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
  // A lock file created by another user may be read-only; flock works on a
  // read-only descriptor.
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

  // A bulletin the process cannot open for writing is refused, even though
  // the rename would replace it anyway.
  if (exists && access(targetPath_.c_str(), W_OK) != 0) return cannotOpen();
  FdGuard oldFile;
  if (exists && append) {
    oldFile.fd = ::open(targetPath_.c_str(), O_RDONLY | O_CLOEXEC);
    if (oldFile.fd < 0) return cannotOpen();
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

  // Only a privileged process may chown to the old owner; otherwise try the
  // group alone, or keep neither.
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
    // Linked and registered with signals blocked, so a signal unlinks it.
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
  const int dirFd = ::open(directoryOf(targetPath_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    fsync(dirFd);
    ::close(dirFd);
  }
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
