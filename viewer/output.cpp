#include "viewer/output.h"

#include <cstring>

namespace vantorel::viewer {

Output::Output(int fd) : writer_(fd), buffer_(new char[CAPACITY]) {}

void Output::pushBlock() {
  // A block this large goes to the descriptor at once, not through the
  // writer's own buffer.
  writer_.writeRaw(std::string_view(buffer_.get(), size_));
  pushed_ += size_;
  size_ = 0;
}

void Output::put(std::string_view bytes) {
  while (!bytes.empty()) {
    const std::size_t part = bytes.size() < MAX_RESERVE ? bytes.size() : MAX_RESERVE;
    char* at = reserve(part);
    std::memcpy(at, bytes.data(), part);
    advance(at + part);
    bytes.remove_prefix(part);
  }
}

bool Output::flush() {
  pushBlock();
  return writer_.flush();
}

}  // namespace vantorel::viewer
