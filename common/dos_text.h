// DOS text files.
//
// Reading: CR LF becomes LF, a lone CR is kept, and a Ctrl-Z byte (0x1A) ends
// the file. Lines are handed out in pieces of at most a given number of
// characters, the newline included when it fits, exactly as fgets would fill a
// buffer of that size plus its NUL. The reader takes the file in large blocks,
// so memory stays flat however long the file is.
//
// Writing: every LF becomes CR LF. The writer buffers, and the first failure
// of a write is kept and reported by flush().
#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

namespace vantorel {

class DosTextReader {
 public:
  static constexpr std::size_t BLOCK_SIZE = 64 * 1024;

  // Takes ownership of nothing: the caller opens and closes the file. The
  // block size is the most one read of the file asks for.
  explicit DosTextReader(int fd, std::size_t blockSize = BLOCK_SIZE);
  DosTextReader(const DosTextReader&) = delete;
  DosTextReader& operator=(const DosTextReader&) = delete;
  ~DosTextReader();

  // Fills buffer with at most capacity - 1 characters and a NUL: the rest of
  // the current line up to and including its LF, or a piece of it. Returns the
  // number of characters stored (a line may hold NUL bytes, so callers use the
  // count), or 0 at the end of the file (and always for a capacity below 2,
  // which has no room for a character). Sets error() on a read failure; the
  // characters taken before it are still handed out, then 0 follows.
  std::size_t readLine(char* buffer, std::size_t capacity);

  bool error() const { return error_ != 0; }
  int errorNumber() const { return error_; }

 private:
  // Reads the next block; false at the end of the file, after a Ctrl-Z or on
  // a failure.
  bool fill();
  int fd_;
  std::size_t blockSize_;
  std::unique_ptr<char[]> block_;
  std::size_t begin_ = 0;  // next unread byte of the block
  std::size_t end_ = 0;    // end of the bytes the block holds
  bool ended_ = false;     // end of file, Ctrl-Z or failure: nothing more is read
  int error_ = 0;
};

class DosTextWriter {
 public:
  static constexpr std::size_t BLOCK_SIZE = 64 * 1024;

  // Takes ownership of nothing: the caller opens and closes the file.
  explicit DosTextWriter(int fd);
  DosTextWriter(const DosTextWriter&) = delete;
  DosTextWriter& operator=(const DosTextWriter&) = delete;
  // Pushes what is still buffered; callers that care about the outcome call
  // flush() themselves first.
  ~DosTextWriter();

  // Writes text, each LF as CR LF. Raw writes bytes unchanged (used to carry
  // an earlier file's content over as it stands).
  void write(std::string_view text);
  void writeRaw(std::string_view bytes);
  // Pushes buffered bytes to the file. Returns false once any write failed;
  // after a failure nothing more is written.
  bool flush();
  bool failed() const { return error_ != 0; }
  int errorNumber() const { return error_; }

 private:
  void writeOut(const char* bytes, std::size_t size);
  int fd_;
  std::string buffer_;
  int error_ = 0;
};

}  // namespace vantorel
