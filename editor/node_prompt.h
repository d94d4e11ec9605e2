// The node prompt: which node is to be configured, and the loading of its
// record from VANTOSET.<node> in the current directory (or the defaults, for a
// file that had to be created).
#pragma once

#include <string>
#include <string_view>

namespace vantorel::editor {

struct EditorState;

// Asks for the node, forms the NodeId in the node buffer, opens the file
// ("r+", else "w+") and loads the record. Returns with the file open; ESC at
// the prompt ends the editor (exit code 0), a file that can be neither opened
// nor created ends it with "Unable to open <name>" and exit code 1.
void promptNode(EditorState& state);

// The node field's check, on its text as the numeric conversion left it
// (three characters, right-aligned): an answer of nothing or of zeros, or one
// that holds a path separator (the answer becomes part of a file name), gets
// "Invalid Node ID". 0 accepts, 1 rejects.
int checkNodeId(EditorState& state, std::string_view text);

// The NodeId of an accepted answer: its text up to its last character that is
// not white space, right-aligned in three positions, then every blank made
// '0' (1 gives 001, a gives 00a).
std::string nodeIdOf(std::string_view answer);

}  // namespace vantorel::editor
