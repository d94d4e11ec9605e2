// vantoset, the configuration editor: its state, its main routine, the fixed
// screen it builds, and the two ways every run ends.
//
//   vantoset
// takes no arguments (anything given is ignored) and works in the current
// directory: it asks for a node, opens or creates VANTOSET.<node> there, and
// shows the node's twelve settings as a form. F10 saves and ends, ESC ends
// without saving, Alt-X ends after a question, F1 is the help key.
//
// Exit codes (ExitCode): 0 every normal end, with or without saving; 1 a
// window that failed to open, or a configuration file that can be neither
// opened nor created; 3 no memory for the copy of the screen; 7 the record
// could not be written back.
//
// Error style: every way out of the editor throws ProgramExit, made from
// ExitCode by exitProgram() or exitWithMessage(); main catches it and returns
// the status. Field checks return 0 (accept) or a cursor position.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "common/kit/kit.h"
#include "common/formats/record.h"

namespace vantorel::editor {

enum class ExitCode : int {
  Normal = 0,
  OpenFailed = 1,
  NoScreenMemory = 3,
  SaveFailed = 7,
};

// The node buffer: three characters and a NUL.
inline constexpr std::size_t NODE_ID_CHARS = 3;

// Everything one run keeps from start to end, in one object so that each run,
// and each test, starts from a fresh one. The kit (and with it the screen
// model and the copy of the screen taken at start-up) lives here too.
struct EditorState {
  explicit EditorState(kit::TerminalPort& port);
  EditorState(const EditorState&) = delete;
  EditorState& operator=(const EditorState&) = delete;
  // Closes the configuration file if it is still open, as the end of the
  // process would: nothing is written to it.
  ~EditorState();

  kit::Kit kit;
  // Where the text cursor stood when the editor started.
  int savedCursorRow = 0;
  int savedCursorCol = 0;
  // Off without a mouse; Keys (buttons and movement read as keys, the
  // pointer shown) with one.
  kit::MouseMode mouseMode = kit::MouseMode::Off;
  kit::WindowHandle formWindow = 0;
  // Set by F10; cleared before every read of the form.
  bool saveRequested = false;
  // Guards the quit question against being asked inside itself.
  bool quitPromptActive = false;
  // The node prompt's answer; after the prompt, the NodeId.
  char nodeBuffer[NODE_ID_CHARS + 1] = "   ";
  std::string fileName;  // VANTOSET.<node>
  std::FILE* configFile = nullptr;
  ConfigRecord record{};
};

// The main routine: start-up, the fixed screen, the node prompt, the form.
// It never returns: every way out throws ProgramExit with the exit code, once
// the terminal is given back (restoreAndExit) or left showing the windows
// (errorExit and the other fatal stops).
[[noreturn]] void runEditor(EditorState& state);

// Start-up, in this order: the kit and the copy of the screen, the mouse, the
// three hot keys and the help definition.
void startKit(EditorState& state);
// The blue half-tone background, rows 0-23.
void openBackground(EditorState& state);
// Row 24, magenta, with the three key hints.
void openStatusLine(EditorState& state);
// The title box at the top.
void openTitle(EditorState& state);
// The form's double-line window, rows 6-19, with its title on the border.
void openFormWindow(EditorState& state);

// Restores the screen and the cursor as found and ends with exit code 0.
[[noreturn]] void restoreAndExit(EditorState& state);
// Code 0 returns at once. Any other code ends the session leaving the windows
// visible, prints "\n<text>\n" on standard output (code 1: the kit's text
// for its last error) and ends with the code.
void errorExit(EditorState& state, ExitCode code);
// True when the field's text holds white space only, or nothing at all.
bool isBlank(std::string_view text);
// A field check's rejection with the text cursor hidden while the error box
// shows the message; returns 1, the position the cursor is put back to.
int rejectWithCursorHidden(EditorState& state, std::string_view message);

// Ends the full-screen session with the windows drawn so far left visible, so
// that a message printed after it stands below them. Safe to call twice.
void keepScreenForMessage(EditorState& state);

}  // namespace vantorel::editor
