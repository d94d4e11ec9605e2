/*
 * Helpers that read, fill and print regions of a Screen. The readers skip cells that are off the
 * screen, so a region may reach past an edge and simply gives shorter text.
 */
#include "support/screen_text.h"

#include <cstdio>

namespace vantorel::test {

std::string attrText(const kit::Screen& screen, int row, int col, int count) {
  std::string out;
  for (int c = col; c < col + count; ++c)
    if (kit::Screen::onScreen(row, c)) out.push_back(static_cast<char>(screen.at(row, c).attr));
  return out;
}

void fillPattern(kit::Screen& screen) {
  // Characters run from '!' to 'z' and attributes from 1 to 0x7F, so no cell is blank or has
  // attribute 0. Row 2, column 3 gets '!' + 17 = '2' and attribute 21 + 1 = 0x16.
  for (int r = 0; r < kit::SCREEN_ROWS; ++r)
    for (int c = 0; c < kit::SCREEN_COLS; ++c)
      screen.at(r, c) = kit::Cell{static_cast<std::uint8_t>('!' + (r * 7 + c) % 90),
                                  static_cast<TextAttr>((r * 3 + c * 5) % 0x7F + 1)};
}

std::string dump(const kit::Screen& screen, int top, int left, int bottom, int right) {
  std::string out;
  for (int r = top; r <= bottom; ++r) {
    for (int c = left; c <= right; ++c) {
      if (!kit::Screen::onScreen(r, c)) continue;
      const std::uint8_t ch = screen.at(r, c).ch;
      out.push_back(ch >= 0x20 && ch < 0x7F ? static_cast<char>(ch) : '.');
    }
    out += " |";
    for (int c = left; c <= right; ++c) {
      if (!kit::Screen::onScreen(r, c)) continue;
      // Just enough for a blank, two hex digits and the NUL.
      char hex[4];
      std::snprintf(hex, sizeof hex, " %02X", screen.at(r, c).attr);
      out += hex;
    }
    out += '\n';
  }
  return out;
}

std::string bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out.push_back(static_cast<char>(v));
  return out;
}

}  // namespace vantorel::test
