// Windows: opening, closing, shadows, titles, and the inside's geometry.
#include <algorithm>
#include <limits>
#include <new>

#include "common/kit/kit_state.h"

namespace vantorel::kit {

namespace {

// Top-left, top, top-right, left, right, bottom-left, bottom, bottom-right.
// The half-block frame puts its top edge in the upper half of its row, its
// bottom edge in the lower half, and its sides in the halves next to the
// inside; the corners use the side halves, so the frame is continuous.
constexpr std::uint8_t kBorderGlyphs[5][8] = {
    {0xDA, 0xC4, 0xBF, 0xB3, 0xB3, 0xC0, 0xC4, 0xD9},  // single
    {0xC9, 0xCD, 0xBB, 0xBA, 0xBA, 0xC8, 0xCD, 0xBC},  // double
    {0xD6, 0xC4, 0xB7, 0xBA, 0xBA, 0xD3, 0xC4, 0xBD},  // single across, double down
    {0xD5, 0xCD, 0xB8, 0xB3, 0xB3, 0xD4, 0xCD, 0xBE},  // double across, single down
    {0xDE, 0xDF, 0xDD, 0xDE, 0xDD, 0xDE, 0xDC, 0xDD},  // half blocks
};

// Index into a style's eight border glyphs.
enum BorderPiece { TopLeft, Top, TopRight, Left, Right, BottomLeft, Bottom, BottomRight };

// Callers check bordered() first, because borderGlyphs gives a null pointer for BorderStyle::None.
void drawTopBorder(Screen& screen, const Window& w) {
  const std::uint8_t* g = borderGlyphs(w.style);
  screen.at(w.top, w.left) = Cell{g[TopLeft], w.borderAttr};
  for (int c = w.left + 1; c < w.right; ++c) screen.at(w.top, c) = Cell{g[Top], w.borderAttr};
  screen.at(w.top, w.right) = Cell{g[TopRight], w.borderAttr};
}

void drawWindow(Screen& screen, const Window& w, std::uint8_t fill) {
  for (int r = w.inTop(); r < w.inTop() + w.inRows(); ++r)
    for (int c = w.inLeft(); c < w.inLeft() + w.inCols(); ++c)
      screen.at(r, c) = Cell{fill, w.insideAttr};
  if (!w.bordered()) return;
  const std::uint8_t* g = borderGlyphs(w.style);
  drawTopBorder(screen, w);
  for (int r = w.top + 1; r < w.bottom; ++r) {
    screen.at(r, w.left) = Cell{g[Left], w.borderAttr};
    screen.at(r, w.right) = Cell{g[Right], w.borderAttr};
  }
  screen.at(w.bottom, w.left) = Cell{g[BottomLeft], w.borderAttr};
  for (int c = w.left + 1; c < w.right; ++c) screen.at(w.bottom, c) = Cell{g[Bottom], w.borderAttr};
  screen.at(w.bottom, w.right) = Cell{g[BottomRight], w.borderAttr};
}

}  // namespace

const std::uint8_t* borderGlyphs(BorderStyle borderStyle) {
  const int style = static_cast<int>(borderStyle);
  if (style < 0 || style >= static_cast<int>(BorderStyle::None)) return nullptr;
  return kBorderGlyphs[style];
}

// The window keeps its cursor relative to its inside: with the inside starting at row 5 and curRow
// 2, the screen cursor goes to row 7. With no window open it is left alone.
void Kit::State::syncCursor() {
  if (const Window* w = active()) {
    screen.cursor.row = w->inTop() + w->curRow;
    screen.cursor.col = w->inLeft() + w->curCol;
  }
}

void Kit::setFillChar(std::uint8_t ch) { state_->fill = ch; }
std::uint8_t Kit::fillChar() const { return state_->fill; }

// Checks and allocations all come before the first change to the screen, the window list or the
// handle counter, so a refused or failed call leaves them as they were. The edges are inclusive.
WindowHandle Kit::openWindow(int top, int left, int bottom, int right, BorderStyle borderStyle,
                             TextAttr borderAttr, TextAttr insideAttr) {
  State& s = *state_;
  if (!Screen::onScreen(top, left) || !Screen::onScreen(bottom, right) || top > bottom ||
      left > right) {
    s.fail(KitError::InvalidCoordinates);
    return 0;
  }
  // A style made from a number may be none of the six.
  if (static_cast<int>(borderStyle) < 0 || static_cast<int>(borderStyle) >= BORDER_STYLES) {
    s.fail(KitError::InvalidBoxType);
    return 0;
  }
  Window w;
  w.top = top;
  w.left = left;
  w.bottom = bottom;
  w.right = right;
  w.style = borderStyle;
  if (w.inRows() < 1 || w.inCols() < 1) {
    s.fail(KitError::InvalidCoordinates);
    return 0;
  }
  w.borderAttr = borderAttr;
  w.insideAttr = insideAttr;
  w.textAttr = insideAttr;
  w.cursorBefore = s.screen.cursor;
  try {
    w.under.reserve(static_cast<std::size_t>((bottom - top + 1) * (right - left + 1)));
    for (int r = top; r <= bottom; ++r)
      for (int c = left; c <= right; ++c) w.under.push_back(s.screen.at(r, c));
    // The most cells addShadow can save, so its push_back never has to allocate. For rows 2 to 4
    // and columns 10 to 14 that is 2 * 2 + 5 = 9.
    w.underShadow.reserve(static_cast<std::size_t>(2 * (bottom - top) + (right - left + 1)));
    // Keeps the push_back below from allocating, since by then the screen has already been drawn
    // over.
    s.windows.reserve(s.windows.size() + 1);
  } catch (const std::bad_alloc&) {
    s.fail(KitError::MemoryAllocation);
    return 0;
  }
  w.handle = s.nextHandle;
  // Wraps to 1, never to 0, because 0 means no window.
  s.nextHandle = s.nextHandle == std::numeric_limits<WindowHandle>::max() ? 1 : s.nextHandle + 1;
  drawWindow(s.screen, w, s.fill);
  // w is moved from here, so the handle is read back from the list.
  s.windows.push_back(std::move(w));
  s.syncCursor();
  return s.windows.back().handle;
}

bool Kit::closeWindow() {
  State& s = *state_;
  Window* w = s.active();
  if (!w) return s.fail(KitError::NoActiveWindow);
  for (const Window::SavedCell& saved : w->underShadow)
    s.screen.at(saved.row, saved.col) = saved.cell;
  std::size_t i = 0;
  // The same row by row order in which openWindow saved the cells, so one running index is enough.
  for (int r = w->top; r <= w->bottom; ++r)
    for (int c = w->left; c <= w->right; ++c) s.screen.at(r, c) = w->under[i++];
  // Copied out because pop_back destroys the window w points to.
  const Cursor before = w->cursorBefore;
  s.windows.pop_back();
  // A window left below gets the cursor at its own position; the saved one counts only when the
  // last window closes. A helpCategory of 0 leaves the current category in force.
  if (Window* now = s.active()) {
    s.syncCursor();
    if (now->helpCategory != 0) s.helpCategory = now->helpCategory;
  } else {
    s.screen.cursor.row = before.row;
    s.screen.cursor.col = before.col;
  }
  return true;
}

bool Kit::addShadow(TextAttr attr) {
  State& s = *state_;
  Window* w = s.active();
  if (!w) return s.fail(KitError::NoActiveWindow);
  // A second pass would save cells that are already shaded, and closing would then leave the
  // shadow behind.
  if (w->shadowed) return true;
  w->shadowed = true;
  // Saves the cell first, then changes only its attribute, so the character under the shadow
  // stays. Positions off the screen are neither shaded nor saved.
  auto shade = [&](int r, int c) {
    if (!Screen::onScreen(r, c)) return;
    w->underShadow.push_back({r, c, s.screen.at(r, c)});
    s.screen.at(r, c).attr = attr;
  };
  // A window on rows 2 to 4 and columns 10 to 14 shades columns 15 and 16 on rows 3 and 4, then
  // columns 12 to 16 on row 5.
  for (int r = w->top + 1; r <= w->bottom; ++r) {
    shade(r, w->right + 1);
    shade(r, w->right + 2);
  }
  for (int c = w->left + 2; c <= w->right + 2; ++c) shade(w->bottom + 1, c);
  return true;
}

bool Kit::setTitle(std::string_view title, TitlePosition position, TextAttr attr) {
  State& s = *state_;
  Window* w = s.active();
  if (!w) return s.fail(KitError::NoActiveWindow);
  if (!w->bordered()) return s.fail(KitError::InvalidParameter);
  // Wipes an earlier title, so that a shorter one leaves no remains; text printOnBorder put in the
  // top edge goes too.
  drawTopBorder(s.screen, *w);
  const int width = w->right - w->left - 1;
  const int n = static_cast<int>(title.size());
  int start = 0;
  // With 10 columns between the corners, a title of 4 starts at 1 on the left, 10 - 1 - 4 = 5 on
  // the right or 5 - 2 = 3 in the centre. One of 9 or more cannot keep a border column free at
  // both ends, so it starts at 0 and is cut to 10.
  if (n > width - 2) {
    title = title.substr(0, static_cast<std::size_t>(std::max(width, 0)));
  } else if (position == TitlePosition::Left) {
    start = 1;
  } else if (position == TitlePosition::Right) {
    start = width - 1 - n;
  } else {
    start = width / 2 - n / 2;
  }
  for (std::size_t i = 0; i < title.size(); ++i)
    s.screen.at(w->top, w->left + 1 + start + static_cast<int>(i)) =
        Cell{static_cast<std::uint8_t>(title[i]), attr};
  return true;
}

// Writes over the edge without redrawing it and cuts the text before the right corner: with 10
// columns between the corners and col 7, 3 characters fit.
bool Kit::printOnBorder(BorderEdge edge, int col, TextAttr attr, std::string_view text) {
  State& s = *state_;
  Window* w = s.active();
  if (!w) return s.fail(KitError::NoActiveWindow);
  if (!w->bordered()) return s.fail(KitError::InvalidParameter);
  const int width = w->right - w->left - 1;
  if (col < 0 || col >= width) return s.fail(KitError::InvalidCoordinates);
  const int row = edge == BorderEdge::Top ? w->top : w->bottom;
  const std::size_t room = static_cast<std::size_t>(width - col);
  for (std::size_t i = 0; i < text.size() && i < room; ++i)
    s.screen.at(row, w->left + 1 + col + static_cast<int>(i)) =
        Cell{static_cast<std::uint8_t>(text[i]), attr};
  return true;
}

WindowHandle Kit::activeWindow() const {
  const Window* w = state_->active();
  return w ? w->handle : 0;
}

int Kit::windowCount() const { return static_cast<int>(state_->windows.size()); }

// With no window open, this and the three calls after it describe the whole screen.
int Kit::insideTop() const {
  const Window* w = state_->active();
  return w ? w->inTop() : 0;
}
int Kit::insideLeft() const {
  const Window* w = state_->active();
  return w ? w->inLeft() : 0;
}
int Kit::insideRows() const {
  const Window* w = state_->active();
  return w ? w->inRows() : SCREEN_ROWS;
}
int Kit::insideCols() const {
  const Window* w = state_->active();
  return w ? w->inCols() : SCREEN_COLS;
}

// Blanks the inside with spaces, whatever the fill character is; border, title and shadow stay. A
// pending wrap is dropped with the cursor's old position.
void Kit::clearWindow() {
  State& s = *state_;
  Window* w = s.active();
  if (!w) {
    s.fail(KitError::NoActiveWindow);
    return;
  }
  for (int r = w->inTop(); r < w->inTop() + w->inRows(); ++r)
    for (int c = w->inLeft(); c < w->inLeft() + w->inCols(); ++c)
      s.screen.at(r, c) = Cell{' ', w->insideAttr};
  w->curRow = w->curCol = 0;
  w->wrapPending = false;
  s.syncCursor();
}

}  // namespace vantorel::kit
