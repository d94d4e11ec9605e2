#include "common/files/file.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>
#include <utility>

namespace vantorel {
namespace {

// Whether a writer of the FIFO sends something, or closes it, within the
// time. (A FIFO that no writer has opened yet shows neither.)
bool writerCameWithin(int fd, int milliseconds) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point end = Clock::now() + std::chrono::milliseconds(milliseconds);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
    pollfd watch{fd, POLLIN, 0};
    const int ready = poll(&watch, 1, left.count() > 0 ? static_cast<int>(left.count()) : 0);
    if (ready > 0) return true;
    if (ready == 0 || errno != EINTR) return false;
  }
}

// With O_NONBLOCK the open itself never waits on a FIFO. What it opened is
// checked before anything is read from it, and only then is O_NONBLOCK
// cleared.
int openWithoutWaiting(const std::string& path, int flags, bool fifoTaken) {
  const int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) return -1;
  struct stat info {};
  int error = 0;
  if (fstat(fd, &info) != 0) {
    error = errno;
  } else if (!S_ISREG(info.st_mode) && !(fifoTaken && S_ISFIFO(info.st_mode))) {
    error = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
  } else if (S_ISFIFO(info.st_mode) && !writerCameWithin(fd, FIFO_WRITER_WAIT_MS)) {
    error = ETIMEDOUT;
  } else {
    // Reads wait for a writer's text as they would on any FIFO.
    const int status = fcntl(fd, F_GETFL);
    if (status < 0 || fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) error = errno;
  }
  if (error != 0) {
    ::close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

}  // namespace

int openInputFile(const std::string& path) {
  return openWithoutWaiting(path, O_RDONLY, true);
}

int openRegularFile(const std::string& path, int flags) {
  return openWithoutWaiting(path, flags, false);
}

void UniqueFd::reset(int fd) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
}

int UniqueFd::close() {
  if (fd_ < 0) return 0;
  const int result = ::close(release());
  return result == 0 ? 0 : errno;
}

int writeAll(int fd, const void* data, std::size_t size) {
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t put = ::write(fd, bytes, size);
    if (put < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (put == 0) return EIO;  // no progress and no reason given: do not spin
    bytes += put;
    size -= static_cast<std::size_t>(put);
  }
  return 0;
}

int readWholeFile(const std::string& path, std::string& out) {
  const UniqueFd fd(openInputFile(path));
  if (!fd) return errno;
  char block[64 * 1024];
  for (;;) {
    const ssize_t got = ::read(fd.get(), block, sizeof block);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return errno;
    if (got == 0) return 0;
    out.append(block, static_cast<std::size_t>(got));  // 0 < got <= sizeof block
  }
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

int syncDirectory(const std::string& dir) {
  UniqueFd fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd) return errno;
  if (::fsync(fd.get()) != 0 && errno != EINVAL) return errno;
  return 0;
}

int FileReplacement::begin(const std::string& path) {
  abandon();
  const std::string dir = directoryOf(path);
  std::string temp = (path.rfind('/') == std::string::npos ? "" : dir + "/") + "." + baseNameOf(path) + ".XXXXXX";
  UniqueFd fd(::mkostemp(temp.data(), O_CLOEXEC));
  if (!fd) return errno;
  // mkostemp makes the file 0600: give it the old file's mode, or what a
  // plain creation would give.
  struct stat old {};
  mode_t mode;
  if (::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
    mode = old.st_mode & 07777;
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  if (::fchmod(fd.get(), mode) != 0) {
    const int error = errno;
    ::unlink(temp.c_str());
    return error;
  }
  file_ = std::move(fd);
  path_ = path;
  temp_ = std::move(temp);
  return 0;
}

int FileReplacement::commit() {
  int error = ::fsync(file_.get()) == 0 ? 0 : errno;
  if (const int closed = file_.close(); error == 0) error = closed;
  if (error == 0 && ::rename(temp_.c_str(), path_.c_str()) != 0) error = errno;
  if (error != 0) {
    abandon();
    return error;
  }
  temp_.clear();
  return syncDirectory(directoryOf(path_));
}

void FileReplacement::abandon() {
  file_.reset();
  if (!temp_.empty()) ::unlink(temp_.c_str());
  temp_.clear();
}

}  // namespace vantorel
