// Key decoding for the curses port: what ncurses hands over (characters,
// its function-key numbers, mouse events) becomes BIOS key codes and mouse
// reports.
//
// ncurses decodes the escape sequences its terminal description knows. What
// it does not know reaches us as plain characters, ESC first, so the decoder
// also reads the common sequences itself: xterm and VT220 cursor and function
// keys with their modifiers, SS3 keys, rxvt and Linux console forms. ESC
// followed at once by a character is that character with Alt, as terminals
// send Alt; ESC on its own is ESC.
//
// The decoder is a pure function of the pending input, so it is tested from
// byte strings and key numbers without a terminal.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/kit/keys.h"
#include "common/kit/terminal/port.h"

namespace vantorel::kit {

// One unit of terminal input as ncurses returns it.
struct TermInput {
  enum class Kind : std::uint8_t { Char, Key, Mouse };
  Kind kind = Kind::Char;
  char32_t value = 0;  // Char: the character; Key: the ncurses key number
  MouseReport mouse;   // Kind::Mouse

  static TermInput character(char32_t ch) { return {Kind::Char, ch, {}}; }
  static TermInput cursesKey(int key) { return {Kind::Key, static_cast<char32_t>(key), {}}; }
  static TermInput mouseEvent(MouseReport report) { return {Kind::Mouse, 0, report}; }
};

// The modified keys that terminal descriptions name with extended names
// (kHOM5 is Ctrl-Home): ncurses gives each a key number at run time, which
// the port looks up by name and hands to the decoder.
struct ExtendedKeyName {
  const char* name;
  KeyCode code;
};
std::span<const ExtendedKeyName> extendedKeyNames();

class KeyDecoder {
 public:
  KeyDecoder() = default;

  // Binds an ncurses key number found at run time to a BIOS code.
  void bindKey(int cursesKey, KeyCode code);
  bool bound(int cursesKey) const { return bound_.count(cursesKey) != 0; }

  // The key a whole escape sequence reads as, were it read byte by byte;
  // nothing when it is no single key. Keys that a terminal description
  // defines under names of its own (the Linux console's kcbt2, ESC [ Z, for
  // Shift-Tab) are bound by what their sequences say.
  std::optional<KeyCode> keyOfSequence(std::string_view bytes) const;

  struct Result {
    std::optional<InputEvent> event;  // nothing: the units meant no key
    std::size_t consumed = 0;         // at least 1 when pending is not empty
  };
  // Decodes the first event of the pending input. An ESC is taken together
  // with what follows it in pending, so the caller gathers what has already
  // arrived after an ESC before decoding.
  Result decode(std::span<const TermInput> pending) const;

 private:
  std::unordered_map<int, KeyCode> bound_;
};

// A UTF-8 byte string as character units, as a terminal would send it.
std::vector<TermInput> charsOf(std::string_view utf8);

// An ncurses mouse event (button state mask, cell) as a report; nothing when
// the event carries neither a press nor a movement (a release).
std::optional<MouseReport> mouseReportOf(unsigned long buttonState, int row, int col);

}  // namespace vantorel::kit
