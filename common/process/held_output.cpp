/*
 * Swaps descriptor 1 for a memfd and back, flushing stdio before each swap so that buffered text
 * ends up on the side it was printed for.
 */
#include "common/process/held_output.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "common/files/file.h"

namespace vantorel {

HeldOutput::~HeldOutput() { release(); }

bool HeldOutput::hold() {
  if (holding()) return true;
  std::fflush(stdout);
  UniqueFd held(::memfd_create("held standard output", MFD_CLOEXEC));
  if (!held) return false;
  // Above 2, so that the duplicate is never taken for a standard descriptor.
  UniqueFd saved(::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3));
  if (!saved || ::dup2(held.get(), STDOUT_FILENO) < 0) return false;
  // The members take ownership only after the swap has worked; until then the UniqueFd objects
  // close both descriptors on failure.
  heldFd_ = held.release();
  savedFd_ = saved.release();
  return true;
}

void HeldOutput::release() {
  if (!holding()) return;
  std::fflush(stdout);
  ::dup2(savedFd_, STDOUT_FILENO);
  ::close(savedFd_);
  savedFd_ = -1;
  char block[16 * 1024];
  for (off_t at = 0;;) {
    // Reads by offset, because writing has left the memfd's own position after the held bytes.
    const ssize_t got = ::pread(heldFd_, block, sizeof block, at);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0 || writeAll(STDOUT_FILENO, block, static_cast<std::size_t>(got)) != 0) break;
    at += got;
  }
  ::close(heldFd_);
  heldFd_ = -1;
}

}  // namespace vantorel
