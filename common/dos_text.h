// DOS text files.
//
// Reading: CR LF becomes LF, a lone CR is kept, and a Ctrl-Z byte (0x1A) ends
// the file. Lines are handed out in pieces of at most a given number of
// characters, the newline included when it fits, exactly as fgets would fill a
// buffer of that size plus its NUL. The reader takes the file in large blocks,
// so memory stays flat however long the file is.
//
// Writing: every LF becomes CR LF. The writer buffers, and every failure of a
// write, flush or close is kept and reported.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

namespace vantorel {

class DosTextReader {
 public:
  // Takes ownership of nothing: the caller opens and closes the file.
  explicit DosTextReader(int fd);
  DosTextReader(const DosTextReader&) = delete;
  DosTextReader& operator=(const DosTextReader&) = delete;
  ~DosTextReader();

  // Fills buffer with at most capacity - 1 characters and a NUL: the rest of
  // the current line up to and including its LF, or a piece of it. Returns the
  // number of characters stored (a line may hold NUL bytes, so callers use the
  // count), or 0 at the end of the file. Sets error() on a read failure.
  std::size_t readLine(char* buffer, std::size_t capacity);

  bool error() const { return error_ != 0; }
  int errorNumber() const { return error_; }

 private:
  bool fill();
  int fd_;
  char* block_;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  bool eof_ = false;
  bool pendingCr_ = false;
  int error_ = 0;
};

class DosTextWriter {
 public:
  explicit DosTextWriter(int fd);
  DosTextWriter(const DosTextWriter&) = delete;
  DosTextWriter& operator=(const DosTextWriter&) = delete;
  ~DosTextWriter();

  // Writes text, each LF as CR LF. Raw writes bytes unchanged (used to carry
  // an earlier file's content over as it stands).
  void write(std::string_view text);
  void writeRaw(std::string_view bytes);
  // Pushes buffered bytes to the file. Returns false once any write failed.
  bool flush();
  bool failed() const { return error_ != 0; }
  int errorNumber() const { return error_; }

 private:
  int fd_;
  std::string buffer_;
  int error_ = 0;
};

}  // namespace vantorel
