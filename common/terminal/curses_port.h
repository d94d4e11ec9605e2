// The curses port: the kit's screen on the controlling terminal, through
// ncursesw.
//
// The port opens /dev/tty itself, so the programs' standard output may be
// redirected, and works on the alternate screen, so a normal end gives the
// sysop's screen back as it was (a terminal without one is cleared). Every
// cell byte is shown as its code page 437 glyph (control bytes too: nothing
// from a log or a record reaches the terminal raw), in the locale's encoding:
// UTF-8, or the locale's own characters with line drawing and the nearest
// ASCII (curses_glyphs.h). PC attributes become the terminal's colours
// (curses_colours.h: the VGA palette where the terminal can reset it, RGB
// where it takes direct colour, else its own colours), or reverse and bold on
// a monochrome terminal (or with NO_COLOR set). Keys, escape sequences and
// mouse reports become BIOS key codes and mouse reports; the input bytes are
// decoded by the port, so that no byte can hide the keys after it. Signals
// that end the process, and SIGTSTP, give the terminal back first; a terminal
// that goes away ends the program as its hangup would; a resize redraws; a
// terminal smaller than 80 x 25 shows what fits with a notice of the size it
// needs centred over it.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "common/terminal/port.h"

namespace vantorel::kit {

class CursesPort : public TerminalPort {
 public:
  CursesPort();
  ~CursesPort() override;  // ends a session still open (EndMode::Restore)
  CursesPort(const CursesPort&) = delete;
  CursesPort& operator=(const CursesPort&) = delete;

  // False when /dev/tty cannot be opened, is not a terminal, or curses does
  // not know the terminal type (unknownTerminalType() then names it).
  bool begin() override;
  void end(EndMode mode, const Screen& lastScreen) override;
  void present(const Screen& screen) override;
  InputEvent readEvent(std::optional<Ticks> deadline) override;
  void discardTypeahead() override;
  Ticks ticks() override;
  std::uint64_t milliseconds() override;
  bool mousePresent() override;
  void showMousePointer(bool shown) override;
  void beep() override;
  bool monochrome() const override;

  // After begin() failed because terminfo has no description of the
  // terminal type: TERM as it was ("" when unset); otherwise nothing.
  const std::optional<std::string>& unknownTerminalType() const;

  struct State;

 private:
  std::unique_ptr<State> state_;
};

// The PC clock's tick count for a monotonic clock reading in nanoseconds.
Ticks ticksOfNanoseconds(unsigned long long nanoseconds);

}  // namespace vantorel::kit
