#include "viewer/png_picture.h"

#include <png.h>
#include <strings.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csetjmp>

#include "common/files/file.h"
#include "common/text/dos_colours.h"

namespace vantorel::viewer {

namespace {

constexpr int PALETTE_SIZE = 16;
constexpr int BITS_PER_PIXEL = 4;
constexpr png_uint_32 PNG_MAX_SIDE = 0x7FFFFFFF;

// Eight pixels of a glyph row as a nibble mask: nibble 7 (the leftmost
// pixel, the first in PNG's packing) is 0xF when bit 7 is set, and so on.
constexpr std::array<std::uint32_t, 256> kNibbleMask = [] {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t bits = 0; bits < 256; ++bits) {
    std::uint32_t mask = 0;
    for (int bit = 0; bit < 8; ++bit) {
      if (bits & (1u << bit)) mask |= 0xFu << (4 * bit);
    }
    table[bits] = mask;
  }
  return table;
}();

// A colour number 0-15 in every nibble of eight pixels.
constexpr std::uint32_t repeated(int colour) {
  return static_cast<std::uint32_t>(colour) * 0x11111111u;
}

}  // namespace

// libpng's state, and the callbacks through which it writes and fails. Its
// errors longjmp back to the setjmp of the member function that called
// libpng; those functions hold nothing that needs destroying.
struct PngPicture::Png {
  png_structp png = nullptr;
  png_infop info = nullptr;
  std::array<png_bytep, PNG_CELL_HEIGHT> rowPointers{};

  [[noreturn]] static void onError(png_structp png, png_const_charp message) {
    auto* picture = static_cast<PngPicture*>(png_get_error_ptr(png));
    if (picture->error_ == 0) {
      picture->error_ = message && strncasecmp(message, "out of memory", 13) == 0 ? ENOMEM : EIO;
    }
    png_longjmp(png, 1);
  }
  static void onWarning(png_structp, png_const_charp) {}
  static void onWrite(png_structp png, png_bytep data, png_size_t size) {
    auto* picture = static_cast<PngPicture*>(png_get_io_ptr(png));
    picture->error_ = writeAll(picture->fd_, data, size);
    if (picture->error_ != 0) png_error(png, "write failed");
  }
  static void onFlush(png_structp) {}
};

PngPicture::PngPicture(int fd, const VgaFont& font, int columns, int rows, PngOptions options)
    : fd_(fd),
      font_(&font),
      columns_(columns),
      rows_(rows),
      options_(options),
      png_(std::make_unique<Png>()) {
  start();
}

PngPicture::~PngPicture() {
  if (png_->png) png_destroy_write_struct(&png_->png, &png_->info);
}

void PngPicture::start() {
  const int cellWidth = options_.cellWidth;
  if ((cellWidth != 8 && cellWidth != 9) || columns_ < 1 || rows_ < 1 || rows_ > PNG_MAX_ROWS ||
      columns_ > static_cast<int>(PNG_MAX_SIDE) / cellWidth) {
    error_ = EINVAL;
    return;
  }
  // Both are positive and checked against PNG's limit above.
  const auto width = static_cast<png_uint_32>(columns_ * cellWidth);
  const auto height = static_cast<png_uint_32>(rows_) * PNG_CELL_HEIGHT;
  rowBytes_ = (static_cast<std::size_t>(width) * BITS_PER_PIXEL + 7) / 8;
  pixels_.assign(rowBytes_ * PNG_CELL_HEIGHT, 0);
  for (std::size_t r = 0; r < PNG_CELL_HEIGHT; ++r)
    png_->rowPointers[r] = pixels_.data() + r * rowBytes_;

  png_->png = png_create_write_struct(PNG_LIBPNG_VER_STRING, this, Png::onError, Png::onWarning);
  if (png_->png) png_->info = png_create_info_struct(png_->png);
  if (!png_->info) {
    error_ = ENOMEM;
    return;
  }
  png_structp png = png_->png;
  if (setjmp(png_jmpbuf(png))) return;
  png_set_write_fn(png, this, Png::onWrite, Png::onFlush);
  // libpng refuses pictures over a million pixels high unless told; a long
  // display file makes one.
  png_set_user_limits(png, PNG_MAX_SIDE, PNG_MAX_SIDE);
  png_set_IHDR(png, png_->info, width, height, BITS_PER_PIXEL, PNG_COLOR_TYPE_PALETTE,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  std::array<png_color, PALETTE_SIZE> palette{};
  for (int colour = 0; colour < PALETTE_SIZE; ++colour) {
    const std::uint32_t rgb = vgaRgbOfDos(colour);
    // Each channel is one byte of 0xRRGGBB.
    palette[static_cast<std::size_t>(colour)] =
        png_color{static_cast<png_byte>(rgb >> 16 & 0xFF), static_cast<png_byte>(rgb >> 8 & 0xFF),
                  static_cast<png_byte>(rgb & 0xFF)};
  }
  png_set_PLTE(png, png_->info, palette.data(), PALETTE_SIZE);
  // Filters do not pay on palette pictures: on ANSI art the up filter made
  // the picture 6 % bigger and its writing 24 % slower.
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  // zlib's fastest level: 2.5 times as fast as its default on colourful
  // ANSI art (72 against 182 ms a thousand rows), the picture 27 % bigger.
  png_set_compression_level(png, 1);
  png_write_info(png, png_->info);
}

int PngPicture::addRow(std::span<const kit::Cell> cells) {
  if (error_ != 0) return error_;
  if (finished_ || rowsAdded_ >= rows_) return error_ = EINVAL;
  drawRow(cells);
  writeRows();
  ++rowsAdded_;
  return error_;
}

int PngPicture::finish() {
  if (error_ != 0 || finished_) return error_;
  while (rowsAdded_ < rows_ && addRow({}) == 0) {
  }
  if (error_ != 0) return error_;
  png_structp png = png_->png;
  if (setjmp(png_jmpbuf(png))) return error_;
  png_write_end(png, nullptr);
  finished_ = true;
  return error_;
}

void PngPicture::drawRow(std::span<const kit::Cell> cells) {
  const kit::Cell blank{};
  const std::size_t given = std::min(cells.size(), static_cast<std::size_t>(columns_));
  const auto cellAt = [&](std::size_t column) -> const kit::Cell& {
    return column < given ? cells[column] : blank;
  };
  const int backgroundMask = options_.ice ? 15 : 7;
  const auto columns = static_cast<std::size_t>(columns_);  // positive
  if (options_.cellWidth == 8) {
    for (std::size_t column = 0; column < columns; ++column) {
      const kit::Cell& cell = cellAt(column);
      const std::uint8_t* glyph = font_->glyph(cell.ch);
      const std::uint32_t fg = repeated(cell.attr & 15);
      const std::uint32_t bg = repeated(cell.attr >> 4 & backgroundMask);
      std::uint8_t* out = pixels_.data() + column * 4;
      for (int r = 0; r < PNG_CELL_HEIGHT; ++r, out += rowBytes_) {
        const std::uint32_t mask = kNibbleMask[glyph[r]];
        const std::uint32_t pixels = (fg & mask) | (bg & ~mask);
        // The bytes of a 32-bit value, most significant first.
        out[0] = static_cast<std::uint8_t>(pixels >> 24);
        out[1] = static_cast<std::uint8_t>(pixels >> 16);
        out[2] = static_cast<std::uint8_t>(pixels >> 8);
        out[3] = static_cast<std::uint8_t>(pixels);
      }
    }
    return;
  }
  // Nine pixels are four and a half bytes: two cells fill nine bytes, the
  // first cell's ninth pixel and the second's first sharing the middle one.
  // Cell by cell like this, a 10 MB file takes 4 % less time than packing
  // each pixel row through a bit accumulator (2.41 against 2.50 s).
  for (std::size_t column = 0; column < columns; ++column) {
    const kit::Cell& cell = cellAt(column);
    const std::uint8_t* glyph = font_->glyph(cell.ch);
    const int fgColour = cell.attr & 15;
    const int bgColour = cell.attr >> 4 & backgroundMask;
    const std::uint32_t fg = repeated(fgColour);
    const std::uint32_t bg = repeated(bgColour);
    const bool repeats = vgaRepeatsEighthColumn(cell.ch);
    const bool second = column % 2 != 0;
    std::uint8_t* out = pixels_.data() + column / 2 * 9 + (second ? 4 : 0);
    for (int r = 0; r < PNG_CELL_HEIGHT; ++r, out += rowBytes_) {
      const std::uint32_t mask = kNibbleMask[glyph[r]];
      const std::uint32_t pixels = (fg & mask) | (bg & ~mask);
      // A colour number is a nibble.
      const auto ninth = static_cast<std::uint8_t>(repeats && (glyph[r] & 1) ? fgColour : bgColour);
      if (second) {
        const std::uint32_t rest = pixels << 4 | ninth;
        // The middle byte's low nibble, then the bytes of a 32-bit value,
        // most significant first.
        out[0] = static_cast<std::uint8_t>(out[0] | pixels >> 28);
        out[1] = static_cast<std::uint8_t>(rest >> 24);
        out[2] = static_cast<std::uint8_t>(rest >> 16);
        out[3] = static_cast<std::uint8_t>(rest >> 8);
        out[4] = static_cast<std::uint8_t>(rest);
      } else {
        out[0] = static_cast<std::uint8_t>(pixels >> 24);
        out[1] = static_cast<std::uint8_t>(pixels >> 16);
        out[2] = static_cast<std::uint8_t>(pixels >> 8);
        out[3] = static_cast<std::uint8_t>(pixels);
        out[4] = static_cast<std::uint8_t>(ninth << 4);  // the second cell's nibble follows
      }
    }
  }
}

void PngPicture::writeRows() {
  png_structp png = png_->png;
  if (setjmp(png_jmpbuf(png))) return;
  png_write_rows(png, png_->rowPointers.data(), PNG_CELL_HEIGHT);
}

}  // namespace vantorel::viewer
