// Writing a whole buffer to a file descriptor: write() may take only part of
// it, or be interrupted by a signal before it takes any; both go on until
// everything is written or a real failure comes.
//
// Async-signal-safe (it calls write() and nothing else), so that a signal
// handler's cleanup may use it too.
#pragma once

#include <cstddef>

namespace vantorel {

// Returns 0 once all size bytes are written, or the errno of the failure
// (EIO for a write that made no progress and gave no reason).
int writeAll(int fd, const void* data, std::size_t size);

}  // namespace vantorel
