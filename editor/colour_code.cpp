#include "editor/colour_code.h"

#include "editor/editor.h"

namespace vantorel::editor {

namespace {

constexpr char DELIMITER = '@';
// The bits an X outside the hexadecimal digits forces on.
constexpr TextAttr ODD_BACKGROUND_BITS = 0x63;
constexpr TextAttr BLINK = 0x80;

constexpr std::string_view DELIMITER_MESSAGE = "Wildcat @ codes must begin and end with @ symbols";
constexpr std::string_view BACKGROUND_MESSAGE =
    "Background color must range from 0 thru 9 or A thru F ";

bool isDigit(char ch) { return ch >= '0' && ch <= '9'; }
bool isHexLetter(char ch) { return ch >= 'A' && ch <= 'F'; }

// The character at a 1-based position of the code; a NUL past its end.
char at(std::string_view code, std::size_t position) {
  return position <= code.size() ? code[position - 1] : '\0';
}

}  // namespace

TextAttr colourAttr(char background, char foreground) {
  TextAttr attr = 0;
  if (background >= '0' && background <= '7') {
    attr = static_cast<TextAttr>((background - '0') << 4);
  } else if (background == '8' || background == '9') {
    attr = static_cast<TextAttr>(BLINK | ((background - '8') << 4));
  } else if (isHexLetter(background)) {
    attr = static_cast<TextAttr>(BLINK | ((background - 'A' + 2) << 4));
  } else {
    attr = BLINK | ODD_BACKGROUND_BITS;
  }
  if (isDigit(foreground)) {
    attr |= static_cast<TextAttr>(foreground - '0');
  } else if (isHexLetter(foreground)) {
    attr |= static_cast<TextAttr>(foreground - 'A' + 10);
  }
  return attr;
}

int checkColourCode(EditorState& state, const ColourInstance& instance, std::string_view code) {
  const char opening = at(code, 1), background = at(code, 2), foreground = at(code, 3),
             closing = at(code, 4);
  if (opening != DELIMITER || closing != DELIMITER) {
    state.kit.showError(DELIMITER_MESSAGE);
    return 1;
  }
  if (instance.checksBackground && !isDigit(background) && !isHexLetter(background)) {
    state.kit.showError(BACKGROUND_MESSAGE);
    return 1;
  }
  state.kit.printAt(instance.row, SAMPLE_COL, colourAttr(background, foreground), instance.sample);
  return 0;
}

}  // namespace vantorel::editor
