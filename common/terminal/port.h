// The terminal port: what the kit needs of a terminal, and nothing more.
//
// The kit draws into its Screen model and hands it to present(); input comes
// back as events carrying BIOS key codes or mouse reports; time is the PC
// clock's tick count. Two ports implement it: the curses port on the
// controlling terminal, and the memory port (scripted input, a virtual clock,
// recorded frames) for tests and for runs without a terminal.
//
// Error style of the port layer: begin() returns false when there is no
// usable terminal; the other calls cannot fail. A terminal that hangs up ends
// the process through signals::terminateAs(SIGHUP). The port includes only
// common/screen; it never includes the kit.
#pragma once

#include <cstdint>
#include <optional>

#include "common/screen/keys.h"
#include "common/screen/screen.h"

namespace vantorel::kit {

// Ticks of the PC clock: 1193180 / 65536 = 18.2065 a second.
using Ticks = std::uint32_t;
inline constexpr double TICKS_PER_SECOND = 1193180.0 / 65536.0;

struct MouseReport {
  int row = 0;  // screen cell the pointer stands on
  int col = 0;
  bool leftPressed = false;   // a button went down with this report
  bool rightPressed = false;
};

struct InputEvent {
  enum class Kind { Key, Mouse, Timeout } kind = Kind::Timeout;
  KeyCode key = 0;  // Kind::Key
  MouseReport mouse;  // Kind::Mouse
};

// How a session ends: Restore gives the terminal back exactly as found;
// KeepScreen (the error ends) leaves what was drawn visible on the normal
// screen, so a message printed afterwards stands below it.
enum class EndMode { Restore, KeepScreen };

class TerminalPort {
 public:
  virtual ~TerminalPort() = default;

  // Enters full-screen mode. Returns false when there is no usable terminal.
  virtual bool begin() = 0;
  // Leaves full-screen mode, showing lastScreen where it stays visible (the
  // kept screen of EndMode::KeepScreen), and painting nothing that nobody
  // would see. Safe to call twice and without begin().
  virtual void end(EndMode mode, const Screen& lastScreen) = 0;

  // Shows the screen model (cells, cursor position, visibility and shape).
  virtual void present(const Screen& screen) = 0;

  // Waits for the next input until the tick count reaches deadline (no
  // deadline: wait for ever). Returns Kind::Timeout when the deadline passed.
  virtual InputEvent readEvent(std::optional<Ticks> deadline) = 0;
  // Drops every key and mouse report typed ahead.
  virtual void discardTypeahead() = 0;

  virtual Ticks ticks() = 0;
  // The same clock read finer: milliseconds from a start of the port's
  // choosing, for what must happen more often than once a tick.
  virtual std::uint64_t milliseconds() = 0;

  virtual bool mousePresent() = 0;
  // Shows or hides the mouse pointer (where the terminal can at all).
  virtual void showMousePointer(bool shown) = 0;

  virtual void beep() = 0;

  // True when the terminal shows no colours (or NO_COLOR asks for none): the
  // port then shows every attribute through monochromeAttr().
  virtual bool monochrome() const = 0;
};

}  // namespace vantorel::kit
