#include "common/process/standard_streams.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

namespace vantorel {

bool openMissingStandardStreams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // open() returns the lowest free descriptor, which is fd: the lower ones
    // are open by now.
    const int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (opened == -1) return false;
    if (opened != fd) {
      close(opened);
      return false;
    }
  }
  return true;
}

}  // namespace vantorel
