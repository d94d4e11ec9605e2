// The curses port's signal handling. Whatever ends or stops the process, the
// terminal is given back: a handler writes a reset sequence prepared in
// advance (leave the alternate screen, cursor on, mouse reports off, plain
// attributes, palette back) and puts the terminal modes found at start back,
// with async-signal-safe calls only, then lets the signal take its default
// course. SIGTSTP stops after the same restore; after SIGCONT the port
// re-enters full-screen mode at its next present or read.
#pragma once

#include <string_view>

struct termios;

namespace vantorel::kit::curses_signals {

// Records the dispositions in force before curses starts, to put back at the
// end.
void saveDispositions();
// Installs the handlers (after curses has installed its own). The sequence is
// copied; fd is the terminal and modes its state as found.
void install(int fd, const termios& modes, std::string_view resetSequence);
// Puts back the dispositions of saveDispositions() and disarms the restore.
void uninstall();
// True once after the process was continued after a stop.
bool takeResumed();
// The restore the handlers make, for ends that bypass the port (exit()).
void restoreTerminal();

}  // namespace vantorel::kit::curses_signals
