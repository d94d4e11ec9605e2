// The curses port's signal handling. Whatever ends or stops the process, the
// terminal is given back: a restore writes a reset sequence prepared in
// advance (leave the alternate screen, cursor on, mouse reports off, plain
// attributes, palette back) and puts the terminal modes found at start back,
// with async-signal-safe calls only. The signals that end the process belong
// to common/process/signals, where the restore is registered as a cleanup; the port
// keeps job control: SIGTSTP stops after the same restore, and after SIGCONT
// the port re-enters full-screen mode at its next present or read.
#pragma once

#include <string_view>

struct termios;

namespace vantorel::kit::curses_signals {

// Records the job-control and resize dispositions in force before curses
// starts, to put back at the end.
void saveDispositions();
// Arms the restore and installs the job-control handlers (after curses has
// installed its own). The sequence is copied; fd is the terminal and modes its
// state as found.
void install(int fd, const termios& modes, std::string_view resetSequence);
// Disarms the restore and puts back the dispositions of saveDispositions().
void uninstall();
// True once after the process was continued after a stop.
bool takeResumed();

}  // namespace vantorel::kit::curses_signals
