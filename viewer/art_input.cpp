#include "viewer/art_input.h"

#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "viewer/display_file.h"

namespace vantorel::viewer {

ArtInput artInput(int fd, std::uint64_t start) {
  ArtInput input;
  input.fd = fd;
  input.start = start;
  input.sauce = readSauceFromFd(fd);
  if (input.sauce) {
    input.dataEnd = input.sauce->dataEnd;
    // The record gives a width for character data only (binary text's is
    // the file type's).
    const int width = input.sauce->width;
    if (input.sauce->dataType == SAUCE_DATA_CHARACTER && width >= 1 && width <= ScreenModel::MAX_WIDTH)
      input.width = width;
  }
  return input;
}

int readArt(const ArtInput& input, RowSink& rows) {
  // The start was read from this descriptor: it fits an off_t.
  if (::lseek(input.fd, static_cast<off_t>(input.start), SEEK_SET) < 0) return errno;
  return readDisplayFile(input.fd, rows, input.width, input.dataEnd > input.start ? input.dataEnd - input.start : 0);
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
