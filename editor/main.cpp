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
  // Before any file is opened, so that no file gets the descriptor of a
  // closed standard stream.
  vantorel::openMissingStandardStreams();
  // Any other arguments are ignored.
  if (vantorel::versionAsked(argc, argv)) return vantorel::printVersion("vantoset");
  // A write past the file-size limit (ulimit -f) then fails with EFBIG and
  // is reported with exit code 7, instead of SIGXFSZ killing the editor.
  vantorel::signals::ignore(SIGXFSZ);
  // Without a terminal the editor prints a message and does nothing.
  vantorel::kit::CursesPort terminal;
  if (!terminal.begin()) {
    if (const auto& type = terminal.unknownTerminalType())
      std::fprintf(stderr,
                   "vantoset: unknown terminal type \"%s\"; set TERM to one that terminfo knows\n",
                   type->c_str());
    else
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
