// vantorun's batch run: the command line, the three files, the read loop, and
// every fatal stop with its console line and exit code.
//
// Error style: fatal stops print their message on standard output and throw
// ProgramExit with a ListerExit code (caught in main); runLister returns the
// exit code of a normal end.
//
//   vantorun NODE [F]
// NODE is the node id exactly as the editor wrote it (001, not 1), used as the
// extension of VANTOSET.<node> in the current directory and of the activity log
// <logDir>\ACTIVITY.<node>. A second argument "F" (either case) switches the
// timed key waits of the screens off.
//
// --help (-h) and --version (-V), wherever they stand, print the help or the
// version instead, and --dosbox FILE and --drives set up or show the drive
// map (main takes them all, so argv here is the command line without them);
// a first argument that starts with a dash is an unknown option.
//
// Exit codes: 0 the bulletin was written; 1 a file that cannot be opened, read
// or written, or a sign-on line without a speed; 2 no node id (USAGE_TEXT on
// standard output), or a wrong command line (one line on standard error).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "common/formats/record.h"
#include "lister/bulletin.h"
#include "lister/bulletin_file.h"
#include "lister/classify.h"

namespace vantorel {

inline constexpr std::string_view USAGE_TEXT =
    "Syntax:  VANTORUN  [nnn] - where nnn is node id to be processed\n\n\t example VANTORUN 001 \n";

inline constexpr std::string_view HELP_TEXT =
    "usage: vantorun NODE [F]\n"
    "Writes the bulletin of a node's dropped carriers from its Wildcat activity\n"
    "log, as the node's record VANTOSET.NODE in the current directory says.\n"
    "\n"
    "  NODE           the node id as vantoset wrote it (001, not 1): the\n"
    "                 extension of VANTOSET.NODE and of <logDir>\\ACTIVITY.NODE\n"
    "  F              F or f skips the timed key waits of the screens; any\n"
    "                 other second argument, such as FF, leaves them on\n"
    "  --dosbox FILE  take the drive letters from the MOUNT lines of this DOSBox\n"
    "                 configuration (else the file VANTOREL_DOSBOX_CONF names)\n"
    "  --drives       show the drive map in force, then exit\n"
    "  -h, --help     show this text\n"
    "  -V, --version  show the version\n"
    "\n"
    "A drive X: in the record's paths is the directory VANTOREL_DRIVE_X names,\n"
    "else the one the DOSBox configuration mounts as X:.\n"
    "Exit codes: 0 the bulletin was written; 1 a file could not be opened, read\n"
    "or written, or a sign-on line had no speed; 2 a wrong command line.\n";

// The two lines the read loop shows while it works, as printf formats.
inline constexpr const char* SIGN_ON_ECHO = "%s %s Signed on\n";
inline constexpr const char* DROP_ECHO = "\tand  DROPPED CARRIER at %s\n";

// Receiver of the read loop's echo lines (ListerScreens: the progress window,
// or nothing without a terminal).
class RunEcho {
 public:
  virtual ~RunEcho() = default;
  // A sign-on that named its caller (SIGN_ON_ECHO).
  virtual void signedOn(std::string_view firstName, std::string_view lastName) = 0;
  // A carrier drop, shown before its bulletin line is written (DROP_ECHO).
  virtual void droppedCarrier(std::string_view dropTime) = 0;
  // The log (a pipe or FIFO) has no more data yet and the next read will
  // wait: the echo lines so far are shown now.
  virtual void waitingForLog() = 0;
};

// Log lines are read in pieces of at most this many characters, the newline
// included when it fits; each piece counts as a line.
inline constexpr std::size_t LINE_PIECE_CHARS = 499;

// All state of one run, so that each run (and each test) starts fresh.
struct RunState {
  RunState() = default;
  RunState(const RunState&) = delete;
  RunState& operator=(const RunState&) = delete;
  ~RunState();

  std::string nodeId;      // the first argument, as typed
  bool noWait = false;     // the second argument is "F" or "f"
  ConfigRecord record{};   // zero until read
  std::FILE* configFile = nullptr;  // open, untouched, for the whole run
  std::string configName;     // VANTOSET.<node>
  std::string logName;        // logDir without trailing blanks + \ACTIVITY.<node>
  std::string bulletinName;   // bulletinPath without trailing blanks
  std::string bulletinHostPath;  // where bulletinName leads on this machine
  int logFd = -1;
  BulletinFile bulletin;
  std::string pendingText;    // bulletin text not yet passed to the DosTextWriter
  std::int64_t linesRead = 0;  // pieces of at most 499 characters taken from the log
  std::int64_t batchesPassedOn = 0;  // of pendingText
  std::int64_t dropsListed = 0;  // detail lines written
  BulletinWriter pages;
  CallerInfo caller{};
  // Lines for standard error, each ending in a newline: main writes them
  // once the terminal is given back, after standard output, since a
  // full-screen session would hide them.
  std::string errorLines;
};

// A caller's or the record's text as a console line shows it: each code
// page 437 letter in the locale's encoding (LC_CTYPE), or the nearest ASCII
// character where the locale has none; each control byte (LF included) and
// DEL as '?', so that nothing in the text acts on the terminal.
std::string consoleText(std::string_view bytes);

// The line a run that wrote its bulletin adds to errorLines when standard
// output is not a terminal (cron, systemd), for the journal: "vantorun: node
// 001: 12345 lines read, 17 drops listed, 1 page, <bulletin's host path>".
std::string runSummary(const RunState& state);

// The lister's exit codes.
enum class ListerExit : int {
  Done = 0,         // the bulletin was written; also a confirmed quit
  Failed = 1,       // a file that cannot be opened, read or written, a sign-on line
                    // without a speed, or a window that cannot be opened
  Usage = 2,        // no usable node id
  OutOfMemory = 3,  // no memory for the window kit's copy of the screen, or for the run
};

// Prints "\n<message>\n" for any code but Done and ends the program with it
// (by throwing ProgramExit); Done does nothing. Failed shows the window
// kit's text for its last error, passed in; Usage the usage text; OutOfMemory
// "Memory allocation error".
void errorExit(ListerExit code, std::string_view kitErrorText = {});

// The screens of a run, called at fixed points of runLister; implemented by
// ListerScreens (lister/screens.h).
class RunScreens {
 public:
  virtual ~RunScreens() = default;
  // The window kit's start, before the configuration is read.
  virtual void startKit() = 0;
  // Everything before the read loop: the screen cleared, the background, the
  // configuration summary and its pause, the credit line, the title and the
  // progress window, which then shows the echo lines.
  virtual void showScreens(const RunState& state) = 0;
  // After the last page: the end window with the lines read, and its pause.
  virtual void showEndWindow(const RunState& state) = 0;
  // At the very end: the windows closed, the screen as the start found it.
  virtual void closeScreens() = 0;
};

// The whole run. Returns the exit code of a normal end, or throws ProgramExit
// for a fatal stop, after printing its message; the old bulletin is then
// unchanged.
int runLister(int argc, const char* const* argv, RunState& state, RunEcho& echo, RunScreens& screens);

}  // namespace vantorel
