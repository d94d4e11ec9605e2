// The curses port's output: the screen model cell by cell onto the terminal,
// only what changed since the last present, and the screen as text for the
// normal screen after an error end.
#include <algorithm>
#include <cstdio>

#include "common/cp437.h"
#include "common/kit/terminal/curses_state.h"

namespace vantorel::kit {

short CursesPort::State::pairFor(int fg, int bg) {
  short& pair = pairs[static_cast<std::size_t>(fg * 8 + bg)];
  if (pair != 0) return pair;
  // Pairs are made as colours are first used. A terminal with too few pairs
  // for all sixteen by eight falls back to pair 0 (grey on black).
  if (nextPair >= COLOR_PAIRS || nextPair > 0x7FFF) return 0;
  if (init_pair(static_cast<short>(nextPair), static_cast<short>(fg), static_cast<short>(bg)) != OK)
    return 0;
  pair = static_cast<short>(nextPair++);
  return pair;
}

void CursesPort::State::putCell(int row, int col, const Cell& cell) {
  const TextAttr attr = mono ? monochromeAttr(cell.attr) : cell.attr;
  const CellLook look = lookOf(attr, depth);
  attr_t attrs = A_NORMAL;
  if (look.bold) attrs |= A_BOLD;
  if (look.blink) attrs |= A_BLINK;
  if (look.reverse) attrs |= A_REVERSE;
  const short pair = depth == ColourDepth::None ? 0 : pairFor(look.fg, look.bg);
  const wchar_t text[2] = {glyphs[cell.ch], L'\0'};
  cchar_t cc;
  setcchar(&cc, text, attrs, pair, nullptr);
  // Written in place without moving the window's cursor, so the bottom-right
  // cell needs no special case.
  mvwadd_wchnstr(stdscr, row, col, &cc, 1);
}

void CursesPort::State::setCursor(int mode) {
  if (mode == cursorMode) return;
  curs_set(mode);
  cursorMode = mode;
}

void CursesPort::State::draw(const Screen& screen) {
  const int nowRows = getmaxy(stdscr);
  const int nowCols = getmaxx(stdscr);
  if (nowRows != rows || nowCols != cols) {
    rows = nowRows;
    cols = nowCols;
    shadowValid = false;
    werase(stdscr);
  }
  // A terminal smaller than the PC screen shows what fits, and on its last
  // row how large it must be.
  const bool small = rows < SCREEN_ROWS || cols < SCREEN_COLS;
  const int shownRows = std::min(SCREEN_ROWS, small ? rows - 1 : rows);
  const int shownCols = std::min(SCREEN_COLS, cols);
  for (int r = 0; r < shownRows; ++r) {
    for (int c = 0; c < shownCols; ++c) {
      const Cell& cell = screen.at(r, c);
      if (!shadowValid || cell != last.at(r, c)) putCell(r, c, cell);
    }
  }
  if (small && rows > 0) {
    char notice[96];
    std::snprintf(notice, sizeof notice, "The terminal is %d x %d: it must be at least %d x %d",
                  cols, rows, SCREEN_COLS, SCREEN_ROWS);
    wattrset(stdscr, A_REVERSE);
    mvwaddnstr(stdscr, rows - 1, 0, notice, cols);
    wattrset(stdscr, A_NORMAL);
    wclrtoeol(stdscr);
  }

  const Cursor& cursor = screen.cursor;
  const bool shown = cursor.visible && cursor.row >= 0 && cursor.row < shownRows &&
                     cursor.col >= 0 && cursor.col < shownCols;
  setCursor(!shown ? 0 : cursor.shape == CursorShape::Underline ? 1 : 2);
  if (shown) wmove(stdscr, cursor.row, cursor.col);
  wrefresh(stdscr);
  if (motionPending) {
    // Asked for once curses has sent its own mouse mode, which it replaces.
    writeRaw(MOUSE_ALL_MOTION_ON);
    motionPending = false;
  }

  last = screen;
  haveLast = true;
  shadowValid = !small;
}

void CursesPort::present(const Screen& screen) {
  State& s = *state_;
  if (!s.active) return;
  s.checkResume();
  s.draw(screen);
}

std::string CursesPort::State::keptScreenText(const Screen& screen) const {
  std::string out;
  const int width = cols > 0 ? std::min(SCREEN_COLS, cols) : SCREEN_COLS;
  for (int r = 0; r < SCREEN_ROWS; ++r) {
    CellLook previous;
    for (int c = 0; c < width; ++c) {
      const Cell& cell = screen.at(r, c);
      CellLook look = lookOf(mono ? monochromeAttr(cell.attr) : cell.attr, depth);
      // As on the screen: what the terminal cannot show, it does not show.
      look.bold = look.bold && showsBold;
      look.blink = look.blink && showsBlink;
      look.reverse = look.reverse && showsReverse;
      if (c == 0 || look != previous) out += sgrOf(look, depth);
      previous = look;
      if (glyphReplaced[cell.ch]) {
        out += '?';
      } else {
        out += cp437::toUtf8(cell.ch);
      }
    }
    out += "\033[0m\r\n";
  }
  return out;
}

}  // namespace vantorel::kit
