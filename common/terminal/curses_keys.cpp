#include "common/terminal/curses_keys.h"

#define NCURSES_NOMACROS 1
#define NCURSES_WIDECHAR 1
#include <ncursesw/curses.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <cwchar>

#include "common/text/ascii.h"
#include "common/text/cp437.h"
#include "common/text/utf8.h"

namespace vantorel::kit {

namespace {

// A key with its BIOS codes plain, with Shift, with Ctrl and with Alt.
struct KeyForms {
  KeyCode plain, shift, ctrl, alt;
};
// clang-format off
enum Base {
  UP, DOWN, LEFT, RIGHT, HOME, END, PGUP, PGDN, INS, DEL, TAB,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12, BASE_COUNT
};
// clang-format on
constexpr std::array<KeyForms, BASE_COUNT> kForms = [] {
  std::array<KeyForms, BASE_COUNT> t{};
  // A cursor key with Shift is the key itself.
  t[UP] = {key::UP, key::UP, key::CTRL_UP, key::ALT_UP};
  t[DOWN] = {key::DOWN, key::DOWN, key::CTRL_DOWN, key::ALT_DOWN};
  t[LEFT] = {key::LEFT, key::LEFT, key::CTRL_LEFT, key::ALT_LEFT};
  t[RIGHT] = {key::RIGHT, key::RIGHT, key::CTRL_RIGHT, key::ALT_RIGHT};
  t[HOME] = {key::HOME, key::HOME, key::CTRL_HOME, key::ALT_HOME};
  t[END] = {key::END, key::END, key::CTRL_END, key::ALT_END};
  t[PGUP] = {key::PGUP, key::PGUP, key::CTRL_PGUP, key::ALT_PGUP};
  t[PGDN] = {key::PGDN, key::PGDN, key::CTRL_PGDN, key::ALT_PGDN};
  t[INS] = {key::INS, key::INS, key::CTRL_INS, key::ALT_INS};
  t[DEL] = {key::DEL, key::DEL, key::CTRL_DEL, key::ALT_DEL};
  t[TAB] = {key::TAB, key::SHIFT_TAB, key::CTRL_TAB, key::ALT_TAB};
  for (int n = 1; n <= 12; ++n) {
    // F1 + n - 1 is one of F1-F12, an index of t.
    t[static_cast<std::size_t>(F1 + n - 1)] = {key::functionKey(n), key::shiftFunctionKey(n),
                                               key::ctrlFunctionKey(n), key::altFunctionKey(n)};
  }
  return t;
}();

// xterm's modifier parameter: 1 + (1 Shift, 2 Alt, 4 Ctrl). Ctrl wins over
// Alt, Alt over Shift, since a PC key has one code.
KeyCode withModifier(Base base, int modifier) {
  const KeyForms& f = kForms[base];
  const int bits = modifier > 1 ? modifier - 1 : 0;
  if (bits & 4) return f.ctrl;
  if (bits & 2) return f.alt;
  if (bits & 1) return f.shift;
  return f.plain;
}

constexpr ExtendedKeyName kExtendedNames[] = {
    {"kUP5", kForms[UP].ctrl},     {"kDN5", kForms[DOWN].ctrl},  {"kLFT5", kForms[LEFT].ctrl},
    {"kRIT5", kForms[RIGHT].ctrl}, {"kHOM5", kForms[HOME].ctrl}, {"kEND5", kForms[END].ctrl},
    {"kPRV5", kForms[PGUP].ctrl},  {"kNXT5", kForms[PGDN].ctrl}, {"kIC5", kForms[INS].ctrl},
    {"kDC5", kForms[DEL].ctrl},    {"kUP3", kForms[UP].alt},     {"kDN3", kForms[DOWN].alt},
    {"kLFT3", kForms[LEFT].alt},   {"kRIT3", kForms[RIGHT].alt}, {"kHOM3", kForms[HOME].alt},
    {"kEND3", kForms[END].alt},    {"kPRV3", kForms[PGUP].alt},  {"kNXT3", kForms[PGDN].alt},
    {"kIC3", kForms[INS].alt},     {"kDC3", kForms[DEL].alt},
};

// The ncurses key numbers every terminal description shares.
std::optional<KeyCode> standardKey(int key) {
  switch (key) {
    // Scroll back and forward: Up and Down on putty (ESC [ A, ESC [ B),
    // Shift-Up and Shift-Down on xterm, read as Shift-Left reads as Left.
    case KEY_UP:
    case KEY_SR:
      return kForms[UP].plain;
    case KEY_DOWN:
    case KEY_SF:
      return kForms[DOWN].plain;
    case KEY_LEFT:
    case KEY_SLEFT:
      return kForms[LEFT].plain;
    case KEY_RIGHT:
    case KEY_SRIGHT:
      return kForms[RIGHT].plain;
    // VT220 keyboards have Find and Select where the PC has Home and End.
    case KEY_HOME:
    case KEY_SHOME:
    case KEY_A1:
    case KEY_FIND:
      return kForms[HOME].plain;
    case KEY_END:
    case KEY_SEND:
    case KEY_C1:
    case KEY_SELECT:
      return kForms[END].plain;
    case KEY_PPAGE:
    case KEY_SPREVIOUS:
    case KEY_A3:
      return kForms[PGUP].plain;
    case KEY_NPAGE:
    case KEY_SNEXT:
    case KEY_C3:
      return kForms[PGDN].plain;
    case KEY_IC:
    case KEY_SIC:
      return kForms[INS].plain;
    case KEY_DC:
    case KEY_SDC:
      return kForms[DEL].plain;
    case KEY_BTAB:
      return key::SHIFT_TAB;
    case KEY_BACKSPACE:
      return key::BACKSPACE;
    case KEY_ENTER:
      return key::ENTER;
    default:
      break;
  }
  // Function keys: ncurses numbers F13-F24 as Shift, F25-F36 Ctrl, F37-F48
  // Ctrl-Shift and F49-F60 Alt of F1-F12.
  if (key >= KEY_F(1) && key <= KEY_F(60)) {
    const int n = key - KEY_F(1);
    const Base base = static_cast<Base>(F1 + n % 12);
    static constexpr int kModifierOfGroup[] = {1, 2, 5, 6, 3};
    return withModifier(base, kModifierOfGroup[n / 12]);
  }
  return std::nullopt;
}

// The BIOS code of Alt with a main-block key, given the character the key
// types unshifted (or a capital letter); 0 when the PC has none.
KeyCode altOf(char32_t ch) {
  if (ch >= '1' && ch <= '9') return static_cast<KeyCode>(key::ALT_1 + ((ch - '1') << 8));
  if (ch == '0') return key::ALT_0;
  if (ch == '-') return key::ALT_MINUS;
  if (ch == '=') return key::ALT_EQUALS;
  if (ch >= 'A' && ch <= 'Z') ch = static_cast<char32_t>(ascii::toLower(static_cast<char>(ch)));
  if ((ch >= 'a' && ch <= 'z') ||
      (ch < 0x7F &&
       std::string_view("[];'`\\,./").find(static_cast<char>(ch)) != std::string_view::npos))
    return altLetter(static_cast<char>(ch));
  if (ch == 0x0D) return key::ALT_ENTER;
  if (ch == 0x08 || ch == 0x7F) return key::ALT_BACKSPACE;
  if (ch == 0x09) return kForms[TAB].alt;
  return 0;
}

// A single character typed without a sequence.
std::optional<KeyCode> plainChar(char32_t ch) {
  switch (ch) {
    case 0x0D:
      return key::ENTER;
    case 0x0A:
      return key::CTRL_ENTER;
    case 0x09:
      return key::TAB;
    case 0x08:
    case 0x7F:
      return key::BACKSPACE;
    case 0x1B:
      return key::ESC;
    case 0x00:
      return key::CTRL_2;
    case 0x1C:
      return key::CTRL_BACKSLASH;
    case 0x1D:
      return key::CTRL_RIGHT_BRACKET;
    case 0x1E:
      return key::CTRL_6;
    case 0x1F:
      return key::CTRL_MINUS;
    default:
      break;
  }
  if (ch >= 0x01 && ch <= 0x1A)  // Ctrl-letter: the letter's scan code, the control byte
    return static_cast<KeyCode>(altLetter(static_cast<char>('a' + ch - 1)) | ch);
  if (ch >= 0x20 && ch < 0x7F) return asciiKey(static_cast<char>(ch));
  // Other characters arrive as the code page byte alone, as Alt and the
  // numeric keypad would give them on a PC.
  if (ch >= 0xA0) {
    if (auto byte = cp437::fromUnicode(ch); byte && *byte >= 0x80) return KeyCode{*byte};
  }
  return std::nullopt;
}

std::optional<KeyCode> tildeKey(int number, int modifier) {
  Base base;
  switch (number) {
    case 1:
    case 7:
      base = HOME;
      break;
    case 2:
      base = INS;
      break;
    case 3:
      base = DEL;
      break;
    case 4:
    case 8:
      base = END;
      break;
    case 5:
      base = PGUP;
      break;
    case 6:
      base = PGDN;
      break;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
      base = static_cast<Base>(F1 + number - 11);
      break;
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
      base = static_cast<Base>(F6 + number - 17);
      break;
    case 23:
    case 24:
      base = static_cast<Base>(F11 + number - 23);
      break;
    default:
      return std::nullopt;
  }
  return withModifier(base, modifier);
}

// A key given as a character code with xterm modifiers (modifyOtherKeys and
// the CSI u form): Ctrl-Enter and Shift-Tab are the ones that matter.
std::optional<KeyCode> modifiedChar(int ch, int modifier) {
  const int bits = modifier > 1 ? modifier - 1 : 0;
  if (ch == 0x0D && (bits & 4)) return key::CTRL_ENTER;
  if (ch == 0x09 && (bits & 1)) return key::SHIFT_TAB;
  if (ch < 0 || ch > 0x10FFFF) return std::nullopt;
  return plainChar(static_cast<char32_t>(ch));
}

InputEvent keyEvent(KeyCode code) { return InputEvent{InputEvent::Kind::Key, code, {}}; }

bool isChar(std::span<const TermInput> in, std::size_t i) {
  return i < in.size() && in[i].kind == TermInput::Kind::Char;
}

// ESC [ ... : parameters, intermediates, a final byte.
KeyDecoder::Result decodeCsi(std::span<const TermInput> in) {
  std::size_t i = 2;
  bool linuxFunction = false;  // ESC [ [ A .. E
  if (isChar(in, i) && in[i].value == '[') {
    linuxFunction = true;
    ++i;
  }
  char32_t prefix = 0;
  if (isChar(in, i) && (in[i].value == '<' || in[i].value == '?' || in[i].value == '>')) {
    prefix = in[i].value;
    ++i;
  }
  int params[4] = {0, 0, 0, 0};
  int count = 0;
  bool any = false;
  for (; isChar(in, i); ++i) {
    const char32_t c = in[i].value;
    if (c >= '0' && c <= '9') {
      if (count < 4 && params[count] < 100000) params[count] = params[count] * 10 + int(c - '0');
      any = true;
    } else if (c == ';' || c == ':') {
      ++count;
      any = true;
    } else if (c >= 0x20 && c <= 0x2F) {
      // intermediate bytes: none of the keys read here carries one
    } else {
      break;
    }
  }
  if (!isChar(in, i) || in[i].value < 0x40 || in[i].value > 0x7E) {
    // Cut short or broken: drop what was read rather than type it.
    return {std::nullopt, i};
  }
  const char32_t final = in[i].value;
  std::size_t consumed = i + 1;
  const int nparams = any ? count + 1 : 0;
  // The modifier of cursor keys: ESC [ 1 ; m X, or ESC [ m X in old forms.
  const int modifier = nparams >= 2 ? params[1] : 1;

  if (linuxFunction) {
    if (final >= 'A' && final <= 'E') return {keyEvent(kForms[F1 + (final - 'A')].plain), consumed};
    return {std::nullopt, consumed};
  }
  if (prefix == '<') return {std::nullopt, consumed};  // an SGR mouse report nobody asked for
  if (prefix != 0) return {std::nullopt, consumed};
  std::optional<KeyCode> key;
  switch (final) {
    case 'A':
      key = withModifier(UP, modifier);
      break;
    case 'B':
      key = withModifier(DOWN, modifier);
      break;
    case 'C':
      key = withModifier(RIGHT, modifier);
      break;
    case 'D':
      key = withModifier(LEFT, modifier);
      break;
    case 'H':
      key = withModifier(HOME, modifier);
      break;
    case 'F':
      key = withModifier(END, modifier);
      break;
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
      key = withModifier(static_cast<Base>(F1 + (final - 'P')), modifier);
      break;
    case 'Z':
      key = key::SHIFT_TAB;
      break;
    case '~':
      if (nparams >= 3 && params[0] == 27)
        key = modifiedChar(params[2], params[1]);
      else if (nparams >= 1)
        key = tildeKey(params[0], modifier);
      break;
    case '^':  // rxvt: the same numbers with Ctrl
      if (nparams >= 1) key = tildeKey(params[0], 5);
      break;
    case 'u':
      if (nparams >= 1) key = modifiedChar(params[0], modifier);
      break;
    case 'M':
      // An X10 mouse report: three raw bytes follow the final byte.
      if (nparams == 0) consumed = std::min(in.size(), consumed + 3);
      break;
    default:
      break;
  }
  if (!key) return {std::nullopt, consumed};
  return {keyEvent(*key), consumed};
}

// ESC O X: keys in application mode.
std::optional<KeyCode> ss3Key(char32_t c) {
  switch (c) {
    case 'A':
      return kForms[UP].plain;
    case 'B':
      return kForms[DOWN].plain;
    case 'C':
      return kForms[RIGHT].plain;
    case 'D':
      return kForms[LEFT].plain;
    case 'H':
      return kForms[HOME].plain;
    case 'F':
      return kForms[END].plain;
    case 'P':
      return kForms[F1].plain;
    case 'Q':
      return kForms[F2].plain;
    case 'R':
      return kForms[F3].plain;
    case 'S':
      return kForms[F4].plain;
    case 'M':
      return key::ENTER;
    default:
      break;
  }
  // The numeric keypad in application mode: ESC O p .. y are 0 .. 9.
  static constexpr std::string_view kKeypad = "pqrstuvwxyjkmnol";
  static constexpr std::string_view kKeypadChars = "0123456789*+-./,";
  if (c < 0x80) {
    if (auto pos = kKeypad.find(static_cast<char>(c)); pos != std::string_view::npos)
      return asciiKey(kKeypadChars[pos]);
  }
  return std::nullopt;
}

}  // namespace

std::span<const ExtendedKeyName> extendedKeyNames() { return kExtendedNames; }

void KeyDecoder::bindKey(int cursesKey, KeyCode code) { bound_[cursesKey] = code; }

KeyDecoder::Result KeyDecoder::decode(std::span<const TermInput> in) const {
  if (in.empty()) return {std::nullopt, 0};
  const TermInput& first = in[0];
  if (first.kind == TermInput::Kind::Mouse)
    return {InputEvent{InputEvent::Kind::Mouse, 0, first.mouse}, 1};
  if (first.kind == TermInput::Kind::Key) {
    const int number = static_cast<int>(first.value);
    if (auto it = bound_.find(number); it != bound_.end()) return {keyEvent(it->second), 1};
    if (auto code = standardKey(number)) return {keyEvent(*code), 1};
    return {std::nullopt, 1};
  }
  if (first.kind == TermInput::Kind::Byte) {
    // The character it stands for, where code page 437 has it; else the
    // meta bit on a key with an Alt code.
    if (auto code = plainChar(first.value)) return {keyEvent(*code), 1};
    if (KeyCode alt = altOf(first.byte & 0x7F)) return {keyEvent(alt), 1};
    return {std::nullopt, 1};
  }
  if (first.value == 0x1B && isChar(in, 1)) {
    const char32_t next = in[1].value;
    if (next == '[') {
      if (in.size() == 2) return {keyEvent(altOf('[')), 2};
      return decodeCsi(in);
    }
    if (next == 'O') {
      if (isChar(in, 2)) {
        if (auto code = ss3Key(in[2].value)) return {keyEvent(*code), 3};
      }
      return {keyEvent(altOf('o')), 2};
    }
    if (KeyCode alt = altOf(next)) return {keyEvent(alt), 2};
    // ESC ESC and ESC before anything else: the ESC stands alone.
  }
  if (auto code = plainChar(first.value)) return {keyEvent(*code), 1};
  // A character of Latin-1 that code page 437 lacks is an Alt key sent with
  // the meta bit, as a terminal in a UTF-8 locale encodes that byte
  // (xterm's eightBitInput: Alt-x as U+00F8).
  if (first.value >= 0x80 && first.value <= 0xFF) {
    if (KeyCode alt = altOf(first.value & 0x7F)) return {keyEvent(alt), 1};
  }
  return {std::nullopt, 1};
}

namespace {

// Takes one piece of input and the rest of a UTF-8 character it begins.
bool takeCharacter(UnitSource& source, int timeoutMs, ByteDecoder& bytes,
                   std::vector<TermInput>& pending, int characterMs) {
  if (!source.take(timeoutMs)) return false;
  while (bytes.partial()) {
    if (!source.take(characterMs)) {
      bytes.flush(pending);
      break;
    }
  }
  return true;
}

// After an ESC, at most this many pieces are taken for its sequence.
constexpr std::size_t SEQUENCE_LIMIT = 16;

}  // namespace

bool readInput(UnitSource& source, int timeoutMs, ByteDecoder& bytes,
               std::vector<TermInput>& pending, const KeyDecoder& decoder, InputDelays delays) {
  if (!takeCharacter(source, timeoutMs, bytes, pending, delays.characterMs)) return false;
  // Where the source has waited the ESC delay for the rest already, only
  // what has arrived belongs to the ESC.
  bool waited = source.waitedAfterEsc();
  for (std::size_t n = 0; n < SEQUENCE_LIMIT && decoder.awaitsMore(pending); ++n) {
    if (!takeCharacter(source, waited ? 0 : delays.escMs, bytes, pending, delays.characterMs))
      break;
    waited = waited || source.waitedAfterEsc();
  }
  return true;
}

namespace {

// Whether the input begins with an escape sequence that is not yet whole.
bool cutSequence(std::span<const TermInput> in) {
  if (!isChar(in, 0) || in[0].value != 0x1B) return false;
  if (in.size() == 1) return true;
  if (!isChar(in, 1)) return false;
  if (in[1].value == 'O') return in.size() == 2;
  if (in[1].value != '[') return false;
  // The form decodeCsi reads: ESC [ [ X, or prefix, parameters,
  // intermediates and a final byte.
  std::size_t i = 2;
  if (isChar(in, i) && in[i].value == '[') return i + 1 >= in.size();
  if (isChar(in, i) && (in[i].value == '<' || in[i].value == '?' || in[i].value == '>')) ++i;
  while (isChar(in, i) && in[i].value >= 0x20 && in[i].value <= 0x3F) ++i;
  return i >= in.size();
}

}  // namespace

bool KeyDecoder::awaitsMore(std::span<const TermInput> pending) const {
  for (std::size_t at = 0; at < pending.size();) {
    const std::span<const TermInput> rest = pending.subspan(at);
    if (cutSequence(rest)) return true;
    at += std::max<std::size_t>(1, decode(rest).consumed);
  }
  return false;
}

std::optional<KeyCode> KeyDecoder::keypadKeyOf(std::string_view sequence) {
  if (sequence.size() != 3 || sequence[0] != '\x1b' || sequence[1] != 'O') return std::nullopt;
  const char c = sequence[2];
  if (c == 'M' || (c >= 'j' && c <= 'y')) return ss3Key(static_cast<char32_t>(c));
  return std::nullopt;
}

int escDelayOf(const char* value) {
  // Longer waits would only look like a hang.
  constexpr int MAX_ESC_DELAY_MS = 60000;
  if (value == nullptr) return DEFAULT_ESC_DELAY_MS;
  const char* end = value + std::strlen(value);
  int ms = 0;
  const auto [stop, error] = std::from_chars(value, end, ms);
  if (error == std::errc::result_out_of_range && stop == end && *value != '-')
    return MAX_ESC_DELAY_MS;
  if (error != std::errc{} || stop != end || stop == value || ms < 0) return DEFAULT_ESC_DELAY_MS;
  return std::min(ms, MAX_ESC_DELAY_MS);
}

std::optional<KeyCode> KeyDecoder::keyOfSequence(std::string_view bytes) const {
  const std::vector<TermInput> units = charsOf(bytes);
  const Result r = decode(units);
  if (!r.event || r.event->kind != InputEvent::Kind::Key || r.consumed != units.size())
    return std::nullopt;
  return r.event->key;
}

namespace {

// The character a byte is in the current locale's single-byte set, or in
// Latin-1 where that has none.
char32_t localeCharacter(std::uint8_t byte) {
  const wint_t wide = ::btowc(byte);
  return wide == WEOF ? char32_t{byte} : static_cast<char32_t>(wide);
}

}  // namespace

void ByteDecoder::push(std::uint8_t byte, std::vector<TermInput>& out) {
  if (!utf8_) {
    if (byte < 0x80)
      out.push_back(TermInput::character(byte));
    else
      out.push_back(TermInput::loneByte(byte, localeCharacter(byte)));
    return;
  }
  // The held bytes are an incomplete sequence, so at most three.
  held_[heldLength_++] = static_cast<char>(byte);
  const utf8::Decoded decoded = utf8::decodeUtf8(std::string_view(held_, heldLength_));
  switch (decoded.status) {
    case utf8::DecodeStatus::Incomplete:
      return;
    case utf8::DecodeStatus::Valid:
      heldLength_ = 0;
      out.push_back(TermInput::character(decoded.codepoint));
      return;
    case utf8::DecodeStatus::Invalid:
      break;
  }
  if (heldLength_ == 1) {
    heldLength_ = 0;
    out.push_back(TermInput::loneByte(byte, byte));
    return;
  }
  // The new byte broke the held sequence: the held bytes stand alone and the
  // new one is read afresh.
  --heldLength_;
  flush(out);
  push(byte, out);
}

void ByteDecoder::flush(std::vector<TermInput>& out) {
  for (std::size_t k = 0; k < heldLength_; ++k) {
    const auto held = static_cast<std::uint8_t>(held_[k]);
    out.push_back(TermInput::loneByte(held, held));
  }
  heldLength_ = 0;
}

std::vector<TermInput> charsOf(std::string_view bytes) {
  std::vector<TermInput> out;
  ByteDecoder decoder;
  for (char b : bytes) decoder.push(static_cast<std::uint8_t>(b), out);
  decoder.flush(out);
  return out;
}

std::optional<MouseReport> mouseReportOf(unsigned long buttonState, int row, int col) {
  const mmask_t state = static_cast<mmask_t>(buttonState);
  MouseReport report{row, col, false, false};
  report.leftPressed = (state & (BUTTON1_PRESSED | BUTTON1_CLICKED | BUTTON1_DOUBLE_CLICKED |
                                 BUTTON1_TRIPLE_CLICKED)) != 0;
  report.rightPressed = (state & (BUTTON3_PRESSED | BUTTON3_CLICKED | BUTTON3_DOUBLE_CLICKED |
                                  BUTTON3_TRIPLE_CLICKED)) != 0;
  if (report.leftPressed || report.rightPressed || (state & REPORT_MOUSE_POSITION)) return report;
  return std::nullopt;
}

}  // namespace vantorel::kit
