// A display file as the written forms and the pager read it: the drawn
// bytes (those before a SAUCE record's data end), the screen's width and
// the iCE flag the record gives, and one page of it or all.
//
// Errors: readArt() returns 0 or the errno of a failed seek or read; the
// filter cannot fail.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "common/screen/screen.h"
#include "viewer/sauce.h"
#include "viewer/screen_model.h"

namespace vantorel::viewer {

struct ArtInput {
  int fd = -1;               // seekable, the caller's
  std::uint64_t start = 0;   // where the file's bytes begin on fd
  std::uint64_t dataEnd = UINT64_MAX;  // the offset of the first byte not drawn
  int width = kit::SCREEN_COLS;
  std::optional<Sauce> sauce;
};

// The record at the end of the file on fd (seekable, its offset at start),
// and what it says of the drawing: its data end and, for character data
// with a width of 1 to ScreenModel::MAX_WIDTH, the width.
ArtInput artInput(int fd, std::uint64_t start);

// Reads the drawn bytes from start, through a screen, into rows.
int readArt(const ArtInput& input, RowSink& rows);

// Hands on the rows of one page (counted from 1 as the pager counts them:
// pages without rows are left out) and the end of the file, or with page 0
// everything. Counts the pages and the rows handed on.
class PageFilter final : public RowSink {
 public:
  PageFilter(RowSink& next, int page) : next_(next), page_(page) {}

  void row(std::span<const kit::Cell> cells, int lineEndAttr, RowEnd end) override;
  void pageEnd() override;
  void fileEnd() override { next_.fileEnd(); }

  // The pages of the file, at least 1, once its end was read.
  int pages() const { return pages_ > 0 ? pages_ : 1; }
  std::uint64_t rowsPassed() const { return rowsPassed_; }

 private:
  RowSink& next_;
  int page_;
  int pages_ = 0;
  bool pageHasRows_ = false;
  std::uint64_t rowsPassed_ = 0;
};

// Takes rows and does nothing with them, for a pass that only counts.
class NoRows final : public RowSink {
 public:
  void row(std::span<const kit::Cell>, int, RowEnd) override {}
  void pageEnd() override {}
  void fileEnd() override {}
};

}  // namespace vantorel::viewer
