#include "lister/bulletin_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "common/signals.h"
#include "common/write_all.h"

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

}  // namespace

BulletinFile::~BulletinFile() { abandon(); }

bool BulletinFile::fail() {
  error_ = errno;
  abandon();
  return false;
}

BulletinOpen BulletinFile::open(const std::string& hostPath, bool append) {
  abandon();
  error_ = 0;
  targetPath_ = hostPath;

  struct stat old {};
  bool exists = lstat(hostPath.c_str(), &old) == 0;
  if (exists && S_ISLNK(old.st_mode)) {
    // Replace the file the link names, not the link.
    char* real = realpath(hostPath.c_str(), nullptr);
    if (real != nullptr) {
      targetPath_ = real;
      std::free(real);
      exists = stat(targetPath_.c_str(), &old) == 0;
    } else {
      exists = false;  // a dangling link: the new file takes the link's place
    }
  }
  if (!exists && errno != ENOENT) {
    error_ = errno;
    return BulletinOpen::CannotOpen;
  }
  if (exists && S_ISDIR(old.st_mode)) {
    error_ = EISDIR;
    return BulletinOpen::CannotOpen;
  }

  if (exists && !S_ISREG(old.st_mode)) {
    // A device or a pipe: there is nothing to put aside, so write to it.
    fd_ = ::open(targetPath_.c_str(), O_WRONLY | O_CLOEXEC | (append ? O_APPEND : 0));
    if (fd_ < 0) {
      error_ = errno;
      return BulletinOpen::CannotOpen;
    }
    writer_ = std::make_unique<DosTextWriter>(fd_);
    return BulletinOpen::Opened;
  }

  // A bulletin the run could not have opened for writing is refused as before,
  // even though the rename would get past it.
  if (exists && access(targetPath_.c_str(), W_OK) != 0) {
    error_ = errno;
    return BulletinOpen::CannotOpen;
  }
  FdGuard oldFile;
  if (exists && append) {
    oldFile.fd = ::open(targetPath_.c_str(), O_RDONLY | O_CLOEXEC);
    if (oldFile.fd < 0) {
      error_ = errno;
      return BulletinOpen::CannotOpen;
    }
  }

  std::string temp = directoryOf(targetPath_) + "/." + baseNameOf(targetPath_) + ".XXXXXX";
  {
    // No signal can come between the file's making and its cleanup.
    signals::HoldBack hold;
    fd_ = mkostemp(temp.data(), O_CLOEXEC);
    if (fd_ < 0) {
      error_ = errno;
      return BulletinOpen::CannotOpen;
    }
    tempPath_ = std::move(temp);
    tempCleanup_ = signals::addCleanup(removeTempFile, tempPath_.c_str());
  }

  // Only a privileged run may give the file to the old owner; otherwise the
  // group alone may carry over, or neither.
  if (exists && fchown(fd_, old.st_uid, old.st_gid) != 0 &&
      fchown(fd_, static_cast<uid_t>(-1), old.st_gid) != 0) {
    errno = 0;
  }
  const mode_t mode = exists ? (old.st_mode & 07777) : (0666 & ~currentUmask());
  if (fchmod(fd_, mode) != 0) {
    fail();
    return BulletinOpen::CannotOpen;
  }
  if (oldFile.fd >= 0 && !copyContent(oldFile.fd, fd_)) {
    fail();
    return BulletinOpen::CannotWrite;
  }
  writer_ = std::make_unique<DosTextWriter>(fd_);
  return BulletinOpen::Opened;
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
  if (tempPath_.empty()) {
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
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) return fail();
  if (rename(tempPath_.c_str(), targetPath_.c_str()) != 0) return fail();
  signals::removeCleanup(tempCleanup_);
  tempCleanup_ = 0;
  tempPath_.clear();
  // Make the rename itself last; a directory that cannot be synced (some file
  // systems refuse) does not undo a bulletin that is already in place.
  const int dirFd = ::open(directoryOf(targetPath_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    fsync(dirFd);
    ::close(dirFd);
  }
  return true;
}

void BulletinFile::closeFile() {
  writer_.reset();
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

void BulletinFile::abandon() {
  const int saved = errno;
  closeFile();
  if (!tempPath_.empty()) {
    unlink(tempPath_.c_str());
    signals::removeCleanup(tempCleanup_);
    tempCleanup_ = 0;
    tempPath_.clear();
  }
  errno = saved;
}

}  // namespace vantorel
