// Wildcat colour codes: @XY@ sets the colours of the text after it, X the
// background character, Y the foreground character.
//
// Errors: the functions here are pure; a text that is no code gives false
// or nothing.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "common/text/text_attr.h"

namespace vantorel::colour_code {

inline constexpr char DELIMITER = '@';
inline constexpr std::size_t CODE_LENGTH = 4;

// '0'-'9' and upper-case 'A'-'F'.
constexpr bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

// The attribute of a code's background character X and foreground character
// Y. '0'-'7' give the background, '8'-'9' and 'A'-'F' the background X - 8
// with blink; any other X sets blink and ORs in 0x63 (background 6,
// foreground bits 0 and 1). '0'-'9' and 'A'-'F' give the foreground; any
// other Y (lower-case letters too) gives 0. For two hexadecimal digits the
// attribute is the byte 0xXY.
TextAttr colourAttr(char background, char foreground);

// The four characters of a code text, each on its own; NUL past its end.
struct CodeCharacters {
  char opening, background, foreground, closing;
};
CodeCharacters codeCharacters(std::string_view code);

// Whether a code text begins and ends with the delimiter.
bool hasDelimiters(const CodeCharacters& code);

// Whether c stands as X or Y of a colour code in a display file: a
// character the editor's code fields store, which is printable ASCII with
// letters in upper case, the delimiter excepted (so that runs of '@' stay
// text).
constexpr bool isDisplayCodeCharacter(char c) {
  return c >= 0x20 && c <= 0x7E && !(c >= 'a' && c <= 'z') && c != DELIMITER;
}

// The attribute of the colour code that text starts with, as a display file
// is read: '@', two display code characters, '@'.
std::optional<TextAttr> displayColourCode(std::string_view text);

}  // namespace vantorel::colour_code
