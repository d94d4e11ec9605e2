// The kit's internal state, shared by the files that implement Kit. Private
// to the kit: only common/kit/*.cpp include it.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/kit/kit.h"

namespace vantorel::kit {

// The centre of the screen (row 12, column 40): the virtual mouse pointer
// starts here and is reset here after each movement reported as a key.
inline constexpr int MOUSE_CENTRE_ROW = SCREEN_ROWS / 2;
inline constexpr int MOUSE_CENTRE_COL = SCREEN_COLS / 2;

// One open window: its rectangle, what it covered, and its own cursor, text
// attribute and help category.
struct Window {
  WindowHandle handle = 0;
  int top = 0, left = 0, bottom = 0, right = 0;
  BorderStyle style = BorderStyle::Single;
  TextAttr borderAttr = 0;
  TextAttr insideAttr = 0;
  TextAttr textAttr = 0;
  // The window's cursor, in window positions. wrapPending: a character was
  // just written in the last column; the next one starts a new row.
  int curRow = 0, curCol = 0;
  bool wrapPending = false;
  int helpCategory = 0;
  bool shadowed = false;
  // The screen cursor when the window was opened.
  Cursor cursorBefore;
  // The cells the window's rectangle covered, row by row.
  std::vector<Cell> under;
  // The cells its shadow re-coloured, as they were.
  struct SavedCell {
    int row, col;
    Cell cell;
  };
  std::vector<SavedCell> underShadow;

  bool bordered() const { return style != BorderStyle::None; }
  int inTop() const { return bordered() ? top + 1 : top; }
  int inLeft() const { return bordered() ? left + 1 : left; }
  int inRows() const { return bottom - top + 1 - (bordered() ? 2 : 0); }
  int inCols() const { return right - left + 1 - (bordered() ? 2 : 0); }
};

struct Kit::State {
  explicit State(TerminalPort& p) : port(p) {}

  TerminalPort& port;
  Screen screen;
  std::unique_ptr<Screen> saved;
  std::vector<Window> windows;
  WindowHandle nextHandle = 1;
  KitError error = KitError::None;
  std::uint8_t fill = ' ';
  // The text attribute with no window open.
  TextAttr screenTextAttr = 0x07;
  int helpCategory = 0;

  // The help registration, and the program's stack of help categories.
  struct Help {
    bool defined = false;
    std::string fileName;
    KeyCode key = 0;
    TextAttr windowAttr = 0;
    TextAttr textAttr = 0;
    TextAttr keywordAttr = 0;
    TextAttr selectedAttr = 0;
    HelpOpenHook openHook;
    HelpFileLocator locateFile;
  };
  Help help;
  std::vector<int> helpStack;

  struct HotKey {
    HotKeyHandler handler;
    KeyCode passOn = 0;
  };
  std::map<KeyCode, HotKey> hotKeys;
  int hotKeyDepth = 0;

  MouseMode mouseMode = MouseMode::Off;
  bool pointerShown = false;
  // The pointer position of the last report, and the virtual pointer that
  // movement moves away from the centre.
  bool pointerKnown = false;
  int pointerRow = 0, pointerCol = 0;
  int virtualRow = MOUSE_CENTRE_ROW, virtualCol = MOUSE_CENTRE_COL;

  bool presented = false;
  std::uint64_t lastPresentMs = 0;  // by the port's clock
  bool begun = false;
  bool ended = false;

  Window* active() { return windows.empty() ? nullptr : &windows.back(); }
  const Window* active() const { return windows.empty() ? nullptr : &windows.back(); }
  bool fail(KitError e) {
    error = e;
    return false;
  }
  // Shows the screen through the port now.
  void present();
  // Puts the screen cursor on the active window's cursor.
  void syncCursor();
  // Writes one byte at the window cursor, interpreting BEL, BS, TAB, LF, CR.
  void putByte(Window& w, std::uint8_t byte);
  void newline(Window& w);
  void scrollUp(Window& w);
  // Writes text on one screen row from column col of a window's inside,
  // clipped to the inside, without interpreting any byte.
  void writeClipped(const Window& w, int row, int col, TextAttr attr, std::string_view text);
  void centreVirtualPointer() {
    virtualRow = MOUSE_CENTRE_ROW;
    virtualCol = MOUSE_CENTRE_COL;
  }
  // Mouse report to key; 0 when the report gives none.
  KeyCode mouseKey(const MouseReport& report);
  // The read behind every public key read: presents, reads, maps mouse
  // reports to keys and runs hot keys. nullopt when the deadline passed.
  // With dropDeadlineAfterHotKey, once a hot key has run without a passOn key
  // the rest of the read waits without a deadline.
  std::optional<KeyCode> readKey(std::optional<Ticks> deadline, bool dropDeadlineAfterHotKey);
};

}  // namespace vantorel::kit
