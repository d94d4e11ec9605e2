// vantoset: the configuration editor of a node's VANTOSET.<node>.
#include <signal.h>

#include <cstdio>
#include <new>
#include <string>
#include <string_view>

#include "common/process/drive_setup.h"
#include "common/process/memory_reserve.h"
#include "common/process/program_exit.h"
#include "common/terminal/curses_port.h"
#include "common/process/signals.h"
#include "common/process/standard_streams.h"
#include "common/process/version.h"
#include "editor/editor.h"

namespace {

constexpr std::string_view PROGRAM = "vantoset";

constexpr std::string_view HELP_TEXT =
    "usage: vantoset\n"
    "Edits a node's configuration record VANTOSET.<node> in the current\n"
    "directory: it asks for the node, then shows the record's form. It needs a\n"
    "terminal of at least 80 x 25.\n"
    "\n"
    "  --dosbox FILE  take the drive letters from the MOUNT lines of this DOSBox\n"
    "                 configuration (else the file VANTOREL_DOSBOX_CONF names)\n"
    "  --drives       show the drive map in force, then exit\n"
    "  -h, --help     show this text\n"
    "  -V, --version  show the version\n"
    "\n"
    "A drive X: in a path is the directory VANTOREL_DRIVE_X names, else the one\n"
    "the DOSBox configuration mounts as X:.\n";

// The editor takes no arguments but the drive options and ignores words on
// its command line; an option it does not know is refused. The problems of
// the DOSBox configuration are written on standard error before the screen
// is taken, so that they show once the editor ends. Returns the exit code of
// a command line that ends the program here, or -1 to run the editor.
int takeCommandLine(int argc, char** argv) {
  if (const auto answered = vantorel::answerInfoRequest(argc, argv, PROGRAM, HELP_TEXT))
    return *answered;
  const vantorel::DriveSetup drives = vantorel::setUpDrives(PROGRAM, argc, argv);
  if (drives.exitCode) return *drives.exitCode;
  for (int i = 1; i < drives.argc(); ++i) {
    const std::string_view arg = drives.argv()[i];
    if (arg == "--") break;
    if (arg.size() > 1 && arg[0] == '-')
      return vantorel::usageError(PROGRAM, "unknown option " + std::string(arg));
  }
  std::fputs(drives.problemLines.c_str(), stderr);
  return -1;
}

int outOfMemory() {
  vantorel::printExitMessage(vantorel::OUT_OF_MEMORY_MESSAGE);
  std::fflush(stdout);
  return vantorel::exitStatus(vantorel::editor::ExitCode::NoScreenMemory);
}

}  // namespace

int main(int argc, char** argv) {
  // Memory for reporting that memory ran out, before anything else is
  // allocated; without it not even the message can be shown.
  if (!vantorel::keepMemoryReserve()) return outOfMemory();
  // Before any file is opened, so that no file gets the descriptor of a
  // closed standard stream.
  vantorel::openMissingStandardStreams();
  if (const int code = takeCommandLine(argc, argv); code >= 0) return code;
  // A write past the file-size limit (ulimit -f) then fails with EFBIG and
  // is reported with exit code 7, instead of SIGXFSZ killing the editor.
  vantorel::signals::ignore(SIGXFSZ);
  int code = 0;
  try {
    vantorel::kit::CursesPort terminal;
    // curses ends the process itself when an allocation fails while it
    // starts, so the memory it needs is checked first.
    if (!vantorel::addressSpaceAvailable(vantorel::CURSES_START_BYTES)) return outOfMemory();
    // Without a terminal the editor prints a message and does nothing.
    if (!terminal.begin()) {
      if (const auto& type = terminal.unknownTerminalType())
        std::fprintf(stderr,
                     "vantoset: unknown terminal type \"%s\"; set TERM to one that terminfo knows\n",
                     type->c_str());
      else
        std::fputs("vantoset needs a terminal of at least 80 x 25 to run in\n", stderr);
      return vantorel::exitStatus(vantorel::editor::ExitCode::OpenFailed);
    }
    try {
      vantorel::editor::EditorState state(terminal);
      vantorel::editor::runEditor(state);
    } catch (const vantorel::ProgramExit& exit) {
      code = exit.code;
    }
  } catch (const std::bad_alloc&) {
    // The terminal is restored by now; the message goes below the screen
    // the editor found.
    return outOfMemory();
  }
  std::fflush(stdout);
  return code;
}
