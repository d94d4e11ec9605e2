// The editor's help: the help file, its key and colours, and the help
// category of every screen and field. While a field is edited its category is
// the current one, so F1 shows the help for that row.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/screen/screen.h"

namespace vantorel::editor {

struct EditorState;

inline constexpr std::string_view HELP_FILE = "VANTOSET.HLP";
inline constexpr TextAttr HELP_WINDOW_ATTR = 0x79;            // light blue on light grey
inline constexpr TextAttr HELP_TEXT_ATTR = 0x70;              // black on light grey
inline constexpr TextAttr HELP_KEYWORD_ATTR = 0x7F;           // bright white on light grey
inline constexpr TextAttr HELP_SELECTED_KEYWORD_ATTR = 0x74;  // red on light grey

// The main screen and the node prompt's window.
inline constexpr int MAIN_SCREEN_HELP = 1;
inline constexpr int NODE_FIELD_HELP = 7;
// The form's rows.
inline constexpr int BBS_NAME_HELP = 2;
inline constexpr int FIRST_NAME_HELP = 3;
inline constexpr int LAST_NAME_HELP = 4;
inline constexpr int LOG_DIR_HELP = 5;
inline constexpr int BULLETIN_PATH_HELP = 6;
inline constexpr int HEADER_CODE_HELP = 8;
inline constexpr int DETAIL1_CODE_HELP = 9;
inline constexpr int DETAIL2_CODE_HELP = 10;
inline constexpr int DETAIL3_CODE_HELP = 11;
inline constexpr int SYSOP_CODE_HELP = 12;
inline constexpr int HEADING_CODE_HELP = 13;
inline constexpr int ADD_OVERLAY_HELP = 14;
// What F1 shows on a path field's error box: how drive letters map to
// directories, the usual reason a path that exists on DOS is not found.
inline constexpr int DRIVE_LETTERS_HELP = 18;

// Where the help file is looked for, in order: the current directory, in any
// letter case, then the installation's data directory.
std::vector<std::string> locateHelpFile(std::string_view fileName);

// Registers the help for the whole run: HELP_FILE, F1, the four attributes,
// and the editor's shadow as the routine run when the help window opens.
void defineHelp(EditorState& state);

}  // namespace vantorel::editor
