// Text rows drawn as a PNG picture, as a VGA screen in text mode shows them.
//
// Every cell is a glyph of an 8x16 font (viewer/vga_font.h: the VGA's own,
// read from the console font file) in the VGA palette: its foreground is
// colour attr & 15, its background (attr >> 4) & 7. With iCE colours the
// background is (attr >> 4) & 15 and nothing blinks; without, a blinking
// cell is drawn with its foreground shown. A cell is 8 pixels wide, or 9 as
// the VGA's 720-pixel text modes draw it: the ninth column is background,
// except for the line-drawing bytes 0xC0-0xDF, whose eighth column is
// repeated there.
//
// The picture is streamed: its size is fixed when it is made, each text row
// is compressed and written as it is added, and only one text row's pixels
// are held at a time. It is a 16-colour palette picture (4 bits a pixel):
// the screen has no other colours, and the data to compress is a sixth of
// 8-bit RGB's.
//
// Errors: addRow() and finish() return 0 or an errno value, the first error
// of the picture from then on: EINVAL for a size or a cell width out of
// range or a row too many, ENOMEM when libpng runs out of memory, the errno
// of a failed write(2), EIO for anything else libpng refuses. Nothing here
// prints; libpng's errors are caught inside. The only exception is the
// std::bad_alloc of the constructor when the row buffer cannot be had.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "common/screen/screen.h"
#include "viewer/vga_font.h"

namespace vantorel::viewer {

struct PngOptions {
  int cellWidth = 8;  // 8 or 9 pixels
  bool ice = false;   // bright backgrounds instead of blink
};

inline constexpr int PNG_CELL_HEIGHT = 16;
// The most text rows a picture holds: PNG's height limit over 16.
inline constexpr int PNG_MAX_ROWS = 0x7FFFFFFF / PNG_CELL_HEIGHT;

class PngPicture {
 public:
  // Writes to fd, which stays open and the caller's, in the glyphs of font,
  // which must outlive the picture. The picture is columns * cellWidth
  // pixels wide and rows * 16 high; columns and rows are at least 1 and rows
  // at most PNG_MAX_ROWS. The PNG header is written at once: a failure shows
  // in the result of the next call.
  PngPicture(int fd, const VgaFont& font, int columns, int rows, PngOptions options = {});
  ~PngPicture();
  PngPicture(const PngPicture&) = delete;
  PngPicture& operator=(const PngPicture&) = delete;

  // Draws the next text row: its cells from column 0, those past the end
  // blank (0x20 on 0x07), those past the picture's width left out.
  int addRow(std::span<const kit::Cell> cells);
  // Fills the rows not added with blank ones and ends the picture. fd is
  // not closed.
  int finish();

 private:
  struct Png;

  void start();
  void drawRow(std::span<const kit::Cell> cells);
  void writeRows();

  int fd_;
  const VgaFont* font_;
  int columns_;
  int rows_;
  PngOptions options_;
  int rowsAdded_ = 0;
  int error_ = 0;
  bool finished_ = false;
  std::size_t rowBytes_ = 0;
  std::unique_ptr<Png> png_;
  std::vector<std::uint8_t> pixels_;  // PNG_CELL_HEIGHT rows of rowBytes_
};

}  // namespace vantorel::viewer
