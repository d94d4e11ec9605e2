// The curses port's output: the screen model cell by cell onto the terminal,
// only what changed since the last present, and the screen as text for the
// normal screen after an error end.
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <cwchar>

#include "common/terminal/curses_state.h"

namespace vantorel::kit {

// Pairs are made as their colours are first used.
int CursesPort::State::pairFor(int fg, int bg) {
  const int pair = pairOf(colours, fg, bg);
  if (pair > 0 && !pairMade[static_cast<std::size_t>(pair)]) {
    // fg and bg are colour numbers 0-15.
    init_extended_pair(pair, colours.number[static_cast<std::size_t>(fg)],
                       colours.number[static_cast<std::size_t>(bg)]);
    pairMade[static_cast<std::size_t>(pair)] = true;
  }
  return pair;
}

void CursesPort::State::setVgaPalette() {
  for (int c = 0; c < paletteSize; ++c) {
    const Rgb1000 vga = vgaColour(c);
    init_color(static_cast<short>(c), vga.r, vga.g, vga.b);
  }
}

void CursesPort::State::putCell(int row, int col, const Cell& cell) {
  const TextAttr attr = mono ? monochromeAttr(cell.attr) : cell.attr;
  const CellLook look = lookOf(attr, colours.depth, brightNow && brightBackgrounds);
  attr_t attrs = A_NORMAL;
  if (look.bold) attrs |= A_BOLD;
  if (look.blink) attrs |= A_BLINK;
  if (look.reverse) attrs |= A_REVERSE;
  const Glyph& glyph = glyphs[cell.ch];
  if (glyph.lineDrawing) attrs |= A_ALTCHARSET;
  const short pair =
      static_cast<short>(colours.depth == ColourDepth::None ? 0 : pairFor(look.fg, look.bg));
  const wchar_t text[2] = {glyph.ch, L'\0'};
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

// The size notice: what size is needed and how big the terminal is, in
// reverse video (which every terminal shows), framed where there is room
// (it fits in 40 columns), centred over what fits of the screen.
CursesPort::State::NoticeArea CursesPort::State::drawSizeNotice() {
  char lines[3][64];
  std::snprintf(lines[0], sizeof lines[0], "The screen needs %d x %d;", SCREEN_COLS, SCREEN_ROWS);
  std::snprintf(lines[1], sizeof lines[1], "this terminal is %d x %d.", cols, rows);
  std::snprintf(lines[2], sizeof lines[2], "Enlarge it to see it all.");
  int textWidth = 0;
  for (const char* line : lines) textWidth = std::max(textWidth, static_cast<int>(std::strlen(line)));
  const bool framed = cols >= textWidth + 4 && rows >= 5;
  const int margin = framed ? 2 : 0;
  NoticeArea area;
  area.height = framed ? 5 : std::min(3, rows);
  area.width = std::min(cols, textWidth + 2 * margin);
  area.top = (rows - area.height) / 2;
  area.left = (cols - area.width) / 2;
  wattr_set(stdscr, A_REVERSE, 0, nullptr);
  for (int r = 0; r < area.height; ++r)
    mvwhline(stdscr, area.top + r, area.left, ' ', area.width);
  if (framed) {
    const int bottom = area.top + area.height - 1;
    const int right = area.left + area.width - 1;
    mvwhline_set(stdscr, area.top, area.left + 1, WACS_HLINE, area.width - 2);
    mvwhline_set(stdscr, bottom, area.left + 1, WACS_HLINE, area.width - 2);
    mvwvline_set(stdscr, area.top + 1, area.left, WACS_VLINE, area.height - 2);
    mvwvline_set(stdscr, area.top + 1, right, WACS_VLINE, area.height - 2);
    mvwadd_wch(stdscr, area.top, area.left, WACS_ULCORNER);
    mvwadd_wch(stdscr, area.top, right, WACS_URCORNER);
    mvwadd_wch(stdscr, bottom, area.left, WACS_LLCORNER);
    mvwadd_wch(stdscr, bottom, right, WACS_LRCORNER);
  }
  const int textRows = framed ? 3 : area.height;
  for (int i = 0; i < textRows; ++i)
    mvwaddnstr(stdscr, area.top + (framed ? 1 : 0) + i, area.left + margin, lines[i],
               area.width - 2 * margin);
  wattr_set(stdscr, A_NORMAL, 0, nullptr);
  return area;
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
  if (screen.brightBackgrounds != brightNow) {
    brightNow = screen.brightBackgrounds;
    shadowValid = false;
  }
  // A terminal smaller than the PC screen shows what fits, and over it a
  // notice of the size it must be.
  const bool small = rows < SCREEN_ROWS || cols < SCREEN_COLS;
  const int shownRows = std::min(SCREEN_ROWS, rows);
  const int shownCols = std::min(SCREEN_COLS, cols);
  for (int r = 0; r < shownRows; ++r) {
    for (int c = 0; c < shownCols; ++c) {
      const Cell& cell = screen.at(r, c);
      if (!shadowValid || cell != last.at(r, c)) putCell(r, c, cell);
    }
  }
  const NoticeArea notice = small ? drawSizeNotice() : NoticeArea{};

  const Cursor& cursor = screen.cursor;
  const bool shown = cursor.visible && cursor.row >= 0 && cursor.row < shownRows &&
                     cursor.col >= 0 && cursor.col < shownCols &&
                     !notice.covers(cursor.row, cursor.col);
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
  s.endIfTerminalGone();
  s.checkResume();
  s.draw(screen);
}

std::string CursesPort::State::keptScreenText(const Screen& screen) const {
  // Line-drawing glyphs go out in the terminal's alternate set, as curses
  // found it in the description (or as curses' ASCII stand-in where the
  // terminal has no such glyph); the rest in the locale's encoding.
  const std::string lineDrawingOn = capability("smacs");
  const std::string lineDrawingOff = capability("rmacs");
  auto glyphText = [&](std::uint8_t byte) -> std::string {
    const Glyph& glyph = glyphs[byte];
    if (glyph.lineDrawing) {
      const chtype shown = NCURSES_ACS(glyph.ch);
      const char ch = static_cast<char>(shown & A_CHARTEXT);
      if (shown & A_ALTCHARSET) return lineDrawingOn + ch + lineDrawingOff;
      return std::string(1, ch);
    }
    char encoded[MB_LEN_MAX];
    std::mbstate_t state{};
    const std::size_t length = std::wcrtomb(encoded, glyph.ch, &state);
    return length == static_cast<std::size_t>(-1) ? std::string("?")
                                                   : std::string(encoded, length);
  };
  std::string out = capability("enacs");
  const int width = cols > 0 ? std::min(SCREEN_COLS, cols) : SCREEN_COLS;
  for (int r = 0; r < SCREEN_ROWS; ++r) {
    CellLook previous;
    for (int c = 0; c < width; ++c) {
      const Cell& cell = screen.at(r, c);
      CellLook look = lookOf(mono ? monochromeAttr(cell.attr) : cell.attr, colours.depth,
                             screen.brightBackgrounds && brightBackgrounds);
      // As on the screen: what the terminal cannot show, it does not show.
      look.bold = look.bold && showsBold;
      look.blink = look.blink && showsBlink;
      look.reverse = look.reverse && showsReverse;
      if (c == 0 || look != previous) out += sgrOf(look, colours);
      previous = look;
      out += glyphText(cell.ch);
    }
    out += "\033[0m\r\n";
  }
  return out;
}

}  // namespace vantorel::kit
