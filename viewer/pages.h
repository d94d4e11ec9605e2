// The screens a display file shows a caller, page by page: a page starts on a
// cleared screen and runs to the next clear, its rows as the screen
// (screen_model.h) leaves them. A page keeps only the cells written: the
// rest of its screen is blank, light grey on black.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "common/screen/screen.h"
#include "viewer/display_file.h"
#include "viewer/screen_model.h"

namespace vantorel::viewer {

// A page's rows, or of a long page only those of a window of them: rows()
// counts them all, row() gives those held.
class Page {
 public:
  int rows() const { return rows_; }
  // The first row held and the row after the last.
  int firstHeld() const { return firstHeld_; }
  int endHeld() const { return firstHeld_ + static_cast<int>(rowStarts_.size()); }
  // The cells written on a row held, from column 0.
  std::span<const kit::Cell> row(int index) const;

 private:
  friend class PageBuilder;
  std::vector<kit::Cell> cells_;
  std::vector<std::size_t> rowStarts_;  // where each held row's cells start in cells_
  int rows_ = 0;
  int firstHeld_ = 0;
};

// The pages of a file, one at a time: the page asked for stays valid until
// the next call of page(). It holds at least the rows from top to top +
// rowsWanted (those there are). Errors: none; a page that cannot be read
// shows what was read of it.
class PageSource {
 public:
  virtual ~PageSource() = default;
  virtual int pageCount() const = 0;
  virtual const Page& page(int index, int top, int rowsWanted) = 0;
};

// Pages held in memory.
class PagesInMemory final : public PageSource {
 public:
  explicit PagesInMemory(std::vector<Page> pages) : pages_(std::move(pages)) {}
  int pageCount() const override { return static_cast<int>(pages_.size()); }
  const Page& page(int index, int, int) override { return pages_[static_cast<std::size_t>(index)]; }

 private:
  std::vector<Page> pages_;
};

// Where a run of pages starts in a display file: the offset of the byte
// after the clear before its first page (0 at the start of the file), and
// the terminal's state there.
struct PageMark {
  std::uint64_t offset = 0;
  TerminalState state;
};
// A mark for every PAGES_PER_MARK pages of a file of tiny pages: kept small.
static_assert(sizeof(PageMark) <= 16);

// The pages of a display file on a descriptor that can seek, read from the
// file as they are shown: memory holds a mark for every PAGES_PER_MARK pages
// and the cells of at most HELD_ROWS rows of one page, however large the
// file and its pages. A page longer than that is read again from its start
// for a window of rows that does not hold the rows asked for.
class PagesInFile final : public PageSource {
 public:
  static constexpr int PAGES_PER_MARK = 16;
  static constexpr int HELD_ROWS = 1024;

  // Reads the whole file once, from its start, for the marks, on a screen
  // width columns wide; the bytes from dataEnd on (a SAUCE record) are not
  // read. Returns 0, or the errno of a failed read or seek. fd stays the
  // caller's.
  int index(int fd, int width = kit::SCREEN_COLS, std::uint64_t dataEnd = UINT64_MAX);

  int pageCount() const override { return pageCount_; }
  const Page& page(int index, int top, int rowsWanted) override;
  const std::vector<PageMark>& marks() const { return marks_; }

 private:
  int fd_ = -1;
  int width_ = kit::SCREEN_COLS;
  std::uint64_t dataEnd_ = UINT64_MAX;
  int pageCount_ = 1;
  std::vector<PageMark> marks_;
  Page shown_;
  int shownIndex_ = -1;
};

class PageBuilder final : public RowSink {
 public:
  // Each page holds the cells of rows firstHeld to firstHeld + rowsHeld
  // only, and counts the others.
  explicit PageBuilder(int firstHeld = 0, int rowsHeld = INT_MAX)
      : firstHeld_(firstHeld), rowsHeld_(rowsHeld) {}

  void row(std::span<const kit::Cell> cells, int lineEndAttr, RowEnd end) override;
  void pageEnd() override { pageOpen_ = false; }
  void fileEnd() override { pageOpen_ = false; }

  // The pages, in order. Pages without rows (a clear right after another,
  // or at the very start) are left out, but there is always one.
  std::vector<Page> takePages();

 private:
  bool held(const Page& page) const {
    return page.rows_ - 1 >= firstHeld_ && page.rows_ - 1 - firstHeld_ < rowsHeld_;
  }
  int firstHeld_;
  int rowsHeld_;
  std::vector<Page> pages_;
  bool pageOpen_ = false;
};

}  // namespace vantorel::viewer
