// The caller's screen a display file is drawn on, and the rows it leaves.
//
// The screen is ROWS rows of width columns (80 unless wide art asks for
// more) at the bottom of a page that grows as the screen scrolls: the
// cursor's rows count from the screen's top row, and when a line end or a
// wrap takes the cursor below the bottom row the screen scrolls by one, its
// top row leaving it. A row that leaves the screen is final and goes to the
// row sink at once; at a clear or the end of the file the rows still on the
// screen follow, and the page ends. Memory holds the screen's rows only,
// however long the page.
//
// As ANSI.SYS does it, writing a row's last cell moves the cursor at once to
// column 0 of the next row: a full row followed by a line end leaves an
// empty row between. Cursor moves stop at the screen's edges. Erasing to the
// end of a row writes blanks in the colours given from the cursor on (on
// light grey on black it shortens the row instead, since the rest of a row
// is blank).
//
// A page's rows are those written on or left by a line end, and every row
// above one of them: the cursor resting on an empty row after the last line
// end adds none. Each row goes out as its cells from column 0 up to the last
// one written (a cell never written but before that one is a blank, ' ' on
// light grey on black).
//
// Errors: none.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "common/screen/screen.h"
#include "viewer/display_file.h"

namespace vantorel::viewer {

// How a row was left, for writers whose terminal wraps on its own.
enum class RowEnd : std::uint8_t {
  Wrapped,  // the row is full: the terminal's wrap takes the cursor on
  LineEnd,  // the cursor left it otherwise: a line end takes it on
  Open,     // the page's last row, the cursor still on it
};

class RowSink {
 public:
  virtual ~RowSink() = default;
  // A page's next row. lineEndAttr: the colours of the last line end that
  // left it, or -1 when none did.
  virtual void row(std::span<const kit::Cell> cells, int lineEndAttr, RowEnd end) = 0;
  // A clear: the page's rows have all been handed over (a page may have
  // none).
  virtual void pageEnd() = 0;
  // The end of the file, after the last page's rows.
  virtual void fileEnd() = 0;
};

class ScreenModel final : public DisplaySink {
 public:
  static constexpr int ROWS = kit::SCREEN_ROWS;
  static constexpr int MAX_WIDTH = 1024;

  // width is taken as 1 to MAX_WIDTH.
  explicit ScreenModel(RowSink& rows, int width = kit::SCREEN_COLS, int savedRow = 0, int savedColumn = 0);

  void text(std::string_view cells, TextAttr attr) override;
  void lineEnd(TextAttr attr) override;
  void clearScreen(TextAttr attr) override;
  void carriageReturn() override { column_ = 0; }
  void moveCursor(CursorMove move, int count) override;
  void setCursor(int row, int column) override;
  void saveCursor() override {
    savedRow_ = row_;
    savedColumn_ = column_;
  }
  void restoreCursor() override {
    row_ = savedRow_;
    column_ = savedColumn_;
  }
  void eraseToRowEnd(TextAttr attr) override;
  void endOfFile() override;

  int width() const { return width_; }
  int savedRow() const { return savedRow_; }
  int savedColumn() const { return savedColumn_; }

 private:
  struct Row {
    int length = 0;        // cells written, from column 0
    int lineEndAttr = -1;  // see RowSink::row
  };
  kit::Cell* cellsOf(int screenRow) { return cells_.get() + static_cast<std::size_t>(slot(screenRow)) * static_cast<std::size_t>(width_); }
  int slot(int screenRow) const { return (first_ + screenRow) % ROWS; }
  // The cursor's row has a cell at the cursor's column, or a line end left
  // it: it counts as a page row.
  void touch() {
    if (row_ > lastRow_) lastRow_ = row_;
  }
  // To the next row, scrolling at the bottom.
  void nextRow();
  // Hands over the top row and takes a fresh one in at the bottom.
  void scroll();
  void emit(int screenRow, RowEnd end);
  // Hands over the rows left and starts a fresh page.
  void endPage();

  RowSink& rows_;
  int width_;
  std::unique_ptr<kit::Cell[]> cells_;  // ROWS rows of width_, a ring
  Row rowInfo_[ROWS];
  int first_ = 0;     // the slot of the screen's top row
  int row_ = 0;       // the cursor, on the screen
  int column_ = 0;
  int lastRow_ = -1;  // the screen's last page row; -1 when a scroll took them all
  int savedRow_;
  int savedColumn_;
};

}  // namespace vantorel::viewer
