/*
 * Edits the configuration record through a full-window form, driven by one table whose rows tie a
 * record slot to its label, width, check and help. Each cycle repaints the colour samples from the
 * record, builds a new form from the table and reads it. The checks return 0 to accept and show
 * their own message when they reject. A save request or an escape ends the loop; any other result
 * starts another cycle.
 */
#include "editor/config_form.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "common/files/dos_path.h"
#include "common/files/file.h"
#include "editor/editor.h"
#include "editor/help.h"
#include "editor/save_and_quit.h"

namespace vantorel::editor {

namespace {

using kit::Conversion;

constexpr TextAttr FORM_ATTR = 0x30;  // black on cyan, labels and fields alike

constexpr std::string_view PATH_INVALID = "Drive OR Path entered is Invalid";
constexpr std::string_view LOG_DIR_REQUIRED = "Activity Log Drive ant Path Required";
constexpr std::string_view FILE_NAME_MISSING = "Please include FILENAME with path";
constexpr std::string_view ADD_OR_OVERLAY =
    "Enter A for add to current bulletin or O for overlay bulletin";

// A dot anywhere in the text counts, in a directory name too: C:\WC.30\LOGS has one. The log
// directory must have none, the bulletin path at least one.
bool hasDot(std::string_view text) { return text.find('.') != std::string_view::npos; }

// A stat that fails for whatever reason counts as absent.
bool exists(const std::string& path) {
  struct stat info {};
  return !path.empty() && ::stat(path.c_str(), &info) == 0;
}

// Opens the file for reading, creating it empty when missing, and closes it.
// False only when the open fails with EACCES, EPERM or EISDIR. O_NONBLOCK
// keeps the open of a FIFO from blocking.
bool openableForReading(const std::string& path) {
  const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666));
  if (fd) return true;
  // Other failures pass here, such as ENOENT for a missing directory; the exists() test in
  // checkBulletinPath then rejects the path with its own message.
  return errno != EACCES && errno != EPERM && errno != EISDIR;
}

int rejectBlank(EditorState& state, std::string_view text, std::string_view message) {
  return isBlank(text) ? rejectWithCursorHidden(state, message) : 0;
}

// Colour rows have a null check, so the colour is tested first. The routine copies the row's
// pointer but refers to state, which must outlive the form.
kit::CheckRoutine checkOf(EditorState& state, const FormRow& row) {
  if (row.colour != nullptr)
    return [&state, colour = row.colour](const char* text) {
      return checkColourCode(state, *colour, text);
    };
  return [&state, check = row.check](const char* text) { return check(state, text); };
}

// The raw bytes of a colour slot, as the repaint reads them: a slot left
// empty by a short file holds NULs, which are no '@'.
std::string_view storedCode(const FormRow& row, ConfigRecord& record) {
  const std::span<char> slot = row.slot(record);
  return std::string_view(slot.data(), row.width);
}

// The pointer leads into the constant COLOUR_INSTANCES, so it stays valid as long as the table
// that stores it.
const ColourInstance* colour(ColourField field) { return &colourInstance(field); }

// The record's array of that member, whole, as a form row's slot.
template <auto Member>
std::span<char> slotOf(ConfigRecord& record) {
  return std::span<char>(record.*Member);
}

}  // namespace

// The order here is the order on the screen, as runForm numbers the rows from 0. The colour rows
// thus fall on 5 to 10, the rows COLOUR_INSTANCES gives for their samples; moving or inserting a
// row means changing both. Each row sets either a check or a colour, and leaves the other null.
const std::array<FormRow, FORM_ROWS> FORM_ROW_TABLE = {{
    {"B.B.S. Name ..................", slotOf<&ConfigRecord::bbsName>, 24, Conversion::None,
     checkBbsName, nullptr, BBS_NAME_HELP},
    {"SysOp First Name..............", slotOf<&ConfigRecord::sysopFirstName>, 15, Conversion::Mixed,
     checkFirstName, nullptr, FIRST_NAME_HELP},
    {"SysOp Last Name...............", slotOf<&ConfigRecord::sysopLastName>, 25, Conversion::Mixed,
     checkLastName, nullptr, LAST_NAME_HELP},
    {"Activity Log Drive & Path.....", slotOf<&ConfigRecord::logDir>, 43, Conversion::Upper,
     checkLogDir, nullptr, LOG_DIR_HELP},
    {"Drive & Path to Hello Screen..", slotOf<&ConfigRecord::bulletinPath>, 43, Conversion::Upper,
     checkBulletinPath, nullptr, BULLETIN_PATH_HELP},
    {"@CODE@ for header portion ....", slotOf<&ConfigRecord::headerCode>, 4, Conversion::Upper,
     nullptr, colour(ColourField::Header), HEADER_CODE_HELP},
    {"@CODE@ for heading line ......", slotOf<&ConfigRecord::headingCode>, 4, Conversion::Upper,
     nullptr, colour(ColourField::Heading), HEADING_CODE_HELP},
    {"@CODE@ for 1st detail line ...", slotOf<&ConfigRecord::detail1Code>, 4, Conversion::Upper,
     nullptr, colour(ColourField::Detail1), DETAIL1_CODE_HELP},
    {"@CODE@ for 2nd detail line ...", slotOf<&ConfigRecord::detail2Code>, 4, Conversion::Upper,
     nullptr, colour(ColourField::Detail2), DETAIL2_CODE_HELP},
    {"@CODE@ for 3nd detail line ...", slotOf<&ConfigRecord::detail3Code>, 4, Conversion::Upper,
     nullptr, colour(ColourField::Detail3), DETAIL3_CODE_HELP},
    {"@CODE@ for SysOp Name ........", slotOf<&ConfigRecord::sysopCode>, 4, Conversion::Upper,
     nullptr, colour(ColourField::Sysop), SYSOP_CODE_HELP},
    {"Add/Overlay Bulletin (A/O)....", slotOf<&ConfigRecord::addOverlay>, 1, Conversion::Upper,
     checkAddOverlay, nullptr, ADD_OVERLAY_HELP},
}};

int checkBbsName(EditorState& state, std::string_view text) {
  return rejectBlank(state, text, "BBS Name is Blank");
}

int checkFirstName(EditorState& state, std::string_view text) {
  return rejectBlank(state, text, "SysOp First Name Required");
}

int checkLastName(EditorState& state, std::string_view text) {
  return rejectBlank(state, text, "SysOp Last Name Required");
}

// A path's error box, with F1 on it explaining the drive map; the field's own
// help comes back afterwards.
int rejectPath(EditorState& state, std::string_view message) {
  const int fieldHelp = state.kit.helpCategory();
  state.kit.setHelpCategory(DRIVE_LETTERS_HELP);
  rejectWithCursorHidden(state, message);
  state.kit.setHelpCategory(fieldHelp);
  return 1;
}

// Blank text has no dot, so it gets past the first test to its own message, and is never resolved
// as a path.
int checkLogDir(EditorState& state, std::string_view text) {
  if (hasDot(text)) return rejectPath(state, PATH_INVALID);
  if (isBlank(text)) return rejectWithCursorHidden(state, LOG_DIR_REQUIRED);
  if (!exists(resolveDosPath(text))) return rejectPath(state, PATH_INVALID);
  return 0;
}

// The open comes before the existence test and creates a missing file, so a new name in a writable
// directory is accepted and leaves an empty file behind. A directory fails the open with EISDIR
// and gets the file name message.
int checkBulletinPath(EditorState& state, std::string_view text) {
  if (!hasDot(text)) return rejectPath(state, PATH_INVALID);
  const std::string path = resolveDosPath(text);
  if (!openableForReading(path)) return rejectPath(state, FILE_NAME_MISSING);
  if (!exists(path)) return rejectPath(state, PATH_INVALID);
  return 0;
}

// Only the first character counts, and only in upper case, so the check leans on the row's
// Conversion::Upper. The empty test must come before text[0].
int checkAddOverlay(EditorState& state, std::string_view text) {
  if (!text.empty() && (text[0] == 'A' || text[0] == 'O')) return 0;
  // Like the colour checks, this one leaves the text cursor shown.
  state.kit.showError(ADD_OR_OVERLAY);
  return 1;
}

void runForm(EditorState& state) {
  kit::Kit& kit = state.kit;
  for (;;) {
    // A stored code that fails its check brings up its error message here, before the form is
    // read.
    for (const FormRow& row : FORM_ROW_TABLE)
      if (row.colour != nullptr) checkColourCode(state, *row.colour, storedCode(row, state.record));

    kit::Form form(kit, FORM_ATTR, FORM_ATTR);
    int rowNumber = 0;
    for (const FormRow& row : FORM_ROW_TABLE) {
      kit.printAt(rowNumber, LABEL_COL, FORM_ATTR, row.label);
      // The picture has one star for each character of the width: a colour row's 4 gives "****".
      form.defineField(rowNumber, FIELD_COL, row.slot(state.record), std::string(row.width, '*'),
                       row.conversion, kit::FieldMode::StartWithBuffer, checkOf(state, row),
                       row.helpCategory);
      ++rowNumber;
    }
    // Cleared just before the read, so that only a request made during this read can count.
    state.saveRequested = false;
    const kit::FormResult result = form.read();
    // Tested before the result, so a save request wins however the read ended.
    if (state.saveRequested) {
      saveConfig(state);
      return;
    }
    if (result == kit::FormResult::Escaped) return;
    // Completed: the record holds the accepted texts; the next cycle shows them.
  }
}

}  // namespace vantorel::editor
