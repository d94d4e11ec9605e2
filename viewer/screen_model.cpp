/*
 * Holds the rows of a terminal screen and passes them to the row sink when they are final: a row
 * that scrolls off the top at once, the others when a clear or the end of the file ends the page.
 * Text and erases change the row under the cursor, while cursor moves change only the position.
 * Each row keeps the length in use; cells past it may hold old data and must be filled before the
 * length grows over them.
 */
#include "viewer/screen_model.h"

#include <algorithm>
#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vantorel::viewer {

namespace {

constexpr kit::Cell BLANK{' ', START_ATTR};

// Cells of one attribute from bytes. With SSE2, sixteen bytes at a time
// are interleaved with the attribute: ScreenModel::text takes 10 % of the
// instructions of --utf8 on a bulletin instead of 21 %.
void putCells(kit::Cell* out, const char* bytes, int count, TextAttr attr) {
  int i = 0;
#if defined(__SSE2__)
  // The stores below write character and attribute bytes straight into memory, which is right only
  // for this cell layout.
  static_assert(sizeof(kit::Cell) == 2 && offsetof(kit::Cell, ch) == 0 && offsetof(kit::Cell, attr) == 1);
  const __m128i high = _mm_set1_epi8(static_cast<char>(attr));
  // A count of 40 takes two rounds of 16 here and leaves 8 cells to the loop below.
  for (; i + 16 <= count; i += 16) {
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_unpacklo_epi8(low, high));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 8), _mm_unpackhi_epi8(low, high));
  }
#endif
  for (; i < count; ++i) out[i] = kit::Cell{static_cast<std::uint8_t>(bytes[i]), attr};
}

}  // namespace

ScreenModel::ScreenModel(RowSink& rows, int width, int savedRow, int savedColumn)
    : rows_(rows),
      width_(std::clamp(width, 1, MAX_WIDTH)),
      cells_(new kit::Cell[static_cast<std::size_t>(ROWS) * static_cast<std::size_t>(width_)]),
      savedRow_(std::clamp(savedRow, 0, ROWS - 1)),
      savedColumn_(std::clamp(savedColumn, 0, width_ - 1)) {}

void ScreenModel::text(std::string_view cells, TextAttr attr) {
  const char* p = cells.data();
  const char* const end = p + cells.size();
  while (p < end) {
    kit::Cell* row = cellsOf(row_);
    Row& info = rowInfo_[slot(row_)];
    // The cursor may have moved past the used cells: with length 3 and column 10, cells 3 to 9
    // become blanks.
    if (info.length < column_) std::fill(row + info.length, row + column_, BLANK);
    // The part that fits before the row's end: at most width_ - column_.
    const int part = static_cast<int>(std::min<std::ptrdiff_t>(end - p, width_ - column_));
    putCells(row + column_, p, part, attr);
    p += part;
    column_ += part;
    info.length = std::max(info.length, column_);
    touch();
    // At width 80 and column 78, five bytes put two cells here and three on the next row.
    if (column_ == width_) {
      // The last cell of a row takes the cursor on at once.
      column_ = 0;
      nextRow();
    }
  }
}

void ScreenModel::lineEnd(TextAttr attr) {
  touch();
  rowInfo_[slot(row_)].lineEndAttr = attr;
  column_ = 0;
  nextRow();
}

void ScreenModel::nextRow() {
  if (row_ + 1 < ROWS) {
    ++row_;
  } else {
    scroll();
  }
}

void ScreenModel::scroll() {
  // Only a line end or a wrap on the bottom row scrolls: every row on the
  // screen is a page row then.
  emit(0, rowInfo_[slot(0)].length == width_ ? RowEnd::Wrapped : RowEnd::LineEnd);
  // The top slot is emptied while slot(0) still names it; then first_ moves on, so the rows shift
  // up without any cell being copied.
  rowInfo_[slot(0)] = Row{};
  first_ = slot(1);
  --lastRow_;
}

void ScreenModel::emit(int screenRow, RowEnd end) {
  const Row& info = rowInfo_[slot(screenRow)];
  rows_.row(std::span<const kit::Cell>(cellsOf(screenRow), static_cast<std::size_t>(info.length)),
            info.lineEndAttr, end);
}

void ScreenModel::moveCursor(CursorMove move, int count) {
  switch (move) {
    case CursorMove::Up:
      row_ = std::max(0, row_ - count);
      break;
    case CursorMove::Down:
      // The count is capped before the addition so that a huge one cannot overflow int; Right does
      // the same.
      row_ = std::min(ROWS - 1, row_ + std::min(count, ROWS));
      break;
    case CursorMove::Right:
      column_ = std::min(width_ - 1, column_ + std::min(count, width_));
      break;
    case CursorMove::Left:
      column_ = std::max(0, column_ - count);
      break;
  }
}

void ScreenModel::setCursor(int row, int column) {
  row_ = std::clamp(row, 0, ROWS - 1);
  column_ = std::clamp(column, 0, width_ - 1);
}

void ScreenModel::eraseToRowEnd(TextAttr attr) {
  Row& info = rowInfo_[slot(row_)];
  // Cells past the length already stand for blanks in START_ATTR, so shortening the row is enough.
  // Any other attribute has to be stored to the full width, after which the row is passed on as
  // Wrapped.
  if (attr == START_ATTR) {
    info.length = std::min(info.length, column_);
    return;
  }
  kit::Cell* row = cellsOf(row_);
  if (info.length < column_) std::fill(row + info.length, row + column_, BLANK);
  std::fill(row + column_, row + width_, kit::Cell{' ', attr});
  info.length = width_;
  touch();
}

void ScreenModel::endPage() {
  for (int r = 0; r <= lastRow_; ++r) {
    // A full row is Wrapped even when it is the last one; Open is left for a last row that is not
    // full and still has the cursor on it.
    const RowEnd end = rowInfo_[slot(r)].length == width_ ? RowEnd::Wrapped
                       : r == lastRow_ && row_ == r  ? RowEnd::Open
                                                      : RowEnd::LineEnd;
    emit(r, end);
  }
  for (Row& info : rowInfo_) info = Row{};
  first_ = 0;
  row_ = 0;
  column_ = 0;
  // No row is in use, so ending the page again would emit nothing.
  lastRow_ = -1;
}

void ScreenModel::clearScreen(TextAttr) {
  endPage();
  rows_.pageEnd();
}

void ScreenModel::endOfFile() {
  endPage();
  rows_.fileEnd();
}

}  // namespace vantorel::viewer
