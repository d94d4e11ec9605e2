// vantorun: writes a node's bulletin of dropped carriers from its activity log.
#include <signal.h>
#include <unistd.h>

#include <clocale>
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
  // Before any file is opened, so that no record or bulletin descriptor gets
  // the number of a closed standard stream.
  vantorel::openMissingStandardStreams();
  if (vantorel::versionAsked(argc, argv)) return vantorel::printVersion("vantorun");
  // Console lines show a caller's and the record's letters in the locale's
  // encoding; only the character type is taken, numbers stay as they are.
  std::setlocale(LC_CTYPE, "");
  // A bulletin past the file-size limit (ulimit -f, common under cron) then
  // fails with EFBIG and is reported like a full disk, instead of SIGXFSZ
  // killing the run silently.
  vantorel::signals::ignore(SIGXFSZ);
  // The screens use the terminal only when both standard input and output
  // are on one; otherwise (cron, a BBS event, a pipe) ListerScreens draws
  // into memory, never waits and drops the echo lines.
  const bool fromTerminal = isatty(STDIN_FILENO) && isatty(STDOUT_FILENO);
  // The curses port (and its state allocation) exists only for a terminal.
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
