#include "editor/help.h"

#include "editor/editor.h"

namespace vantorel::editor {

void defineHelp(EditorState& state) {
  // F1 is taken by the editor from the start, so that it never reaches a
  // field as a key; the kit's help window is what it opens.
  state.kit.addHotKey(kit::key::F1, nullptr);
}

}  // namespace vantorel::editor
