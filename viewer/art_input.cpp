#include "viewer/art_input.h"

#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "common/files/dos_text.h"
#include "viewer/display_file.h"

namespace vantorel::viewer {

namespace {

// SAUCE file types of character data whose TInfo1 is the width: ASCII,
// ANSi, ANSiMation, PCBoard, Avatar and TundraDraw.
bool hasWidth(const Sauce& sauce) {
  if (sauce.dataType != SAUCE_DATA_CHARACTER) return false;
  switch (sauce.fileType) {
    case 0:
    case 1:
    case 2:
    case 4:
    case 5:
    case 8:
      return sauce.width >= 1 && sauce.width <= ScreenModel::MAX_WIDTH;
    default:
      return false;
  }
}

}  // namespace

ArtInput artInput(int fd, std::uint64_t start) {
  ArtInput input;
  input.fd = fd;
  input.start = start;
  input.sauce = readSauceFromFd(fd);
  if (input.sauce) {
    input.dataEnd = input.sauce->dataEnd;
    if (hasWidth(*input.sauce)) input.width = input.sauce->width;
  }
  return input;
}

int readArt(const ArtInput& input, RowSink& rows) {
  // The start was read from this descriptor: it fits an off_t.
  if (::lseek(input.fd, static_cast<off_t>(input.start), SEEK_SET) < 0) return errno;
  // Pieces of a long line are cut anywhere; the decoder joins a code cut
  // between two of them.
  constexpr std::size_t PIECE_CHARS = 64 * 1024;
  DosTextReader reader(input.fd);
  reader.stopAt(input.dataEnd > input.start ? input.dataEnd - input.start : 0);
  DisplayDecoder decoder(rows, TerminalState{}, input.width);
  std::string_view piece;
  while (reader.nextPiece(piece, PIECE_CHARS)) decoder.feed(piece);
  decoder.finish();
  return reader.errorNumber();
}

void PageFilter::row(std::span<const kit::Cell> cells, int lineEndAttr, RowEnd end) {
  if (!pageHasRows_) {
    pageHasRows_ = true;
    ++pages_;
  }
  if (page_ != 0 && pages_ != page_) return;
  ++rowsPassed_;
  next_.row(cells, lineEndAttr, end);
}

void PageFilter::pageEnd() {
  pageHasRows_ = false;
  if (page_ == 0) next_.pageEnd();
}

}  // namespace vantorel::viewer
