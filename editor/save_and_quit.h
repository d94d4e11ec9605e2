// The ways out of the editor: F10 (save the record and end), and Alt-X (end
// after a question). ESC needs nothing of its own: it ends the node prompt or
// the form's read, and the editor then ends without saving.
#pragma once

namespace vantorel::editor {

struct EditorState;

// F10's hot-key handler: asks for a save. The kit then hands Ctrl-Enter to the
// interrupted key read, which completes a form read.
void requestSave(EditorState& state);

// Writes the record back at the start of the configuration file, the version
// and node stamped, and closes the file, then shows "Configuration Saved,
// press any key to exit!" for at most 51 ticks (about 2.8 seconds) or until a
// key. A record that did not reach the file (a failed seek, write, flush or
// close) ends the editor with exit code 7 and its message; the saved message
// is then never shown. The file is replaced as saveRecord says, so a failed
// save leaves it as it was unless it had to be written in place.
void saveConfig(EditorState& state);

// Closes the configuration file; false when the close reported an error (the
// last of the record could not be written).
bool closeConfig(EditorState& state);

// Alt-X's hot-key handler, through kit::askToQuit: " Quit Vantorel
// Configuration, are you sure? " with Y the default. Y, y or Enter end the
// editor with exit code 0 and nothing saved; N, n or ESC close the question
// and editing goes on. Called again while the question is open, it returns at
// once.
void confirmQuit(EditorState& state);

}  // namespace vantorel::editor
