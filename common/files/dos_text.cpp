#include "common/files/dos_text.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "common/files/file.h"

namespace vantorel {

namespace {

constexpr char CR = '\r';
constexpr char LF = '\n';
constexpr char CTRL_Z = 0x1A;

const char* find(const char* from, const char* to, char c) {
  return static_cast<const char*>(std::memchr(from, c, static_cast<std::size_t>(to - from)));
}

}  // namespace

// Space kept beside a block for the unread tail of a line, which is moved to
// the front of the buffer before the next block is read; a longer tail makes
// the buffer grow.
constexpr std::size_t CARRY_SPACE = 512;

namespace {

// A buffer of capacity bytes and the zeros that may be read past its end.
std::unique_ptr<char[]> newBuffer(std::size_t capacity) {
  std::unique_ptr<char[]> buffer(new char[capacity + DosTextReader::READABLE_PAST_END]);
  std::memset(buffer.get() + capacity, 0, DosTextReader::READABLE_PAST_END);
  return buffer;
}

}  // namespace

DosTextReader::DosTextReader(int fd, std::size_t blockSize)
    : fd_(fd),
      blockSize_(blockSize > 0 ? blockSize : 1),
      buffer_(newBuffer(blockSize_ + CARRY_SPACE)),
      capacity_(blockSize_ + CARRY_SPACE) {}

DosTextReader::~DosTextReader() = default;

void DosTextReader::fill() {
  const std::size_t unread = end_ - begin_;
  if (unread + blockSize_ > capacity_) {
    std::unique_ptr<char[]> bigger = newBuffer(unread + blockSize_);
    if (unread > 0) std::memcpy(bigger.get(), buffer_.get() + begin_, unread);
    buffer_ = std::move(bigger);
    capacity_ = unread + blockSize_;
  } else if (unread > 0 && begin_ > 0) {
    std::memmove(buffer_.get(), buffer_.get() + begin_, unread);
  }
  passed_ += begin_;
  begin_ = 0;
  end_ = unread;
  if (ended_) return;
  if (beforeWait_) {
    pollfd ready{fd_, POLLIN, 0};
    if (::poll(&ready, 1, 0) == 0) beforeWait_();
  }
  const std::uint64_t before = passed_ + end_;
  if (before >= stopAt_) {
    ended_ = true;
    return;
  }
  // Below blockSize_ when the stop is nearer: the value fits a size_t.
  const std::size_t wanted =
      stopAt_ - before < blockSize_ ? static_cast<std::size_t>(stopAt_ - before) : blockSize_;
  ssize_t got;
  do {
    got = ::read(fd_, buffer_.get() + end_, wanted);
  } while (got < 0 && errno == EINTR);
  if (got <= 0) {
    if (got < 0) error_ = errno;
    ended_ = true;
    return;
  }
  char* const fresh = buffer_.get() + end_;
  // A Ctrl-Z ends the file: nothing from it on is text, and nothing after it
  // is read.
  if (const char* ctrlZ = find(fresh, fresh + got, CTRL_Z)) {
    end_ += static_cast<std::size_t>(ctrlZ - fresh);
    ended_ = true;
  } else {
    end_ += static_cast<std::size_t>(got);
  }
}

bool DosTextReader::nextPiece(std::string_view& piece, std::size_t maxChars) {
  if (maxChars == 0) return false;
  // The LF is looked for from here on; the bytes before it hold none.
  std::size_t searched = begin_;
  for (;;) {
    char* const start = buffer_.get() + begin_;
    const std::size_t unread = end_ - begin_;
    // A piece takes at most maxChars + 1 bytes: a CR LF at its end is one
    // character. (The text never grows in translation.)
    const std::size_t window = unread > maxChars ? maxChars + 1 : unread;
    if (const char* lf = find(buffer_.get() + searched, start + window, LF)) {
      std::size_t length = static_cast<std::size_t>(lf - start) + 1;
      std::size_t taken = length;
      if (length >= 2 && lf[-1] == CR) {
        // CR LF is one LF, written over the CR.
        start[length - 2] = LF;
        --length;
      } else if (length > maxChars) {
        // The LF is one place too far: it comes as the next piece.
        length = taken = maxChars;
      }
      begin_ += taken;
      piece = std::string_view(start, length);
      return true;
    }
    // No LF: a full piece of the line when the window is full (its last
    // byte, were it a CR, is no CR LF), or the last of the file.
    if (window > maxChars || (ended_ && unread > 0)) {
      const std::size_t length = unread < maxChars ? unread : maxChars;
      begin_ += length;
      piece = std::string_view(start, length);
      return true;
    }
    if (ended_) {
      passed_ += begin_;
      begin_ = end_ = 0;
      return false;
    }
    fill();
    searched = unread;
  }
}

std::size_t DosTextReader::readLine(char* buffer, std::size_t capacity) {
  if (capacity == 0) return 0;
  std::string_view piece;
  if (!nextPiece(piece, capacity - 1)) {
    buffer[0] = '\0';
    return 0;
  }
  std::memcpy(buffer, piece.data(), piece.size());
  buffer[piece.size()] = '\0';
  return piece.size();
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
  if (error_ == 0 && size > 0) error_ = writeAll(fd_, bytes, size);
}

}  // namespace vantorel
