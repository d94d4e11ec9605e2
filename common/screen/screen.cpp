/*
 * Fills the cell grid and reads rows back as raw bytes, without their attributes.
 */
#include "common/screen/screen.h"

namespace vantorel::kit {

void Screen::clear(std::uint8_t ch, TextAttr attr) {
  for (auto& row : cells_) row.fill(Cell{ch, attr});
}

std::string Screen::rowText(int row) const { return text(row, 0, SCREEN_COLS); }

std::string Screen::text(int row, int col, int count) const {
  std::string out;
  if (row < 0 || row >= SCREEN_ROWS) return out;
  // Columns off either edge are skipped, not padded: text(0, 78, 5) returns two characters.
  for (int c = col; c < col + count && c < SCREEN_COLS; ++c) {
    if (c >= 0) out.push_back(static_cast<char>(at(row, c).ch));
  }
  return out;
}

}  // namespace vantorel::kit
