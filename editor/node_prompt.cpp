/*
 * Turns the answer to one question into a three-character node id and an open configuration file.
 * The form runs checkNodeId on the field's text, and nodeIdOf then normalises the accepted answer,
 * which serves both as the end of the file name and as the id given to openOrCreateConfig. On
 * return nodeBuffer, fileName, configFile and record in the state all belong to the same node, and
 * saving relies on that.
 */
#include "editor/node_prompt.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "common/kit/form.h"
#include "common/process/program_exit.h"
#include "common/formats/record.h"
#include "editor/editor.h"
#include "editor/help.h"

namespace vantorel::editor {

namespace {

constexpr TextAttr PROMPT_ATTR = 0x30;  // black on cyan
constexpr std::string_view PROMPT_TEXT = "What Node are you configuring? ";
constexpr std::string_view NODE_TEMPLATE = "***";
constexpr int PROMPT_COL = 2;
constexpr int FIELD_COL = 34;

bool isWhiteSpace(char ch) { return std::isspace(static_cast<unsigned char>(ch)) != 0; }

[[noreturn]] void unableToOpen(EditorState& state) {
  keepScreenForMessage(state);
  std::printf("Unable to open %s\n", state.fileName.c_str());
  exitProgram(ExitCode::OpenFailed);
}

}  // namespace

int checkNodeId(EditorState& state, std::string_view text) {
  const bool invalid =
      isBlank(text) || text == "  0" || text.find_first_of("/\\") != std::string_view::npos;
  return invalid ? rejectWithCursorHidden(state, "Invalid Node ID") : 0;
}

std::string nodeIdOf(std::string_view answer) {
  // The cut to three characters keeps NODE_ID_CHARS - length below from wrapping round.
  answer = answer.substr(0, NODE_ID_CHARS);
  std::size_t length = answer.size();
  while (length > 0 && isWhiteSpace(answer[length - 1])) --length;
  // For "7  " length is 1, so two blanks go in front and the loop turns "  7" into "007". A blank
  // inside counts too: "1 2" becomes "102".
  std::string node(NODE_ID_CHARS - length, ' ');
  node.append(answer.substr(0, length));
  for (char& ch : node)
    if (ch == ' ') ch = '0';
  return node;
}

void promptNode(EditorState& state) {
  kit::Kit& kit = state.kit;
  std::memcpy(state.nodeBuffer, "   ", sizeof state.nodeBuffer);
  state.fileName = CONFIG_FILE_PREFIX;

  // The open is not checked: if it fails, the prompt goes into the active
  // window.
  kit.openWindow(6, 19, 8, 59, kit::BorderStyle::Double, PROMPT_ATTR, PROMPT_ATTR);
  kit.hideCursor();
  kit.setHelpCategory(MAIN_SCREEN_HELP);
  kit.pushHelpCategory();
  kit.addShadow();
  kit::Form form(kit, PROMPT_ATTR, PROMPT_ATTR);
  kit.printAt(0, PROMPT_COL, PROMPT_ATTR, PROMPT_TEXT);
  form.defineField(
      0, FIELD_COL, state.nodeBuffer, NODE_TEMPLATE, kit::Conversion::Numeric,
      kit::FieldMode::StartWithBuffer,
      [&state](const char* text) { return checkNodeId(state, text); }, NODE_FIELD_HELP);
  if (form.read() == kit::FormResult::Escaped) {
    kit.closeWindow();
    restoreAndExit(state);
  }

  const std::string node = nodeIdOf(state.nodeBuffer);
  // node is exactly three characters long, so with its NUL it fills the four bytes of nodeBuffer.
  std::memcpy(state.nodeBuffer, node.c_str(), sizeof state.nodeBuffer);
  state.fileName += node;
  state.configFile = openOrCreateConfig(state.fileName, node, state.record);
  // Checked while the prompt window is still open, so that it stays visible above the message.
  if (state.configFile == nullptr) unableToOpen(state);
  kit.closeWindow();
}

}  // namespace vantorel::editor
