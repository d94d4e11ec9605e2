#include "editor/help.h"

#include "common/files/dos_path.h"
#include "common/files/installed_files.h"
#include "editor/editor.h"

namespace vantorel::editor {

std::vector<std::string> locateHelpFile(std::string_view fileName) {
  // The current directory first, in any letter case, then the data directory
  // of the installation the editor belongs to.
  return {resolveDosPath(fileName), installedFilePath(fileName)};
}

void defineHelp(EditorState& state) {
  // The help window gets the same shadow as every other window of the
  // editor. A help that cannot be registered leaves F1 without effect; the
  // editor goes on without it.
  kit::Kit& kit = state.kit;
  kit.defineHelp(HELP_FILE, kit::key::F1, HELP_WINDOW_ATTR, HELP_TEXT_ATTR, HELP_KEYWORD_ATTR,
                 HELP_SELECTED_KEYWORD_ATTR, [&kit] { kit.addShadow(); }, locateHelpFile);
}

}  // namespace vantorel::editor
