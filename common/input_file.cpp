#include "common/input_file.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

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

// With O_NONBLOCK the open itself never waits on a FIFO; what it opened is checked before anything is read
// from it, and only then is the descriptor made an ordinary blocking one.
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

}  // namespace vantorel
