// The editor's check and preview of its six colour-code fields: an accepted
// code paints a sample line beside its field in the colour it stands for
// (common/text/colour_code.h reads the code).
//
// Errors: checkColourCode shows its own message and returns 1 for a rejected
// code, 0 for an accepted one.
#pragma once

#include <array>
#include <string_view>

#include "common/screen/screen.h"

namespace vantorel::editor {

struct EditorState;

// One of the six colour fields: its sample text (33 characters), the form row
// it stands on, and whether its background character must be a hexadecimal
// digit.
struct ColourInstance {
  std::string_view sample;
  int row;
  bool checksBackground;
};

enum class ColourField { Header, Heading, Detail1, Detail2, Detail3, Sysop };
inline constexpr std::size_t COLOUR_FIELDS = 6;

// In the order of the form's rows, which is also the order of the repaint at
// the start of every edit cycle.
inline constexpr std::array<ColourInstance, COLOUR_FIELDS> COLOUR_INSTANCES = {{
    {"    This is the Header Color     ", 5, false},
    {"  This is the Heading Line Color ", 6, false},
    {" This is the Detail Line 1 Color ", 7, true},
    {" This is the Detail Line 2 Color ", 8, true},
    {" This is the Detail Line 3 Color ", 9, true},
    {"  This is the SysOp Name Color   ", 10, true},
}};

constexpr const ColourInstance& colourInstance(ColourField field) {
  return COLOUR_INSTANCES[static_cast<std::size_t>(field)];
}

// The samples stand at this column of their row of the form window.
inline constexpr int SAMPLE_COL = 40;

// The check of a colour field, and the repaint of its sample: the code text
// (the field's four characters, or the record slot) is rejected when it does
// not begin and end with '@' ("Wildcat @ codes must begin and end with @
// symbols") or, where the instance asks, when X is no hexadecimal digit
// ("Background color must range from 0 thru 9 or A thru F "). An accepted code
// paints the sample in the active window (the form's). 0 accepts, 1 rejects.
int checkColourCode(EditorState& state, const ColourInstance& instance, std::string_view code);

}  // namespace vantorel::editor
