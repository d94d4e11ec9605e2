#include "editor/save_and_quit.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "common/formats/record.h"
#include "common/kit/quit_question.h"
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
constexpr kit::QuitQuestion QUIT{
    .top = 9,
    .left = 16,
    .bottom = 11,
    .right = 65,
    .border = BorderStyle::Single,
    .borderAttr = QUIT_BORDER_ATTR,
    .insideAttr = QUIT_INSIDE_ATTR,
    .text = QUIT_QUESTION,
    .answers = "YyNn",
    .defaultAnswer = 'Y',
    .quitAnswer = 'Y',
};

// The record was not written: the windows stay visible, the message is printed
// below them, the file is closed and the editor ends with exit code 7.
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
  // The open is not checked: if it fails, the message goes into the form
  // window and the wait follows as usual.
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
  switch (saveRecord(state.configFile, state.fileName, state.record, state.nodeBuffer)) {
    case SaveResult::SeekFailed:
      seekFailed(state, errno);
      return;
    case SaveResult::WriteFailed:
      writeFailed(state);
      return;
    case SaveResult::Saved:
      break;
  }
  // A failed close can lose the last write, so it fails the save too.
  if (!closeConfig(state)) {
    writeFailed(state);
    return;
  }
  showSavedMessage(state);
}

void confirmQuit(EditorState& state) {
  kit::Kit& kit = state.kit;
  const kit::QuitActions actions{
      .addShadow = [&kit] { kit.addShadow(); },
      .windowFailed = [&state] { errorExit(state, ExitCode::OpenFailed); },
      .quit = [&state] { restoreAndExit(state); },
  };
  kit::askToQuit(kit, QUIT, actions, state.mouseMode == kit::MouseMode::Keys,
                 state.quitPromptActive);
}

}  // namespace vantorel::editor
