// PC BIOS key codes: the scan code in the high byte, the character in the low
// byte, as INT 16h hands them out. Every key the kit reads is one of these
// words, whichever terminal it came from.
#pragma once

#include <cstdint>

namespace vantorel::kit {

using KeyCode = std::uint16_t;

namespace key {
inline constexpr KeyCode ESC = 0x011B;
inline constexpr KeyCode ENTER = 0x1C0D;
inline constexpr KeyCode CTRL_ENTER = 0x1C0A;
inline constexpr KeyCode TAB = 0x0F09;
inline constexpr KeyCode SHIFT_TAB = 0x0F00;
inline constexpr KeyCode BACKSPACE = 0x0E08;
inline constexpr KeyCode F1 = 0x3B00;
inline constexpr KeyCode F2 = 0x3C00;
inline constexpr KeyCode F3 = 0x3D00;
inline constexpr KeyCode F4 = 0x3E00;
inline constexpr KeyCode F5 = 0x3F00;
inline constexpr KeyCode F6 = 0x4000;
inline constexpr KeyCode F7 = 0x4100;
inline constexpr KeyCode F8 = 0x4200;
inline constexpr KeyCode F9 = 0x4300;
inline constexpr KeyCode F10 = 0x4400;
inline constexpr KeyCode ALT_X = 0x2D00;
inline constexpr KeyCode HOME = 0x4700;
inline constexpr KeyCode UP = 0x4800;
inline constexpr KeyCode PGUP = 0x4900;
inline constexpr KeyCode LEFT = 0x4B00;
inline constexpr KeyCode RIGHT = 0x4D00;
inline constexpr KeyCode END = 0x4F00;
inline constexpr KeyCode DOWN = 0x5000;
inline constexpr KeyCode PGDN = 0x5100;
inline constexpr KeyCode INS = 0x5200;
inline constexpr KeyCode DEL = 0x5300;
inline constexpr KeyCode F11 = 0x8500;
inline constexpr KeyCode F12 = 0x8600;

// The cursor block, Tab, Enter and Backspace with Ctrl or Alt, as the
// enhanced keyboard gives them.
inline constexpr KeyCode CTRL_LEFT = 0x7300;
inline constexpr KeyCode CTRL_RIGHT = 0x7400;
inline constexpr KeyCode CTRL_END = 0x7500;
inline constexpr KeyCode CTRL_PGDN = 0x7600;
inline constexpr KeyCode CTRL_HOME = 0x7700;
inline constexpr KeyCode CTRL_PGUP = 0x8400;
inline constexpr KeyCode CTRL_UP = 0x8D00;
inline constexpr KeyCode CTRL_DOWN = 0x9100;
inline constexpr KeyCode CTRL_INS = 0x9200;
inline constexpr KeyCode CTRL_DEL = 0x9300;
inline constexpr KeyCode CTRL_TAB = 0x9400;
inline constexpr KeyCode ALT_HOME = 0x9700;
inline constexpr KeyCode ALT_UP = 0x9800;
inline constexpr KeyCode ALT_PGUP = 0x9900;
inline constexpr KeyCode ALT_LEFT = 0x9B00;
inline constexpr KeyCode ALT_RIGHT = 0x9D00;
inline constexpr KeyCode ALT_END = 0x9F00;
inline constexpr KeyCode ALT_DOWN = 0xA000;
inline constexpr KeyCode ALT_PGDN = 0xA100;
inline constexpr KeyCode ALT_INS = 0xA200;
inline constexpr KeyCode ALT_DEL = 0xA300;
inline constexpr KeyCode ALT_TAB = 0xA500;
inline constexpr KeyCode ALT_ENTER = 0x1C00;
inline constexpr KeyCode ALT_BACKSPACE = 0x0E00;

// The top row with Alt: Alt-1 to Alt-9 follow one another, then Alt-0,
// Alt-Minus and Alt-Equals.
inline constexpr KeyCode ALT_1 = 0x7800;
inline constexpr KeyCode ALT_0 = 0x8100;
inline constexpr KeyCode ALT_MINUS = 0x8200;
inline constexpr KeyCode ALT_EQUALS = 0x8300;

// The control bytes that are no Ctrl-letter.
inline constexpr KeyCode CTRL_2 = 0x0300;  // NUL
inline constexpr KeyCode CTRL_BACKSLASH = 0x2B1C;
inline constexpr KeyCode CTRL_RIGHT_BRACKET = 0x1B1D;
inline constexpr KeyCode CTRL_6 = 0x071E;
inline constexpr KeyCode CTRL_MINUS = 0x0C1F;

// The function keys with Shift, Ctrl and Alt: F1 to F10 follow one another
// from these, F11 and F12 have codes of their own.
inline constexpr KeyCode SHIFT_F1 = 0x5400;
inline constexpr KeyCode CTRL_F1 = 0x5E00;
inline constexpr KeyCode ALT_F1 = 0x6800;
inline constexpr KeyCode SHIFT_F11 = 0x8700;
inline constexpr KeyCode CTRL_F11 = 0x8900;
inline constexpr KeyCode ALT_F11 = 0x8B00;

// Function key n (1-12), plain and with Shift, Ctrl or Alt.
constexpr KeyCode functionKey(int n, KeyCode first = F1, KeyCode eleventh = F11) {
  return static_cast<KeyCode>(n <= 10 ? first + ((n - 1) << 8) : eleventh + ((n - 11) << 8));
}
constexpr KeyCode shiftFunctionKey(int n) { return functionKey(n, SHIFT_F1, SHIFT_F11); }
constexpr KeyCode ctrlFunctionKey(int n) { return functionKey(n, CTRL_F1, CTRL_F11); }
constexpr KeyCode altFunctionKey(int n) { return functionKey(n, ALT_F1, ALT_F11); }
}  // namespace key

// The scan codes of the letter keys, for Alt-letter (scan code, character 0)
// and for plain letters (scan code, ASCII).
KeyCode altLetter(char letter);
// The BIOS word of a printable ASCII character typed on a US keyboard.
KeyCode asciiKey(char ch);

}  // namespace vantorel::kit
