// The screens a display file shows a caller, page by page: a page starts on a
// cleared screen and runs to the next clear. Cells go left to right from the
// top-left corner; a line end goes to the start of the next row, and a row
// full at 80 cells wraps to the next one at its 81st. A page keeps only the
// cells written: the rest of its screen is blank, light grey on black.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "common/screen/screen.h"
#include "viewer/display_file.h"

namespace vantorel::viewer {

class Page {
 public:
  int rows() const { return static_cast<int>(rowStarts_.size()); }
  // The cells written on a row, from column 0.
  std::span<const kit::Cell> row(int index) const;

 private:
  friend class PageBuilder;
  std::vector<kit::Cell> cells_;
  std::vector<std::size_t> rowStarts_;  // where each row's cells start in cells_
};

class PageBuilder final : public DisplaySink {
 public:
  void text(std::string_view cells, TextAttr attr) override;
  void lineEnd(TextAttr attr) override;
  void clearScreen(TextAttr attr) override;

  // The pages, in order. Pages with nothing on them (a clear right after
  // another, or at the very start) are left out, but there is always one.
  std::vector<Page> takePages();

 private:
  Page& current();
  std::vector<Page> pages_;
  bool pageOpen_ = false;
  bool rowOpen_ = false;  // the cursor's row has been begun
  int column_ = 0;
};

}  // namespace vantorel::viewer
