/*
 * Judges a colour code, delimiters first and then the background where the instance asks, and
 * paints the sample only when both pass.
 */
#include "editor/colour_code.h"

#include "common/text/colour_code.h"
#include "editor/editor.h"

namespace vantorel::editor {

namespace {

constexpr std::string_view DELIMITER_MESSAGE = "Wildcat @ codes must begin and end with @ symbols";
constexpr std::string_view BACKGROUND_MESSAGE =
    "Background color must range from 0 thru 9 or A thru F ";

}  // namespace

int checkColourCode(EditorState& state, const ColourInstance& instance, std::string_view code) {
  const colour_code::CodeCharacters characters = colour_code::codeCharacters(code);
  if (!colour_code::hasDelimiters(characters)) {
    state.kit.showError(DELIMITER_MESSAGE);
    return 1;
  }
  if (instance.checksBackground && !colour_code::isHexDigit(characters.background)) {
    state.kit.showError(BACKGROUND_MESSAGE);
    return 1;
  }
  // The foreground is not checked, and every pair still yields an attribute: @1F@ paints 0x1F,
  // while @XF@, on a row without the background check, paints 0xEF.
  state.kit.printAt(instance.row, SAMPLE_COL,
                    colour_code::colourAttr(characters.background, characters.foreground),
                    instance.sample);
  return 0;
}

}  // namespace vantorel::editor
