// Reads arbitrary bytes as DOS text with several buffer and block sizes, both
// copied and viewed in place, and compares every piece with a plain
// byte-by-byte reading; writes them back as DOS text and checks the CR LF
// translation.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "common/files/dos_text.h"

namespace {

// The pieces a DOS text-mode fgets would give, one character at a time.
std::vector<std::string> expectedPieces(const uint8_t* data, size_t size, size_t capacity) {
  std::string text;
  for (size_t i = 0; i < size; ++i) {
    const char c = static_cast<char>(data[i]);
    if (c == 0x1A) break;
    // A CR is dropped only when the very next byte is LF, so "\r\r\n" reads as "\r\n" and a CR at
    // the end of the data stays.
    if (c == '\r' && i + 1 < size && data[i + 1] == '\n') continue;
    text += c;
  }
  std::vector<std::string> pieces;
  std::string piece;
  for (char c : text) {
    piece += c;
    // One place of the capacity goes to the NUL: with capacity 3, "ab\n" gives "ab" and then "\n"
    // as a piece of its own.
    if (c == '\n' || piece.size() == capacity - 1) {
      pieces.push_back(piece);
      piece.clear();
    }
  }
  if (!piece.empty()) pieces.push_back(piece);
  return pieces;
}

int fileOf(const uint8_t* data, size_t size) {
  const int fd = memfd_create("dos-text-fuzz", 0);
  if (fd < 0) abort();
  size_t done = 0;
  while (done < size) {
    // write may take only part of the bytes, so the loop goes on from done; a result of 0 aborts,
    // since repeating it might never end.
    const ssize_t put = write(fd, data + done, size - done);
    if (put <= 0) abort();
    done += static_cast<size_t>(put);
  }
  return fd;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const int fd = fileOf(data, size);
  const size_t capacities[] = {2, 3, 7, 500};
  // Block size 1 puts a CR and its LF in different blocks, and capacity 2 gives pieces of one
  // character.
  const size_t blockSizes[] = {1, 5, vantorel::DosTextReader::BLOCK_SIZE};
  std::vector<char> buffer(501);
  for (size_t capacity : capacities) {
    const std::vector<std::string> expected = expectedPieces(data, size, capacity);
    for (size_t blockSize : blockSizes) {
      // Copied into a buffer.
      if (lseek(fd, 0, SEEK_SET) != 0) abort();
      // The readers share the descriptor's offset, so each pass has to begin after a seek to 0.
      vantorel::DosTextReader reader(fd, blockSize);
      size_t count = 0;
      size_t total = 0;
      // Expected pieces are never empty, so a length of 0 can only mean the end.
      while (size_t length = reader.readLine(buffer.data(), capacity)) {
        if (length > capacity - 1 || buffer[length] != '\0') abort();
        const std::string piece(buffer.data(), length);
        if (piece.find('\x1A') != std::string::npos) abort();
        if (count >= expected.size() || piece != expected[count]) abort();
        ++count;
        total += length;
      }
      if (count != expected.size() || total > size || reader.error()) abort();

      // Viewed in the reader's block.
      if (lseek(fd, 0, SEEK_SET) != 0) abort();
      vantorel::DosTextReader viewer(fd, blockSize);
      std::string_view view;
      count = 0;
      // A view needs no NUL, so a limit of capacity - 1 must give the same pieces as readLine with
      // capacity.
      while (viewer.nextPiece(view, capacity - 1)) {
        if (view.empty() || view.size() > capacity - 1) abort();
        if (count >= expected.size() || view != expected[count]) abort();
        ++count;
      }
      if (count != expected.size() || viewer.error()) abort();
    }
  }
  close(fd);

  const int out = memfd_create("dos-text-fuzz-out", 0);
  if (out < 0) abort();
  {
    vantorel::DosTextWriter writer(out);
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    writer.write(text.substr(0, size / 2));
    writer.writeRaw(text.substr(size / 2));
    if (!writer.flush()) abort();
  }
  std::string expected;
  for (size_t i = 0; i < size; ++i) {
    // Only the half given to write() gains CRs, even where one already stands: "\r\n" becomes
    // "\r\r\n" there.
    if (i < size / 2 && data[i] == '\n') expected += '\r';
    expected += static_cast<char>(data[i]);
  }
  // The extra byte makes a file that is too long show up as a larger got.
  std::string written(expected.size() + 1, '\0');
  const ssize_t got = pread(out, written.data(), written.size(), 0);
  close(out);
  if (got != static_cast<ssize_t>(expected.size())) abort();
  written.resize(static_cast<size_t>(got));
  if (written != expected) abort();
  return 0;
}
