// Opening a file the programs only read, without ever waiting on it.
//
// Opening a FIFO for reading waits until someone opens it for writing, and a
// device such as /dev/zero never ends; neither is a file the programs can
// take as an activity log or a record. Such a name is refused at once.
#pragma once

#include <string>

namespace vantorel {

// Opens a regular file read-only. Returns the descriptor, or -1 with errno
// set (EISDIR for a directory, EINVAL for anything else that is no regular
// file).
int openRegularFile(const std::string& path);

}  // namespace vantorel
