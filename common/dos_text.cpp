#include "common/dos_text.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace vantorel {

namespace {

constexpr char CR = '\r';
constexpr char LF = '\n';
constexpr char CTRL_Z = 0x1A;

const char* find(const char* from, const char* to, char c) {
  return static_cast<const char*>(std::memchr(from, c, static_cast<std::size_t>(to - from)));
}

}  // namespace

DosTextReader::DosTextReader(int fd, std::size_t blockSize)
    : fd_(fd), blockSize_(blockSize > 0 ? blockSize : 1), block_(new char[blockSize_]) {}

DosTextReader::~DosTextReader() = default;

bool DosTextReader::fill() {
  begin_ = end_ = 0;
  if (ended_) return false;
  for (;;) {
    const ssize_t got = ::read(fd_, block_.get(), blockSize_);
    if (got > 0) {
      end_ = static_cast<std::size_t>(got);
      return true;
    }
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) error_ = errno;
    ended_ = true;
    return false;
  }
}

std::size_t DosTextReader::readLine(char* buffer, std::size_t capacity) {
  if (capacity == 0) return 0;
  const std::size_t room = capacity - 1;
  std::size_t out = 0;
  bool lineDone = false;
  while (!lineDone && out < room) {
    if (begin_ == end_ && !fill()) break;
    const char* const blockEnd = block_.get() + end_;
    const char* p = block_.get() + begin_;
    // What this piece may take from the block: up to the room left, the
    // line's LF, or a Ctrl-Z, whichever comes first. The text never grows in
    // translation, so the room left bounds the raw bytes too.
    const char* stop = p + std::min(end_ - begin_, room - out);
    if (const char* lf = find(p, stop, LF)) {
      stop = lf + 1;
      lineDone = true;
    }
    const char* const ctrlZ = find(p, stop, CTRL_Z);
    if (ctrlZ != nullptr) {
      stop = ctrlZ;
      lineDone = false;
    }
    bool refilled = false;
    for (;;) {
      const char* const cr = find(p, stop, CR);
      if (cr == nullptr) {
        std::memcpy(buffer + out, p, static_cast<std::size_t>(stop - p));
        out += static_cast<std::size_t>(stop - p);
        p = stop;
        break;
      }
      std::memcpy(buffer + out, p, static_cast<std::size_t>(cr - p));
      out += static_cast<std::size_t>(cr - p);
      p = cr + 1;
      if (p == blockEnd) {
        // The CR ends the block: whether it pairs with an LF is up to the
        // first byte of the next one.
        refilled = true;
        if (fill() && block_[0] == LF) {
          begin_ = 1;
          buffer[out++] = LF;
          lineDone = true;
        } else {
          buffer[out++] = CR;
          lineDone = false;
        }
        break;
      }
      if (*p == LF) {
        // CR LF: the pair is one LF, which ends the line (it may lie past
        // the room, but the room always has a place for it here).
        ++p;
        buffer[out++] = LF;
        lineDone = true;
        break;
      }
      buffer[out++] = CR;  // a lone CR is an ordinary character
    }
    if (refilled) continue;
    begin_ = static_cast<std::size_t>(p - block_.get());
    if (ctrlZ != nullptr && p == ctrlZ) {
      ended_ = true;
      begin_ = end_ = 0;
      break;
    }
  }
  buffer[out] = '\0';
  return out;
}

DosTextWriter::DosTextWriter(int fd) : fd_(fd) { buffer_.reserve(BLOCK_SIZE); }

DosTextWriter::~DosTextWriter() { flush(); }

void DosTextWriter::write(std::string_view text) {
  while (!text.empty()) {
    const std::size_t lf = text.find(LF);
    if (lf == std::string_view::npos) {
      writeRaw(text);
      return;
    }
    buffer_.append(text.data(), lf);
    buffer_ += "\r\n";
    text.remove_prefix(lf + 1);
    if (buffer_.size() >= BLOCK_SIZE) flush();
  }
}

void DosTextWriter::writeRaw(std::string_view bytes) {
  if (buffer_.size() + bytes.size() < BLOCK_SIZE) {
    buffer_.append(bytes);
    return;
  }
  flush();
  if (bytes.size() >= BLOCK_SIZE) {
    writeOut(bytes.data(), bytes.size());
  } else {
    buffer_.append(bytes);
  }
}

bool DosTextWriter::flush() {
  writeOut(buffer_.data(), buffer_.size());
  buffer_.clear();
  return error_ == 0;
}

void DosTextWriter::writeOut(const char* bytes, std::size_t size) {
  while (size > 0 && error_ == 0) {
    const ssize_t put = ::write(fd_, bytes, size);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) {
      error_ = errno;
    } else if (put == 0) {
      error_ = EIO;  // no progress and no reason given: do not spin
    } else {
      bytes += put;
      size -= static_cast<std::size_t>(put);
    }
  }
}

}  // namespace vantorel
