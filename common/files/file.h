// Files as the programs open, own and write them.
//
// Errors: each call returns -1 (or an errno value, for writeAll) with errno
// set, as the system calls it wraps do; no call here prints or throws.
//
// Opening never waits for long. A plain open of a FIFO for reading waits
// until someone opens it for writing, for ever if nobody does. Here the open
// returns at once, and the FIFO is taken only once a writer has sent
// something or come and gone within FIFO_WRITER_WAIT_MS; then it is read as
// a stream, as a writer sends it. A device such as /dev/zero never ends, and
// a directory or a socket holds no text: names of those are refused.
#pragma once

#include <cstddef>
#include <string>

namespace vantorel {

// An open file descriptor, closed when its owner goes. -1 holds none.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() { reset(); }

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  // Gives up ownership without closing.
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  // Closes what is held (its error ignored: use close() where it matters)
  // and takes fd.
  void reset(int fd = -1);
  // Closes what is held; returns 0, or the errno of a failed close(2).
  int close();

 private:
  int fd_ = -1;
};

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

// Writes all size bytes, going on after a short write or EINTR. Returns 0,
// or the errno of the failure (EIO for a write that made no progress and
// gave no reason). Async-signal-safe: it calls write(2) and nothing else, so
// a signal handler's cleanup may use it.
int writeAll(int fd, const void* data, std::size_t size);

// Reads the whole file at path (opened as openInputFile opens it) into out.
// Returns 0, or the errno of the open or of a read that failed.
int readWholeFile(const std::string& path, std::string& out);

// The directory part of a path: "." for a bare name, "/" for a name in the
// root directory.
std::string directoryOf(const std::string& path);
// The last component of a path.
std::string baseNameOf(const std::string& path);

// fsyncs the directory dir, so that a rename in it survives a crash. Returns
// 0, or the errno of the failure; a file system that cannot sync a directory
// (EINVAL) has nothing more to do and counts as done.
int syncDirectory(const std::string& dir);

// A file written beside path and renamed over it when it is whole, so that
// readers of path see the old file or the new one, never a part, and a
// failed write leaves the old file as it was. The new file is made 0666 less
// the umask, or with the mode of the regular file path names. Destroying an
// unfinished replacement removes the new file.
class FileReplacement {
 public:
  FileReplacement() = default;
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;
  ~FileReplacement() { abandon(); }

  // Makes the new file (".NAME.XXXXXX" beside path). Returns 0 or an errno.
  int begin(const std::string& path);
  int fd() const { return file_.get(); }
  // fsyncs and closes the new file, renames it over path and syncs the
  // directory. Returns 0 or an errno; on a failure the new file is removed
  // and path is left as it was (unless the directory sync failed, after the
  // rename).
  int commit();
  // Removes the new file, when there is one.
  void abandon();

 private:
  UniqueFd file_;
  std::string path_;
  std::string temp_;
};

}  // namespace vantorel
