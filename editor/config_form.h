// The configuration form: the twelve settings of the record as twelve rows of
// a label and an input field, each with its check, read in edit cycles until
// the sysop saves (F10) or leaves (ESC).
#pragma once

#include <array>
#include <span>
#include <string_view>

#include "common/kit/form.h"
#include "common/formats/record.h"
#include "editor/colour_code.h"

namespace vantorel::editor {

struct EditorState;

// A text or path field's check, on the field's text blank-padded to its
// width: 0 accepts, 1 rejects once the error box has been shown.
using FieldCheck = int (*)(EditorState& state, std::string_view text);

struct FormRow {
  std::string_view label;  // 30 characters, at column 2
  std::span<char> (*slot)(ConfigRecord& record);
  std::size_t width;  // of the field's template, all '*'
  kit::Conversion conversion;
  FieldCheck check;              // nullptr for the colour fields ...
  const ColourInstance* colour;  // ... which are checked by checkColourCode
  int helpCategory;
};

inline constexpr std::size_t FORM_ROWS = 12;
inline constexpr int LABEL_COL = 2;
inline constexpr int FIELD_COL = 32;

// The rows in screen order, which is also the order they are defined and
// visited in.
extern const std::array<FormRow, FORM_ROWS> FORM_ROW_TABLE;

// Edit cycles: the colour samples repainted from the record, the form defined
// afresh from it and read. Returns after a save, or when a read ends with ESC
// and no save is pending.
void runForm(EditorState& state);

int checkBbsName(EditorState& state, std::string_view text);
int checkFirstName(EditorState& state, std::string_view text);
int checkLastName(EditorState& state, std::string_view text);
// The activity log's drive and directory: no '.', not blank, and naming an
// existing file or directory (trailing blanks are not part of the name).
int checkLogDir(EditorState& state, std::string_view text);
// The display file's drive, path and name: a '.' somewhere, and a file that
// can be opened for reading, created empty when it does not exist yet (so the
// check has the lasting effect of creating it).
int checkBulletinPath(EditorState& state, std::string_view text);
// 'A' (add to the bulletin) or 'O' (overlay it) first.
int checkAddOverlay(EditorState& state, std::string_view text);

}  // namespace vantorel::editor
