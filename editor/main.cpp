// vantoset: the configuration editor of a node's VANTOSET.<node>.
#include <signal.h>

#include <cstdio>

#include "common/process/program_exit.h"
#include "common/terminal/curses_port.h"
#include "common/process/signals.h"
#include "common/process/standard_streams.h"
#include "common/process/version.h"
#include "editor/editor.h"

int main(int argc, char** argv) {
  // Before any file is opened: no record or bulletin may take the number
  // of a closed standard stream.
  vantorel::openMissingStandardStreams();
  // Any other argument is ignored, as it always was.
  if (vantorel::versionAsked(argc, argv)) return vantorel::printVersion("vantoset");
  // A record that would pass the file-size limit (ulimit -f) is a write that
  // fails, reported with exit code 7, rather than a signal that ends the
  // editor without a word.
  vantorel::signals::ignore(SIGXFSZ);
  // The editor is nothing without a screen and a keyboard: without a
  // terminal it says so and does nothing.
  vantorel::kit::CursesPort terminal;
  if (!terminal.begin()) {
    std::fputs("vantoset needs a terminal of at least 80 x 25 to run in\n", stderr);
    return vantorel::exitStatus(vantorel::editor::ExitCode::OpenFailed);
  }
  int code = 0;
  try {
    vantorel::editor::EditorState state(terminal);
    vantorel::editor::runEditor(state);
  } catch (const vantorel::ProgramExit& exit) {
    code = exit.code;
  }
  std::fflush(stdout);
  return code;
}
