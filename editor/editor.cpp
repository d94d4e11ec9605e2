/*
 * Builds the editor's fixed screen, hands control to the node prompt and the form, and gives the
 * terminal back at the end. runEditor fixes the order: the screen is copied before any window
 * covers it, and the form window opens only after the prompt has loaded the record. The functions
 * share one EditorState, and a print or shadow goes to the window that is active in its kit, so
 * each must follow the open of its own window. The exits leave by an exception that unwinds to
 * main.
 */
#include "editor/editor.h"

#include <cctype>

#include "common/process/program_exit.h"
#include "editor/config_form.h"
#include "editor/help.h"
#include "editor/node_prompt.h"
#include "editor/save_and_quit.h"

namespace vantorel::editor {

namespace {

using kit::BorderStyle;
using kit::TitlePosition;

constexpr std::uint8_t HALF_TONE = 0xB0;  // ░
constexpr std::uint8_t BLANK = ' ';

constexpr TextAttr BACKGROUND_ATTR = 0x09;   // light blue on black
constexpr TextAttr STATUS_LINE_ATTR = 0x55;  // magenta on magenta
constexpr TextAttr KEY_HINT_ATTR = 0x5F;     // bright white on magenta
constexpr TextAttr TITLE_ATTR = 0x30;        // black on cyan
constexpr TextAttr FORM_ATTR = 0x30;

// Where the mouse pointer is put at start-up.
constexpr int POINTER_ROW = 12;
constexpr int POINTER_COL = 49;

constexpr std::string_view TITLE_TEXT = "Vantorel Configuration";
constexpr std::string_view FORM_TITLE = "\xDD Vantorel! Version 5.0\xDE";  // ▌ ... ▐
constexpr std::string_view FORM_WINDOW_FAILED =
    "An error occured while attempting to paint screen\n";

}  // namespace

EditorState::EditorState(kit::TerminalPort& port) : kit(port) {}

// Runs while the exit exception unwinds through main. closeConfig sets the pointer to null, so a
// file already closed by a save is not closed a second time here.
EditorState::~EditorState() {
  if (configFile != nullptr) std::fclose(configFile);
}

void startKit(EditorState& state) {
  kit::Kit& kit = state.kit;
  // main has already started the port; beginning again returns at once.
  kit.beginSession();
  // Read before the first window opens, because opening windows and hiding the cursor change it.
  state.savedCursorRow = kit.screen().cursor.row;
  state.savedCursorCol = kit.screen().cursor.col;
  if (!kit.saveScreen()) errorExit(state, ExitCode::NoScreenMemory);
  // Without a mouse, mouseMode keeps its initial Off, which is how restoreAndExit knows that there
  // is no pointer to hide.
  if (kit.mousePresent()) {
    state.mouseMode = kit::MouseMode::Keys;
    kit.setMouseMode(state.mouseMode);
    kit.placeMousePointer(POINTER_ROW, POINTER_COL);
    kit.showMousePointer();
  }
  kit.addHotKey(kit::key::ALT_X, [&state] { confirmQuit(state); });
  kit.addHotKey(
      kit::key::F10, [&state] { requestSave(state); }, kit::key::CTRL_ENTER);
  defineHelp(state);
}

void openBackground(EditorState& state) {
  kit::Kit& kit = state.kit;
  // The fill character stays in force for later opens, so it is set just for this one and put back
  // to blank; otherwise the boxes opened next would be filled with the pattern too.
  kit.setFillChar(HALF_TONE);
  if (kit.openWindow(0, 0, 23, 79, BorderStyle::None, BACKGROUND_ATTR, BACKGROUND_ATTR) == 0)
    errorExit(state, ExitCode::OpenFailed);
  kit.hideCursor();
  kit.setFillChar(BLANK);
}

void openStatusLine(EditorState& state) {
  kit::Kit& kit = state.kit;
  kit.setFillChar(HALF_TONE);
  // The open is not checked: the editor works without a status line.
  kit.openWindow(24, 0, 24, 79, BorderStyle::None, STATUS_LINE_ATTR, STATUS_LINE_ATTR);
  kit.hideCursor();
  kit.printAt(0, 1, KEY_HINT_ATTR, "[F1]=Help");
  kit.printCentred(0, KEY_HINT_ATTR, "[F10=Save & Quit]");
  kit.printRight(0, 78, KEY_HINT_ATTR, "[ESC]=Quit");
  kit.setFillChar(BLANK);
}

void openTitle(EditorState& state) {
  kit::Kit& kit = state.kit;
  if (kit.openWindow(1, 12, 3, 67, BorderStyle::Single, TITLE_ATTR, TITLE_ATTR) == 0)
    errorExit(state, ExitCode::OpenFailed);
  kit.addShadow();
  kit.hideCursor();
  kit.printCentred(0, TITLE_ATTR, TITLE_TEXT);
}

void openFormWindow(EditorState& state) {
  kit::Kit& kit = state.kit;
  state.formWindow = kit.openWindow(6, 0, 19, 77, BorderStyle::Double, FORM_ATTR, FORM_ATTR);
  kit.addShadow();
  kit.hideCursor();
  // If the form window cannot be opened, the form is drawn in the title
  // window, after a message there.
  if (state.formWindow == 0) kit.print(FORM_WINDOW_FAILED);
}

void runEditor(EditorState& state) {
  startKit(state);
  openBackground(state);
  openStatusLine(state);
  openTitle(state);
  promptNode(state);
  openFormWindow(state);
  // F10 is live from startKit on, so a press during the node prompt may have set the flag already.
  // Clearing it keeps that press from counting as a save of the form.
  state.saveRequested = false;
  state.kit.setTitle(FORM_TITLE, TitlePosition::Centre, FORM_ATTR);
  state.kit.setHelpCategory(MAIN_SCREEN_HELP);
  runForm(state);
  state.kit.closeWindow();
  restoreAndExit(state);
}

void restoreAndExit(EditorState& state) {
  kit::Kit& kit = state.kit;
  kit.restoreScreen();
  kit.gotoxy(state.savedCursorRow, state.savedCursorCol);
  if (state.mouseMode != kit::MouseMode::Off) kit.hideMousePointer();
  kit.showCursor();
  kit.endSession(kit::EndMode::Restore);
  exitProgram(ExitCode::Normal);
}

bool isBlank(std::string_view text) {
  // isspace is undefined for negative values, which a plain char can hold for bytes above 0x7F,
  // hence the cast.
  for (char ch : text)
    if (!std::isspace(static_cast<unsigned char>(ch))) return false;
  return true;
}

int rejectWithCursorHidden(EditorState& state, std::string_view message) {
  state.kit.hideCursor();
  state.kit.showError(message);
  state.kit.showCursor();
  return 1;
}

void keepScreenForMessage(EditorState& state) { state.kit.endSession(kit::EndMode::KeepScreen); }

void errorExit(EditorState& state, ExitCode code) {
  std::string_view text;
  switch (code) {
    case ExitCode::Normal:
      return;
    case ExitCode::OpenFailed:
      // Fetched at once, before ending the session makes further calls on the kit.
      text = state.kit.lastErrorText();
      break;
    case ExitCode::NoScreenMemory:
      text = OUT_OF_MEMORY_MESSAGE;
      break;
    case ExitCode::SaveFailed:
      text = "Write Error";
      break;
  }
  keepScreenForMessage(state);
  exitWithMessage(code, text);
}

}  // namespace vantorel::editor
