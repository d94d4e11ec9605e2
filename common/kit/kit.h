// The window kit: windows, output, keys and hot keys, timed waits, the mouse
// as keys, and the error box, all drawn into one Screen model and shown
// through a TerminalPort.
//
// Geometry: screen rows 0-24, columns 0-79. Positions inside a window count
// from the first cell inside its border, or from its own top-left cell when it
// has none. Output goes to the active window, the last one opened.
//
// Error style of the kit: an operation that can fail returns bool (or a
// WindowHandle of 0) and records a KitError, read back with lastError() and
// lastErrorText(). The kit does not set errno for its caller and throws no
// exception of its own (failed allocations become MemoryAllocation); an
// exception thrown by a hot-key handler, such as the program's ProgramExit,
// passes through the key read that ran the handler. Ending the program is the
// program's decision, never the kit's.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/screen/keys.h"
#include "common/screen/screen.h"
#include "common/terminal/port.h"

namespace vantorel::kit {

// Border styles, by the kit's numbers.
// The glyphs, as code page 437 bytes in the order top-left, top, top-right,
// left, right, bottom-left, bottom, bottom-right:
enum class BorderStyle : int {
  Single = 0,                          // ┌─┐││└─┘  DA C4 BF B3 B3 C0 C4 D9
  Double = 1,                          // ╔═╗║║╚═╝  C9 CD BB BA BA C8 CD BC
  SingleHorizontalDoubleVertical = 2,  // ╓─╖║║╙─╜  D6 C4 B7 BA BA D3 C4 BD
  DoubleHorizontalSingleVertical = 3,  // ╒═╕││╘═╛  D5 CD B8 B3 B3 D4 CD BE
  HalfBlock = 4,                       // ▐▀▌▐▌▐▄▌  DE DF DD DE DD DE DC DD
  None = 5,                            // the whole rectangle is the inside
};
inline constexpr int BORDER_STYLES = 6;
// The eight border glyphs of a style; nullptr for None or an unknown style.
const std::uint8_t* borderGlyphs(BorderStyle borderStyle);

enum class TitlePosition { Left, Centre, Right };
enum class BorderEdge { Top, Bottom };

// The kit's last error, with the texts it reports.
enum class KitError {
  None,
  MemoryAllocation,    // "Memory allocation error"
  InvalidCoordinates,  // "Invalid coordinates"
  InvalidBoxType,      // "Invalid box type"
  NoActiveWindow,      // "No active window"
  InvalidParameter,    // "Invalid parameter"
  NoHelpRecord,        // "No help record defined"
  HelpStackOverflow,   // "Help stack overflow"
};
const char* kitErrorText(KitError error);

// Handle of an open window; 0 means the open failed.
using WindowHandle = int;

// How mouse actions read (the kit's mouse levels).
enum class MouseMode {
  Off = 0,
  Keys = 3,  // buttons as Enter and ESC, movement as cursor keys
};

class HelpWindow;

class Kit {
 public:
  explicit Kit(TerminalPort& port);
  ~Kit();
  Kit(const Kit&) = delete;
  Kit& operator=(const Kit&) = delete;

  // --- session ----------------------------------------------------------------
  // Starts the terminal (full-screen mode). False when there is no usable
  // terminal.
  bool beginSession();
  // Gives the terminal back with the final screen: Restore as it was found,
  // KeepScreen with what was drawn left visible. Safe to call twice;
  // the destructor ends a session that was begun and not yet ended (Restore).
  void endSession(EndMode mode);
  // Saves the whole screen and the cursor as found, for restoreScreen().
  // Returns false (last error MemoryAllocation) when the copy cannot be made.
  bool saveScreen();
  // Restores the saved screen and cursor and frees the copy. Every window
  // still open is discarded.
  void restoreScreen();
  Screen& screen();
  const Screen& screen() const;
  TerminalPort& port();
  // Presents the screen now.
  void present();
  // Presents only when the last present is PRESENT_INTERVAL_MS or more ago by
  // the port's clock, so fast batch output is not slowed down by drawing
  // frames nobody can read.
  void presentSoon();
  static constexpr std::uint64_t PRESENT_INTERVAL_MS = 30;

  KitError lastError() const;
  const char* lastErrorText() const;
  // For the kit's own layers (forms, help) to report through the same error.
  void setLastError(KitError error);

  // --- windows ----------------------------------------------------------------
  void setFillChar(std::uint8_t ch);
  std::uint8_t fillChar() const;
  // Opens a window over the rectangle from top, left to bottom, right, its
  // inside filled with the fill character. Returns 0, with the kit's last
  // error, for a rectangle off the screen or without an inside (Invalid
  // coordinates) or a style outside the six (Invalid box type).
  WindowHandle openWindow(int top, int left, int bottom, int right, BorderStyle borderStyle,
                          TextAttr borderAttr, TextAttr insideAttr);
  // Closes the active window, bringing back what was under it and its shadow.
  // The screen cursor goes to the cursor of the window now active (with none
  // left, to where it stood when the window was opened).
  bool closeWindow();
  // Gives the active window a shadow (once): the cells two columns right of
  // it, from its second row to its last, and the row below it, from its third
  // column to two columns past its right edge, take attr and keep their
  // characters. Clipped at the screen's edge.
  bool addShadow(TextAttr attr = 0x08);
  // On the top border, replacing any earlier title. Over the w = right - left
  // - 1 cells between the corners: left starts at cell 1, right ends at cell
  // w - 2, centred starts at w/2 - n/2; a title longer than w - 2 starts at
  // cell 0 and is cut at w characters. Fails (InvalidParameter) on a window
  // without a border.
  bool setTitle(std::string_view title, TitlePosition position, TextAttr attr);
  // Text on the active window's top or bottom border, from column col of the
  // cells between its corners (the columns of its inside), cut at the corner
  // and written over whatever stands there. Fails (InvalidParameter) on a
  // window without a border, (InvalidCoordinates) for a column outside.
  bool printOnBorder(BorderEdge edge, int col, TextAttr attr, std::string_view text);
  WindowHandle activeWindow() const;
  int windowCount() const;
  // The active window's inside: screen position of its inner row 0, column 0,
  // and its size. With no window open, the whole screen.
  int insideTop() const;
  int insideLeft() const;
  int insideRows() const;
  int insideCols() const;
  // Fills the active window's inside with blanks in its inside attribute and
  // puts its cursor at 0,0.
  void clearWindow();

  // --- output -----------------------------------------------------------------
  // At a window row and column, without interpreting control bytes; what
  // passes the window's right edge is cut. False when the position is outside
  // the window.
  bool printAt(int row, int col, TextAttr attr, std::string_view text);
  bool printCentred(int row, TextAttr attr, std::string_view text);
  // Right-aligned so that the text's last character stands in column col.
  bool printRight(int row, int col, TextAttr attr, std::string_view text);
  // At the window's cursor in the current text attribute, interpreting BEL,
  // BS, TAB, LF, CR and ESC "A" attr; wraps at the right edge and scrolls the
  // inside at the bottom.
  void print(std::string_view text);
  void printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void setTextAttr(TextAttr attr);
  TextAttr textAttr() const;
  // The active window's cursor (window positions); moves the screen cursor.
  // With no window open, positions are screen positions. False (last error
  // InvalidCoordinates) outside the window.
  bool gotoxy(int row, int col);
  int cursorRow() const;
  int cursorCol() const;

  // --- the text cursor ------------------------------------------------------------
  void hideCursor();
  void showCursor();
  bool cursorVisible() const;
  void setCursorShape(CursorShape shape);

  // --- keys -------------------------------------------------------------------
  using HotKeyHandler = std::function<void()>;
  // Registers (or replaces) a hot key: when it is read inside any key read of
  // the kit, the handler runs there; afterwards passOn (0: none) is handed to
  // the interrupted read as if typed. The cursor's shape, position and
  // visibility are kept around the handler. False (last error
  // MemoryAllocation) when there is no room for it; nothing changes then.
  bool addHotKey(KeyCode code, HotKeyHandler handler, KeyCode passOn = 0);
  void removeHotKey(KeyCode code);
  // One key, hot keys and mouse acted upon. Presents the screen first.
  KeyCode getKey();
  // Discards typeahead, then waits up to limit ticks for a key, which is
  // consumed. Returns the key, or -1 on time-out. Once a hot key has acted,
  // the wait goes on without a time limit; a hot key's passOn key ends it.
  int timedKeyWait(Ticks limit);
  // One key from set (compared as typed), Enter taking defaultChoice, ESC
  // giving 0; other keys are ignored. The answer is written at the cursor.
  char getChoice(std::string_view set, char defaultChoice);
  // Drops keys typed ahead, without hot-key processing.
  void discardTypeahead();
  // Sounds the terminal's bell.
  void beep();

  // --- mouse -------------------------------------------------------------------
  bool mousePresent();
  void setMouseMode(MouseMode mode);
  MouseMode mouseMode() const;
  void showMousePointer();
  void hideMousePointer();
  bool mousePointerShown() const;
  // A terminal cannot move its pointer: placing it only starts the counting
  // of movement afresh, from wherever the next report finds the pointer.
  void placeMousePointer(int row, int col);

  // --- help ------------------------------------------------------------------------
  // Registers the help: the help file's name (upper-cased; shown in "Help
  // file not found"), the key that opens the help window, the window's
  // attributes (border, inside, title and page indicator; help text and
  // messages; keywords; the selected keyword), a routine run each time the
  // window has been drawn, and the routine that lists the paths to try for
  // the file, in order, each time help is shown (without one, the name itself
  // is opened). The key becomes a hot key that hands nothing on. False (last
  // error MemoryAllocation) when the hot key cannot be registered; nothing is
  // stored then. The file is not looked at here. A later call replaces the
  // earlier.
  using HelpOpenHook = std::function<void()>;
  using HelpFileLocator = std::function<std::vector<std::string>(std::string_view fileName)>;
  bool defineHelp(std::string_view fileName, KeyCode helpKey, TextAttr windowAttr,
                  TextAttr textAttr, TextAttr keywordAttr, TextAttr selectedAttr,
                  HelpOpenHook openHook, HelpFileLocator locateFile = {});
  bool helpDefined() const;
  // Sets the current category (0: none) and stores it with the active
  // window; when a window closes, the stored category (if not 0) of the
  // window now active becomes current again. False (last error NoHelpRecord),
  // changing nothing, before help is registered.
  bool setHelpCategory(int category);
  int helpCategory() const;
  // Copies the current category onto the help stack of 20, which the help
  // window falls back on while the current category is 0. False with
  // NoHelpRecord before help is registered or while the current category is
  // 0, with HelpStackOverflow when the stack is full.
  bool pushHelpCategory();
  int helpStackSize() const;

  // --- the error box --------------------------------------------------------------
  // A three-row box near the cursor titled "[ Error ]" with the message; beeps,
  // discards typeahead, waits for one key (hot keys live), closes, and puts
  // the cursor back. The box's top row is two rows below the cursor (cursor
  // row 20 or less) or four above it; it is the message plus 4 wide, from the
  // cursor's column or shifted left to end in column 79. False, with the
  // window's error, when the box cannot be opened (a message wider than 76).
  bool showError(std::string_view message);

 private:
  friend class HelpWindow;
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace vantorel::kit
