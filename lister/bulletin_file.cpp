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
