// vantorun: writes a node's bulletin of dropped carriers from its activity log.
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <utility>

#include "common/process/drive_setup.h"
#include "common/process/memory_reserve.h"
#include "common/process/program_exit.h"
#include "common/terminal/curses_port.h"
#include "common/process/signals.h"
#include "common/process/standard_streams.h"
#include "common/process/version.h"
#include "lister/run.h"
#include "lister/screens.h"

namespace {


// Writes out standard output, then for standard error the problems of the
// DOSBox configuration and the run's lines.
// Console lines that could not be written (a full disk, a reader that has
// gone) are reported on standard error; a run that ended well then ends with
// Failed, one that failed keeps its code. The bulletin stays as the run left
// it.
int finishStandardOutput(int code, const std::string& problemLines = {},
                         const std::string& errorLines = {}) {
  int error = std::fflush(stdout) != 0 ? errno : 0;
  if (error == 0 && std::ferror(stdout)) error = EIO;
  std::fputs(problemLines.c_str(), stderr);
  std::fputs(errorLines.c_str(), stderr);
  if (error == 0) return code;
  std::fprintf(stderr, "vantorun: cannot write standard output: %s\n", std::strerror(error));
  return code == 0 ? vantorel::exitStatus(vantorel::ListerExit::Failed) : code;
}

}  // namespace

int main(int argc, char** argv) {
  // Memory for reporting that memory ran out, before anything else is
  // allocated; without it not even the message can be shown.
  if (!vantorel::keepMemoryReserve()) {
    vantorel::printExitMessage(vantorel::OUT_OF_MEMORY_MESSAGE);
    return finishStandardOutput(vantorel::exitStatus(vantorel::ListerExit::OutOfMemory));
  }
  // Before any file is opened, so that no record or bulletin descriptor gets
  // the number of a closed standard stream.
  vantorel::openMissingStandardStreams();
  if (const auto answered = vantorel::answerInfoRequest(argc, argv, "vantorun", vantorel::HELP_TEXT))
    return *answered;
  // The drive map, before anything resolves a path; the rest of the command
  // line is the lister's own.
  const vantorel::DriveSetup drives = vantorel::setUpDrives("vantorun", argc, argv);
  if (drives.exitCode) return finishStandardOutput(*drives.exitCode);
  // Console lines show a caller's and the record's letters in the locale's
  // encoding; only the character type is taken, numbers stay as they are.
  std::setlocale(LC_CTYPE, "");
  // A bulletin past the file-size limit (ulimit -f, common under cron) then
  // fails with EFBIG and is reported like a full disk, instead of SIGXFSZ
  // killing the run silently.
  vantorel::signals::ignore(SIGXFSZ);
  // A reader of standard output that has gone makes the write fail with
  // EPIPE, reported like any failed write, instead of SIGPIPE ending the
  // run after its bulletin is in place.
  vantorel::signals::ignore(SIGPIPE);
  // The screens use the terminal only when both standard input and output
  // are on one; otherwise (cron, a BBS event, a pipe) ListerScreens draws
  // into memory, never waits and drops the echo lines.
  const bool fromTerminal = isatty(STDIN_FILENO) && isatty(STDOUT_FILENO);
  int code;
  std::string errorLines;
  try {
    // The curses port (and its state allocation) exists only for a terminal.
    std::optional<vantorel::kit::CursesPort> terminal;
    if (fromTerminal) terminal.emplace();
    vantorel::ListerScreens screens(terminal ? &*terminal : nullptr, fromTerminal);
    vantorel::RunState state;
    try {
      code = vantorel::runLister(drives.argc(), drives.argv(), state, screens, screens);
    } catch (const vantorel::ProgramExit& exit) {
      code = exit.code;
    }
    screens.finish();
    // Written after the console lines, which the screens may have held back.
    errorLines = std::move(state.errorLines);
  } catch (const std::bad_alloc&) {
    // Out of memory outside the run (the screens' own allocations): no
    // bulletin has been opened, or the run has already ended.
    vantorel::printExitMessage(vantorel::OUT_OF_MEMORY_MESSAGE);
    code = vantorel::exitStatus(vantorel::ListerExit::OutOfMemory);
  }
  return finishStandardOutput(code, drives.problemLines, errorLines);
}
