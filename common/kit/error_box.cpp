// The error box: a message in a small red window near the cursor, waiting
// for one key.
#include "common/kit/kit_state.h"

namespace vantorel::kit {

namespace {

constexpr TextAttr BOX_ATTR = 0x4F;      // bright white on red
constexpr TextAttr MESSAGE_ATTR = 0x4E;  // yellow on red
constexpr const char* BOX_TITLE = "[ Error ]";
// Below the cursor as long as the box, two rows down, still fits on the screen.
constexpr int LAST_ROW_BELOW = 20;

}  // namespace

bool Kit::showError(std::string_view message) {
  State& s = *state_;
  const Cursor cursor = s.screen.cursor;
  const WindowHandle window = activeWindow();
  const int windowRow = cursorRow(), windowCol = cursorCol();

  const long width = static_cast<long>(message.size()) + 4;
  if (width > SCREEN_COLS) return s.fail(KitError::InvalidCoordinates);
  const int top = cursor.row <= LAST_ROW_BELOW ? cursor.row + 2 : cursor.row - 4;
  int left = cursor.col;
  if (left + width - 1 > SCREEN_COLS - 1) left = SCREEN_COLS - static_cast<int>(width);

  const std::uint8_t fill = s.fill;
  s.fill = ' ';
  const WindowHandle box = openWindow(top, left, top + 2, left + static_cast<int>(width) - 1,
                                      BorderStyle::Single, BOX_ATTR, BOX_ATTR);
  s.fill = fill;
  if (box == 0) return false;
  setTitle(BOX_TITLE, TitlePosition::Centre, BOX_ATTR);
  printAt(0, 0, MESSAGE_ATTR, " ");
  printAt(0, 1, MESSAGE_ATTR, message);
  s.port.beep();
  s.port.discardTypeahead();
  getKey();
  // A hot key's handler may have closed the box itself.
  if (activeWindow() == box) closeWindow();

  if (activeWindow() == window && window != 0) gotoxy(windowRow, windowCol);
  s.screen.cursor.row = cursor.row;
  s.screen.cursor.col = cursor.col;
  return true;
}

}  // namespace vantorel::kit
