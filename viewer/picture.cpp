/*
 * Feeds a display file through a page filter into a row sink that draws each row into a PNG as it
 * is read, and returns the read error and the write error separately.
 */
#include "viewer/picture.h"

#include <cerrno>

namespace vantorel::viewer {

namespace {

// Rows into the picture, until one fails.
class PictureRows final : public RowSink {
 public:
  explicit PictureRows(PngPicture& picture) : picture_(picture) {}
  void row(std::span<const kit::Cell> cells, int, RowEnd) override {
    // row() returns nothing, so the reader goes on after a failed write; later rows are dropped
    // here and the first error is kept.
    if (error_ == 0) error_ = picture_.addRow(cells);
  }
  void pageEnd() override {}
  void fileEnd() override {}
  int error() const { return error_; }

 private:
  PngPicture& picture_;
  int error_ = 0;
};

}  // namespace

ConversionResult writePicture(const ArtInput& input, int page, std::uint64_t rows, int output,
                              const VgaFont& font, const PngOptions& options) {
  ConversionResult done;
  // Checked before the cast to int below, while nothing has been written to output.
  if (rows > static_cast<std::uint64_t>(PNG_MAX_ROWS)) {
    done.writeError = EFBIG;
    return done;
  }
  // At most PNG_MAX_ROWS: an int.
  PngPicture picture(output, font, input.width, rows > 0 ? static_cast<int>(rows) : 1, options);
  PictureRows drawn(picture);
  PageFilter filter(drawn, page);
  done.readError = readArt(input, filter);
  done.writeError = drawn.error();
  if (const int finished = picture.finish(); done.writeError == 0) done.writeError = finished;
  return done;
}

}  // namespace vantorel::viewer
