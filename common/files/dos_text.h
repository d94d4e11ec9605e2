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
//
// Errors: neither class prints or throws. The reader ends the text at a read
// failure and keeps its errno for errorNumber(); the writer keeps the errno of
// its first failed write, and flush() returns false from then on.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace vantorel {

class DosTextReader {
 public:
  static constexpr std::size_t BLOCK_SIZE = 64 * 1024;
  // Bytes after the end of any text the reader hands out that may be read,
  // as a scan reading many bytes at a time does: they are the text that
  // follows, or zeros, and are never part of what was handed out.
  static constexpr std::size_t READABLE_PAST_END = 64;

  // Takes ownership of nothing: the caller opens and closes the file. The
  // block size is the most one read of the file asks for.
  explicit DosTextReader(int fd, std::size_t blockSize = BLOCK_SIZE);
  DosTextReader(const DosTextReader&) = delete;
  DosTextReader& operator=(const DosTextReader&) = delete;
  ~DosTextReader();

  // Hands out the rest of the current line up to and including its LF, or a
  // piece of it, as a view of at most maxChars characters into the reader's
  // own buffer, translated in place. The view stays valid until the next call
  // of nextPiece or readLine. Returns false at the end of the file (and always
  // for a maxChars of 0). Sets error() on a read failure; the characters
  // taken before it are still handed out, then false follows.
  bool nextPiece(std::string_view& piece, std::size_t maxChars);

  // The bytes read ahead of the next piece as they stand in the file: CR LF
  // not yet translated, nothing from a Ctrl-Z on. A caller may look over many
  // lines at once here, then pass over whole lines with skip() and take
  // others with takeLine(), which only move past its start. Valid until the
  // next call of nextPiece or readLine.
  std::string_view ahead() const { return std::string_view(buffer_.get() + begin_, end_ - begin_); }

  // Passes over the first count bytes of ahead(), which must be whole lines:
  // count is 0, or the count-th byte is an LF.
  void skip(std::size_t count) {
    assert(count <= end_ - begin_ && (count == 0 || buffer_[begin_ + count - 1] == '\n'));
    begin_ += count;
  }

  // Hands out the next line when the caller has found its end in ahead():
  // the first count bytes, which end with its LF and hold no other. The same
  // piece nextPiece would give for a line that short, without looking for the
  // LF again.
  std::string_view takeLine(std::size_t count) {
    assert(count > 0 && count <= end_ - begin_ && buffer_[begin_ + count - 1] == '\n');
    char* const start = buffer_.get() + begin_;
    begin_ += count;
    if (count >= 2 && start[count - 2] == '\r') {
      start[count - 2] = '\n';  // CR LF is one LF, written over the CR
      --count;
    }
    return std::string_view(start, count);
  }

  // The same pieces copied: fills buffer with at most capacity - 1 characters
  // and a NUL. Returns the number of characters stored (a line may hold NUL
  // bytes, so callers use the count), or 0 at the end of the file (and always
  // for a capacity below 2, which has no room for a character).
  std::size_t readLine(char* buffer, std::size_t capacity);

  bool error() const { return error_ != 0; }
  int errorNumber() const { return error_; }

  // How many bytes of the file lie before the next piece, as they stand in
  // the file: where a reader started there with lseek goes on the same.
  std::uint64_t offset() const { return passed_ + begin_; }

  // Called before a read of the file that would wait, one for which poll
  // finds no data ready: a pipe or FIFO written slowly. Set only for such
  // files; a regular file's reads never wait and skip the poll.
  void setBeforeWait(std::function<void()> beforeWait) { beforeWait_ = std::move(beforeWait); }

  // Ends the text at offset (counted as offset() counts): no byte from there
  // on is read or handed out. For data followed by a trailer, as a SAUCE
  // record without its Ctrl-Z. Called before the first piece.
  void stopAt(std::uint64_t offset) { stopAt_ = offset; }

 private:
  // Moves the unread bytes to the front of the buffer and reads one block
  // after them, up to a Ctrl-Z; sets ended_ when nothing more can come (the
  // end of the file, a Ctrl-Z or a failure).
  void fill();
  int fd_;
  std::size_t blockSize_;
  std::unique_ptr<char[]> buffer_;
  std::size_t capacity_ = 0;  // what buffer_ holds
  std::size_t begin_ = 0;     // next unread byte of the buffer
  std::size_t end_ = 0;       // end of the bytes the buffer holds
  std::uint64_t passed_ = 0;  // bytes of the file before buffer_[0]
  bool ended_ = false;        // end of file, Ctrl-Z or failure: nothing more is read
  int error_ = 0;
  std::uint64_t stopAt_ = UINT64_MAX;
  std::function<void()> beforeWait_;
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
