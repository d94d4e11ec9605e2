// Buffered output for writers that put their bytes straight into the buffer:
// reserve(n) hands out space for n bytes, advance(end) keeps what was written
// there. The bytes go to a file descriptor a block at a time; the first
// failure is kept and reported by flush(), and nothing more is written after
// it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "common/files/dos_text.h"

namespace vantorel::viewer {

class Output {
 public:
  // The most reserve() may ask for at once.
  static constexpr std::size_t MAX_RESERVE = 64 * 1024;

  // Takes ownership of nothing: the caller opens and closes the descriptor.
  explicit Output(int fd);
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  // Space for at least n bytes (n at most MAX_RESERVE), valid until the next
  // call of reserve, put or flush.
  char* reserve(std::size_t n) {
    if (size_ + n > CAPACITY) pushBlock();
    return buffer_.get() + size_;
  }
  // Keeps the bytes written into the reserved space, up to end.
  void advance(char* end) { size_ = static_cast<std::size_t>(end - buffer_.get()); }

  void put(std::string_view bytes);

  // Pushes everything buffered to the descriptor. False once any write
  // failed.
  bool flush();
  int errorNumber() const { return writer_.errorNumber(); }
  // The bytes kept so far, written or still buffered.
  std::uint64_t written() const { return pushed_ + size_; }

 private:
  static constexpr std::size_t CAPACITY = 4 * MAX_RESERVE;
  void pushBlock();

  DosTextWriter writer_;
  std::unique_ptr<char[]> buffer_;
  std::size_t size_ = 0;
  std::uint64_t pushed_ = 0;  // bytes handed to the writer
};

}  // namespace vantorel::viewer
