// The editor run in-process on the memory port, in a scratch BBS tree: the
// tree is the current directory, drive C: stands for <tree>/C, and
// C:\WC30\DISP exists there, so the default paths pass their checks.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "common/terminal/memory_port.h"
#include "editor/editor.h"
#include "support/temp_dir.h"

namespace vantorel::testing {

// Everything written to a file descriptor (1 or 2) for the object's
// lifetime, standard streams flushed on the way in and out.
class CapturedOutput {
 public:
  explicit CapturedOutput(int fd);
  CapturedOutput(const CapturedOutput&) = delete;
  CapturedOutput& operator=(const CapturedOutput&) = delete;
  ~CapturedOutput();
  // What was written so far.
  std::string text() const;

 private:
  int fd_;
  int saved_ = -1;
  std::string path_;
};

// The script for a form whose record was empty (a short file): a key for each
// of the six colour error boxes of the first edit cycle, then the defaults
// typed into the twelve rows, Enter after each but the last, with the given
// Add/Overlay letter. The form is then on its last row.
void typeEveryField(kit::MemoryPort& port, char addOverlay);

class EditorRun {
 public:
  EditorRun();
  EditorRun(const EditorRun&) = delete;
  EditorRun& operator=(const EditorRun&) = delete;
  ~EditorRun();

  // Runs the editor's main routine to its end on the scripted port; the exit
  // code it ended with. Standard output and error are kept in output() and
  // errors().
  int run();

  kit::MemoryPort& port() { return port_; }
  const kit::MemoryPort& port() const { return port_; }
  editor::EditorState& state() { return *state_; }
  kit::Kit& kit() { return state_->kit; }
  const TempDir& tree() const { return tree_; }
  const std::string& output() const { return output_; }
  const std::string& errors() const { return errors_; }

  // The first presented frame that shows text on its row; nullptr if none.
  const kit::Screen* frameShowing(int row, std::string_view text) const;
  // Frames in which an error box with this message is shown.
  int errorBoxesShowing(std::string_view message) const;

  // The bytes of VANTOSET.<node> in the tree ("" when there is none).
  std::string configBytes(std::string_view node = "001") const;

 private:
  TempDir tree_;
  CurrentDirScope inTree_;
  kit::MemoryPort port_;
  std::unique_ptr<editor::EditorState> state_;
  std::string output_;
  std::string errors_;
};

}  // namespace vantorel::testing
