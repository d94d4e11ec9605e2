// Output into the active window: text at a position, each byte shown as its
// glyph, and text at the window's cursor with control bytes interpreted.
#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "common/kit/kit_state.h"

namespace vantorel::kit {

namespace {

constexpr std::uint8_t BEL = 0x07;
constexpr std::uint8_t BS = 0x08;
constexpr std::uint8_t TAB = 0x09;
constexpr std::uint8_t LF = 0x0A;
constexpr std::uint8_t CR = 0x0D;
constexpr std::uint8_t ESC = 0x1B;

// The buffer of one printf(); longer output is truncated.
constexpr std::size_t PRINTF_ROOM = 4096;

}  // namespace

// Neither the row nor the window cursor is handled here: callers check row against inRows() first,
// and the cursor stays where it was. A negative col skips the leading bytes that fall left of the
// inside. With 78 columns inside, "abcd" at col 76 writes "ab" and stops.
void Kit::State::writeClipped(const Window& w, int row, int col, TextAttr attr,
                              std::string_view text) {
  const int cols = w.inCols();
  for (std::size_t i = 0; i < text.size(); ++i) {
    const long c = col + static_cast<long>(i);
    if (c >= cols) break;
    if (c < 0) continue;
    screen.at(w.inTop() + row, w.inLeft() + static_cast<int>(c)) =
        Cell{static_cast<std::uint8_t>(text[i]), attr};
  }
}

void Kit::State::scrollUp(Window& w) {
  const int top = w.inTop(), left = w.inLeft(), rows = w.inRows(), cols = w.inCols();
  // Going from the top down, each row is read before it is overwritten. A window one row high
  // copies nothing and is only blanked below.
  for (int r = 0; r + 1 < rows; ++r)
    for (int c = 0; c < cols; ++c) screen.at(top + r, left + c) = screen.at(top + r + 1, left + c);
  // The new row takes the window's insideAttr, not the current textAttr, so a colour chosen for
  // text does not spread over empty cells.
  for (int c = 0; c < cols; ++c) screen.at(top + rows - 1, left + c) = Cell{' ', w.insideAttr};
}

// Moves to column 0 as well as down. On the last row the cursor row stays and the contents scroll
// instead.
void Kit::State::newline(Window& w) {
  w.wrapPending = false;
  w.curCol = 0;
  if (w.curRow + 1 < w.inRows()) {
    ++w.curRow;
  } else {
    scrollUp(w);
  }
}

// A character in the last column only sets wrapPending; the row change waits for the next
// character. This lets text fill the bottom-right cell without scrolling the top row away.
void Kit::State::putByte(Window& w, std::uint8_t byte) {
  switch (byte) {
    case BEL:
      port.beep();
      return;
    case BS:
      // With a wrap pending the cursor is still on the last column.
      if (w.wrapPending) {
        // Only the flag is dropped, so the next character overwrites the last column. Backspace
        // never erases a cell or climbs to the row above.
        w.wrapPending = false;
      } else if (w.curCol > 0) {
        --w.curCol;
      }
      return;
    case TAB: {
      // After a full row the cursor is at the start of the next row, so the
      // tab moves to that row's first stop.
      if (w.wrapPending) newline(w);
      // Stops lie at multiples of 8: column 3 goes to 8, and 8 goes to 16. In a window 78 columns
      // wide, column 72 would give 80, so the tab starts a new row. Cells passed over keep their
      // contents.
      const int stop = (w.curCol / 8 + 1) * 8;
      if (stop >= w.inCols()) {
        newline(w);
      } else {
        w.curCol = stop;
      }
      return;
    }
    case LF:
      // A pending wrap is cleared rather than added, so a full row followed by LF advances one
      // row, not two.
      newline(w);
      return;
    case CR:
      w.curCol = 0;
      w.wrapPending = false;
      return;
    default:
      break;
  }
  if (w.wrapPending) newline(w);
  screen.at(w.inTop() + w.curRow, w.inLeft() + w.curCol) = Cell{byte, w.textAttr};
  if (w.curCol + 1 < w.inCols()) {
    ++w.curCol;
  } else {
    w.wrapPending = true;
  }
}

bool Kit::printAt(int row, int col, TextAttr attr, std::string_view text) {
  State& s = *state_;
  const Window* w = s.active();
  if (!w) return s.fail(KitError::NoActiveWindow);
  if (row < 0 || row >= w->inRows() || col < 0 || col >= w->inCols())
    return s.fail(KitError::InvalidCoordinates);
  s.writeClipped(*w, row, col, attr, text);
  return true;
}

// Both halves round down separately: 4 characters in 7 columns start at 3 - 2 = 1.
bool Kit::printCentred(int row, TextAttr attr, std::string_view text) {
  State& s = *state_;
  const Window* w = s.active();
  if (!w) return s.fail(KitError::NoActiveWindow);
  if (row < 0 || row >= w->inRows()) return s.fail(KitError::InvalidCoordinates);
  const long width = w->inCols();
  const long n = static_cast<long>(text.size());
  // A text wider than the window starts at its first column and is cut.
  const long start = n > width ? 0 : width / 2 - n / 2;
  s.writeClipped(*w, row, static_cast<int>(start), attr, text);
  return true;
}

// The text ends at col. With col 9, "abc" starts at 7; with col 1, "abcd" loses its first two
// characters and "cd" starts at 0.
bool Kit::printRight(int row, int col, TextAttr attr, std::string_view text) {
  State& s = *state_;
  const Window* w = s.active();
  if (!w) return s.fail(KitError::NoActiveWindow);
  if (row < 0 || row >= w->inRows() || col < 0 || col >= w->inCols())
    return s.fail(KitError::InvalidCoordinates);
  // Characters left of the window's first column are dropped.
  const std::size_t room = static_cast<std::size_t>(col) + 1;
  if (text.size() > room) text.remove_prefix(text.size() - room);
  s.writeClipped(*w, row, col + 1 - static_cast<int>(text.size()), attr, text);
  return true;
}

void Kit::print(std::string_view text) {
  State& s = *state_;
  Window* w = s.active();
  if (!w) {
    s.fail(KitError::NoActiveWindow);
    return;
  }
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<std::uint8_t>(text[i]);
    // ESC, 'A' and an attribute byte change the window's text attribute, which stays in force
    // after the call. The three bytes must arrive in one call: a sequence cut short is shown as
    // ordinary glyphs.
    if (byte == ESC && i + 2 < text.size() && text[i + 1] == 'A') {
      w->textAttr = static_cast<TextAttr>(text[i + 2]);
      i += 2;
      continue;
    }
    s.putByte(*w, byte);
  }
  s.syncCursor();
}

void Kit::printf(const char* format, ...) {
  char buffer[PRINTF_ROOM];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  if (n < 0) return;
  // vsnprintf returns the length the whole output needed, so 5000 is cut to the 4095 bytes stored.
  // Passing a length keeps zero bytes written by %c, such as an attribute of 0.
  print(std::string_view(buffer, std::min(static_cast<std::size_t>(n), sizeof buffer - 1)));
}

void Kit::setTextAttr(TextAttr attr) {
  State& s = *state_;
  if (Window* w = s.active()) {
    w->textAttr = attr;
  } else {
    s.screenTextAttr = attr;
  }
}

TextAttr Kit::textAttr() const {
  const Window* w = state_->active();
  return w ? w->textAttr : state_->screenTextAttr;
}

// Positions count from the window's inside, or from the whole screen when no window is open. A
// refused position leaves the cursor unmoved.
bool Kit::gotoxy(int row, int col) {
  State& s = *state_;
  Window* w = s.active();
  if (!w) {
    if (!Screen::onScreen(row, col)) return s.fail(KitError::InvalidCoordinates);
    s.screen.cursor.row = row;
    s.screen.cursor.col = col;
    return true;
  }
  if (row < 0 || row >= w->inRows() || col < 0 || col >= w->inCols())
    return s.fail(KitError::InvalidCoordinates);
  w->curRow = row;
  w->curCol = col;
  // A wrap left pending would send the next character to the row below the one asked for.
  w->wrapPending = false;
  s.syncCursor();
  return true;
}

int Kit::cursorRow() const {
  const Window* w = state_->active();
  return w ? w->curRow : state_->screen.cursor.row;
}

int Kit::cursorCol() const {
  const Window* w = state_->active();
  return w ? w->curCol : state_->screen.cursor.col;
}

}  // namespace vantorel::kit
