// Key decoding for the curses port: what ncurses hands over (characters,
// its function-key numbers, mouse events) becomes BIOS key codes and mouse
// reports.
//
// ncurses decodes the escape sequences its terminal description knows. What
// it does not know reaches us as plain characters, ESC first, so the decoder
// also reads the common sequences itself: xterm and VT220 cursor and function
// keys with their modifiers, SS3 keys, rxvt and Linux console forms. ESC
// followed within the ESC delay by a character is that character with Alt,
// as terminals send Alt; ESC on its own is ESC.
//
// The decoder is a pure function of the pending input, so it is tested from
// byte strings and key numbers without a terminal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/screen/keys.h"
#include "common/terminal/port.h"

namespace vantorel::kit {

// One unit of terminal input: a character, a byte that is no part of a
// character in the locale's encoding, an ncurses key number, or a mouse
// event.
struct TermInput {
  enum class Kind : std::uint8_t { Char, Byte, Key, Mouse };
  Kind kind = Kind::Char;
  // Char: the character; Byte: the character the byte is in Latin-1 (or in
  // an 8-bit locale's own set); Key: the ncurses key number.
  char32_t value = 0;
  MouseReport mouse;      // Kind::Mouse
  std::uint8_t byte = 0;  // Kind::Byte: the byte as it came

  static TermInput character(char32_t ch) { return {Kind::Char, ch, {}, 0}; }
  static TermInput loneByte(std::uint8_t b, char32_t ch) { return {Kind::Byte, ch, {}, b}; }
  static TermInput cursesKey(int key) { return {Kind::Key, static_cast<char32_t>(key), {}, 0}; }
  static TermInput mouseEvent(MouseReport report) { return {Kind::Mouse, 0, report, 0}; }
};

// Splits terminal bytes into input units, one byte at a time. In a UTF-8
// locale a valid sequence (common/text/utf8.h) is one character; a byte that
// starts none, and each byte of a sequence broken or cut short, is a lone
// byte, and the byte that broke a sequence is decoded afresh. In other
// locales every byte is a character. The key decoder reads a lone byte from
// 0x80 up, and a character from U+0080 to U+00FF, as the code page 437
// character it stands for, or else as Meta on its low seven bits (an Alt
// key).
class ByteDecoder {
 public:
  // utf8: the locale's encoding is UTF-8; otherwise bytes are read through
  // the locale's single-byte character set (Latin-1 where it has none).
  explicit ByteDecoder(bool utf8 = true) : utf8_(utf8) {}

  // Takes one byte and appends the units it completes.
  void push(std::uint8_t byte, std::vector<TermInput>& out);
  // Whether an incomplete UTF-8 sequence is held.
  bool partial() const { return heldLength_ > 0; }
  // Gives up on the held sequence: its bytes become lone bytes.
  void flush(std::vector<TermInput>& out);

 private:
  bool utf8_;
  char held_[4] = {};           // the begun sequence
  std::size_t heldLength_ = 0;  // its bytes held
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
  // arrived after an ESC before decoding (readInput below).
  Result decode(std::span<const TermInput> pending) const;

  // Whether the pending input ends inside an escape sequence: an ESC with
  // nothing after it, ESC O, or ESC [ without its final byte.
  bool awaitsMore(std::span<const TermInput> pending) const;

  // The key of the numeric keypad in application mode that a terminal
  // description's key sequence is (ESC O p .. y are 0 .. 9, ESC O n '.',
  // ESC O M Enter, ...), whatever the description calls it: vt100 names
  // keypad keys F5-F10.
  static std::optional<KeyCode> keypadKeyOf(std::string_view sequence);

 private:
  std::unordered_map<int, KeyCode> bound_;
};

// Where the units of input come from: the terminal, or a script in tests.
class UnitSource {
 public:
  virtual ~UnitSource() = default;
  // Appends the units of one more piece of input (a byte, a key, a mouse
  // report) to the pending input within timeoutMs (-1: no limit, 0: only
  // what has arrived); false when none came in time.
  virtual bool take(int timeoutMs) = 0;
  // True when the unit last taken was an ESC that the terminal library gave
  // back only after waiting the ESC delay itself.
  virtual bool waitedAfterEsc() const { return false; }
};

struct InputDelays {
  int characterMs = 0;  // for the rest of a UTF-8 character
  int escMs = 0;        // for the rest of an escape sequence
};

// Takes one piece of input within timeoutMs, then what completes it: the
// rest of a UTF-8 character (a character cut short is given up as lone
// bytes) and the rest of an escape sequence begun, also one begun after a
// broken character. False when nothing came in time.
bool readInput(UnitSource& source, int timeoutMs, ByteDecoder& bytes,
               std::vector<TermInput>& pending, const KeyDecoder& decoder, InputDelays delays);

// How long an ESC waits for the rest of its sequence: ESCDELAY in
// milliseconds, as ncurses reads it, or the default.
// ncurses' own default: what curses users know, and it outlasts a lagging SSH link or slow line.
inline constexpr int DEFAULT_ESC_DELAY_MS = 1000;
int escDelayOf(const char* escDelayVariable);

// A byte string as the input units of a UTF-8 locale; an incomplete sequence
// at the end becomes lone bytes.
std::vector<TermInput> charsOf(std::string_view bytes);

// An ncurses mouse event (button state mask, cell) as a report; nothing when
// the event carries neither a press nor a movement (a release).
std::optional<MouseReport> mouseReportOf(unsigned long buttonState, int row, int col);

}  // namespace vantorel::kit
