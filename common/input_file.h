// Opening the files the programs read, without ever waiting on them for long.
//
// A plain open of a FIFO for reading waits until someone opens it for
// writing, for ever if nobody does. Here the open returns at once, and the
// FIFO is taken only once a writer has sent something or come and gone
// within FIFO_WRITER_WAIT_MS; then it is read as a stream, as a writer sends
// it. A device such as /dev/zero never ends, and a directory or a socket
// holds no text: names of those are refused.
#pragma once

#include <string>

namespace vantorel {

inline constexpr int FIFO_WRITER_WAIT_MS = 2000;

// Opens a regular file or a FIFO read-only. Returns the descriptor, or -1
// with errno set (EISDIR for a directory, EINVAL for a device or a socket,
// ETIMEDOUT for a FIFO that nobody writes).
int openInputFile(const std::string& path);

// Opens a regular file with the flags of open() (O_CREAT makes it with mode
// 0666 less the umask), the open never waiting either: a FIFO would hold the
// first read for ever, and a device would take a write and keep nothing.
// Returns the descriptor, or -1 with errno set (EISDIR for a directory,
// EINVAL for anything else that is not a regular file).
int openRegularFile(const std::string& path, int flags);

}  // namespace vantorel
