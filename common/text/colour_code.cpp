#include "common/text/colour_code.h"

namespace vantorel::colour_code {

namespace {

constexpr TextAttr BLINK = 0x80;
// The bits an X outside the hexadecimal digits forces on.
constexpr TextAttr ODD_BACKGROUND_BITS = 0x63;

// The value of a hexadecimal digit; the cast keeps 0-15.
TextAttr digitValue(char c) { return static_cast<TextAttr>(c <= '9' ? c - '0' : c - 'A' + 10); }

}  // namespace

TextAttr colourAttr(char background, char foreground) {
  TextAttr attr = BLINK | ODD_BACKGROUND_BITS;
  // Backgrounds 8-F are 0-7 with blink: the digit's value is the byte's
  // high nibble either way.
  if (isHexDigit(background)) attr = static_cast<TextAttr>(digitValue(background) << 4);
  if (isHexDigit(foreground)) attr |= digitValue(foreground);
  return attr;
}

CodeCharacters codeCharacters(std::string_view code) {
  const auto at = [&](std::size_t position) { return position < code.size() ? code[position] : '\0'; };
  return {at(0), at(1), at(2), at(3)};
}

bool hasDelimiters(const CodeCharacters& code) {
  return code.opening == DELIMITER && code.closing == DELIMITER;
}

std::optional<TextAttr> displayColourCode(std::string_view text) {
  if (text.size() < CODE_LENGTH) return std::nullopt;
  const CodeCharacters code = codeCharacters(text);
  if (!hasDelimiters(code) || !isDisplayCodeCharacter(code.background) ||
      !isDisplayCodeCharacter(code.foreground))
    return std::nullopt;
  return colourAttr(code.background, code.foreground);
}

}  // namespace vantorel::colour_code
