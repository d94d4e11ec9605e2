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
inline constexpr KeyCode CTRL_END = 0x7500;
inline constexpr KeyCode CTRL_HOME = 0x7700;
}  // namespace key

// The scan codes of the letter keys, for Alt-letter (scan code, character 0)
// and for plain letters (scan code, ASCII).
KeyCode altLetter(char letter);
// The BIOS word of a printable ASCII character typed on a US keyboard.
KeyCode asciiKey(char ch);

}  // namespace vantorel::kit
