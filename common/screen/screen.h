// The screen model: the 80 x 25 text screen of a PC, cell for cell.
//
// Every window, shadow, title, form and help page draws into one Screen, just
// as the DOS screen memory would hold them: a code page 437 byte and a text
// attribute per cell, plus the hardware cursor. A terminal port presents it;
// tests read it back.
//
// Error style of the screen layer: nothing fails. at() requires a position on
// the screen; text() and the other readers clip. This layer includes neither
// the kit nor a terminal.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/text/text_attr.h"

namespace vantorel::kit {

inline constexpr int SCREEN_ROWS = 25;
inline constexpr int SCREEN_COLS = 80;

struct Cell {
  std::uint8_t ch = ' ';
  TextAttr attr = 0x07;
  friend bool operator==(const Cell&, const Cell&) = default;
};

// The shapes a PC text cursor takes: the usual underline, a full block (the
// kit's insert-mode cursor), or a half block.
enum class CursorShape : std::uint8_t { Underline, HalfBlock, Block };

struct Cursor {
  int row = 0;
  int col = 0;
  bool visible = true;
  CursorShape shape = CursorShape::Underline;
  friend bool operator==(const Cursor&, const Cursor&) = default;
};

class Screen {
 public:
  Screen() = default;

  static bool onScreen(int row, int col) {
    return row >= 0 && row < SCREEN_ROWS && col >= 0 && col < SCREEN_COLS;
  }
  // row and col must be on the screen (see onScreen).
  Cell& at(int row, int col) { return cells_[index(row)][index(col)]; }
  const Cell& at(int row, int col) const { return cells_[index(row)][index(col)]; }

  // Fills the whole screen with one character in one attribute.
  void clear(std::uint8_t ch = ' ', TextAttr attr = 0x07);

  // The characters of a row, or of columns [col, col + count) of it, as the
  // raw code page 437 bytes.
  std::string rowText(int row) const;
  std::string text(int row, int col, int count) const;

  Cursor cursor;
  // The blink bit of an attribute gives a bright background instead of
  // blinking, as with the VGA's blink disabled (iCE colours). Shown so where
  // the terminal has sixteen backgrounds; elsewhere the cells blink.
  bool brightBackgrounds = false;

  friend bool operator==(const Screen&, const Screen&) = default;

 private:
  // Positions on the screen are never negative.
  static constexpr std::size_t index(int n) { return static_cast<std::size_t>(n); }

  std::array<std::array<Cell, SCREEN_COLS>, SCREEN_ROWS> cells_{};
};

}  // namespace vantorel::kit
