#include "editor/save_and_quit.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "common/formats/record.h"
#include "editor/editor.h"

namespace vantorel::editor {

namespace {

using kit::BorderStyle;

constexpr TextAttr SAVED_ATTR = 0x5F;        // bright white on magenta
constexpr TextAttr QUIT_BORDER_ATTR = 0x7E;  // yellow on light grey
constexpr TextAttr QUIT_INSIDE_ATTR = 0x70;  // black on light grey
constexpr std::string_view SAVED_MESSAGE = "Configuration Saved, press any key to exit!";
// About 2.8 seconds of the PC clock.
constexpr kit::Ticks SAVED_MESSAGE_TICKS = 51;
// Written at the window's cursor: ESC 'A' 'n' turns the text attribute to
// 0x6E (yellow on brown) for the default answer, and the backspace puts the
// cursor on it.
constexpr std::string_view QUIT_QUESTION =
    " Quit Vantorel Configuration, are you sure? \x1b"
    "AnY\b";
constexpr std::string_view QUIT_ANSWERS = "YyNn";
constexpr char QUIT_DEFAULT = 'Y';

// No item of the record reached the file: the windows stay, the message
// follows them, the file is closed and the editor ends with exit code 7.
void writeFailed(EditorState& state) {
  constexpr int itemsWritten = 0;
  keepScreenForMessage(state);
  std::printf("\nWrite failed, ret is %d", itemsWritten);
  closeConfig(state);
  errorExit(state, ExitCode::SaveFailed);
}

void seekFailed(EditorState& state, int error) {
  keepScreenForMessage(state);
  std::fprintf(stderr, "lseek to beginning failed: %s\n", std::strerror(error));
  errorExit(state, ExitCode::SaveFailed);
}

void showSavedMessage(EditorState& state) {
  kit::Kit& kit = state.kit;
  // A window that cannot be opened is not looked for: the message then goes
  // into the form window, and the wait follows as usual.
  const kit::WindowHandle window =
      kit.openWindow(13, 16, 13, 61, BorderStyle::None, SAVED_ATTR, SAVED_ATTR);
  kit.addShadow();
  kit.hideCursor();
  kit.printCentred(0, SAVED_ATTR, SAVED_MESSAGE);
  kit.timedKeyWait(SAVED_MESSAGE_TICKS);
  if (window != 0 && kit.activeWindow() == window) kit.closeWindow();
}

}  // namespace

void requestSave(EditorState& state) { state.saveRequested = true; }

bool closeConfig(EditorState& state) {
  if (state.configFile == nullptr) return true;
  const int result = std::fclose(state.configFile);
  state.configFile = nullptr;
  return result == 0;
}

void saveConfig(EditorState& state) {
  switch (saveRecord(state.configFile, state.record, state.nodeBuffer)) {
    case SaveResult::SeekFailed:
      seekFailed(state, errno);
      return;
    case SaveResult::WriteFailed:
      writeFailed(state);
      return;
    case SaveResult::Saved:
      break;
  }
  // The close is part of the save: only a record that reached the file is
  // reported as saved.
  if (!closeConfig(state)) {
    writeFailed(state);
    return;
  }
  showSavedMessage(state);
}

void confirmQuit(EditorState& state) {
  if (state.quitPromptActive) return;
  state.quitPromptActive = true;
  kit::Kit& kit = state.kit;
  const bool pointer = (state.mouseLevel & 2) != 0;
  if (pointer) kit.hideMousePointer();
  if (kit.openWindow(9, 16, 11, 65, BorderStyle::Single, QUIT_BORDER_ATTR, QUIT_INSIDE_ATTR) == 0)
    errorExit(state, ExitCode::OpenFailed);
  kit.addShadow();
  kit.hideCursor();
  kit.print(QUIT_QUESTION);
  kit.discardTypeahead();
  kit.showCursor();
  const char answer = kit.getChoice(QUIT_ANSWERS, QUIT_DEFAULT);
  // Nothing is saved and no window closed first: the screen's restore takes
  // them all away.
  if (answer == 'Y' || answer == 'y') restoreAndExit(state);
  kit.closeWindow();
  kit.hideCursor();
  if (pointer) kit.showMousePointer();
  state.quitPromptActive = false;
}

}  // namespace vantorel::editor
