// Inside the curses port: the state its source files share. Only the port's
// own files include this header (and with it curses).
#pragma once

#define NCURSES_NOMACROS 1
#define NCURSES_WIDECHAR 1
#include <ncursesw/curses.h>
#include <termios.h>

#include <array>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/terminal/curses_colours.h"
#include "common/terminal/curses_glyphs.h"
#include "common/terminal/curses_keys.h"
#include "common/terminal/curses_port.h"

namespace vantorel::kit {

// After the first byte of a UTF-8 character, its other bytes are waited for
// this long before it counts as cut short.
inline constexpr int CHARACTER_DELAY_MS = 25;
// The key numbers past KEY_MAX looked at for keys a terminal description
// names itself (ncurses numbers them from KEY_MAX + 1).
inline constexpr int EXTENDED_KEYS_SEEN = 512;

// Mouse movement is only reported in the all-motion mode, which curses does
// not ask for itself; the other modes are named so that every one of them is
// off again at the end, whichever curses chose.
inline constexpr const char* MOUSE_ALL_MOTION_ON = "\033[?1003h";
inline constexpr const char* MOUSE_ALL_OFF = "\033[?1003l\033[?1006l\033[?1002l\033[?1000l";

struct CursesPort::State {
  bool active = false;
  int fd = -1;
  std::FILE* inFile = nullptr;
  std::FILE* outFile = nullptr;
  SCREEN* term = nullptr;
  struct termios found {};  // the terminal's modes at begin()
  std::optional<std::string> unknownType;  // TERM, when begin() found no description

  // --- colours --------------------------------------------------------------
  bool mono = false;
  ColourPlan colours;
  std::array<bool, 16 * 16 + 1> pairMade{};  // by pair number: init_pair done
  int paletteSize = 0;       // colours redefined to the VGA palette (VgaPalette)
  std::string paletteReset;  // the terminal's own "original colours" string
  bool showsBold = true;     // the attributes the terminal can show at all
  bool showsBlink = true;
  bool showsReverse = true;
  bool brightBackgrounds = false;  // the plan has them (showsBrightBackgrounds)
  bool brightNow = false;          // the screen being drawn asks for them

  // --- output ---------------------------------------------------------------
  GlyphTable glyphs{};  // what each byte is shown as
  Screen last;  // the screen last presented
  bool haveLast = false;
  bool shadowValid = false;  // the terminal shows `last` cell for cell
  int rows = 0;
  int cols = 0;
  int cursorMode = -1;        // the last curs_set() given
  std::string resetSequence;  // written by signal handlers

  // --- input ----------------------------------------------------------------
  ByteDecoder bytes;
  KeyDecoder decoder;
  std::vector<TermInput> pending;  // read, not yet decoded
  int escDelayMs = DEFAULT_ESC_DELAY_MS;  // for the rest of an escape sequence
  bool mouse = false;
  bool motionPending = false;  // all-motion mouse mode still to be asked for

  // curses_port.cpp
  bool openTerminal();
  void closeFiles();
  void reenter();
  std::string clearWithoutAlternateScreen() const;
  // Straight to the terminal. curses' own putp() writes to standard output,
  // which may be redirected, so sequences curses does not send itself go
  // here, at points where curses has nothing left unwritten.
  void writeRaw(std::string_view text) const;
  // curses_screen.cpp
  void draw(const Screen& screen);
  struct NoticeArea {
    int top = 0, left = 0, height = 0, width = 0;
    bool covers(int row, int col) const {
      return row >= top && row < top + height && col >= left && col < left + width;
    }
  };
  NoticeArea drawSizeNotice();
  void putCell(int row, int col, const Cell& cell);
  int pairFor(int fg, int bg);
  void setVgaPalette();
  void setCursor(int mode);
  std::string keptScreenText(const Screen& screen) const;
  // curses_input.cpp
  bool readUnit(int timeoutMs);
  bool awaitInput(int timeoutMs) const;
  void endIfTerminalGone() const;
  int takeUnit(int timeoutMs);
  bool pushUnit(int unit);
  void checkResume();
};

// A terminfo string capability without its padding ("$<2>"), or "" when the
// terminal has none.
std::string capability(const char* name);

}  // namespace vantorel::kit
