// vantorun: writes a node's bulletin of dropped carriers from its activity log.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <optional>

#include "common/process/program_exit.h"
#include "common/terminal/curses_port.h"
#include "common/process/signals.h"
#include "common/process/standard_streams.h"
#include "common/process/version.h"
#include "lister/run.h"
#include "lister/screens.h"

int main(int argc, char** argv) {
  // Before any file is opened: no record or bulletin may take the number
  // of a closed standard stream.
  vantorel::openMissingStandardStreams();
  if (vantorel::versionAsked(argc, argv)) return vantorel::printVersion("vantorun");
  // A bulletin that would pass the file-size limit (ulimit -f, common under
  // cron) is a write that fails, reported like a full disk, rather than a
  // signal that ends the run without a word.
  vantorel::signals::ignore(SIGXFSZ);
  // The screens go on the terminal only when the program was started from
  // one, its input and its output both on it; otherwise (cron, a BBS event,
  // a pipe) they are drawn in memory and nothing waits.
  const bool fromTerminal = isatty(STDIN_FILENO) && isatty(STDOUT_FILENO);
  // The curses port is made only for a terminal: a run from cron has no use
  // for its tables.
  std::optional<vantorel::kit::CursesPort> terminal;
  if (fromTerminal) terminal.emplace();
  vantorel::ListerScreens screens(terminal ? &*terminal : nullptr, fromTerminal);
  int code;
  try {
    vantorel::RunState state;
    code = vantorel::runLister(argc, argv, state, screens, screens);
  } catch (const vantorel::ProgramExit& exit) {
    code = exit.code;
  }
  screens.finish();
  std::fflush(stdout);
  return code;
}
