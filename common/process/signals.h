// The one owner of the signals that end the process.
//
// Whatever ends a program by a signal, what it leaves behind is put right
// first: the terminal is given back, a half-written file is removed. The part
// of a program that holds such a thing registers a cleanup here while it holds
// it. When a terminating signal arrives, the cleanups run, the last registered
// first (the newest resource is undone first, as destructors would), and the
// signal is raised again with its default action, so the process ends as it
// would have without us: the same exit status, the same core file.
//
// Handled: every catchable signal whose default action ends the process
// (SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGALRM, SIGUSR1, SIGUSR2, SIGPIPE,
// SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO, SIGPWR, SIGSTKFLT, the
// real-time signals, and the faults SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT,
// SIGSYS, SIGTRAP). Stopping, continuing and resizing are not endings and stay
// with whoever handles them (the curses port).
//
// A signal that is ignored when a cleanup is registered stays ignored: the
// handlers go in over every other disposition, never over SIG_IGN. A program
// started under nohup keeps ignoring SIGHUP, a background job of a script
// keeps ignoring SIGINT and SIGQUIT, and a program that chose to ignore a
// signal (see ignore()) keeps that choice. The handlers stay in once they are
// in; with no cleanup registered they do what the default action does.
//
// Cleanups belong to the process that registered them: a forked child that is
// killed never undoes its parent's work. The registry has a fixed number of
// slots and is edited with the terminating signals held back, so a signal
// never finds it half changed. The programs are single-threaded; the holding
// back is of the calling thread.
#pragma once

#include <signal.h>

#include <span>

namespace vantorel::signals {

// Runs inside a signal handler: it may make async-signal-safe calls only
// (write, unlink, tcsetattr, ...), never allocate, lock or throw.
using Cleanup = void (*)(const void* context);

// A registration; 0 stands for none.
using CleanupId = int;

// Room for this many cleanups at once.
inline constexpr int MAX_CLEANUPS = 8;

// Registers a cleanup with the context it is called with, and puts the
// handlers in (again, should anything have replaced them). Returns 0 when
// every slot is taken.
CleanupId addCleanup(Cleanup cleanup, const void* context);
// Unregisters a cleanup; 0 and ids no longer registered are passed over.
void removeCleanup(CleanupId id);

// Ignores a signal for the rest of the run (SIGXFSZ, so that a write past the
// file-size limit fails with EFBIG and can be reported).
void ignore(int signalNumber);

// The signals that run the cleanups.
std::span<const int> terminatingSignals();

// Ends the process as a terminating signal would, from outside a handler
// and whatever the signal's disposition: the cleanups run, then the signal is
// raised with its default action. For an end that comes some other way than
// the signal itself: a terminal that is gone ends the program as its hangup
// would, even under nohup, where SIGHUP never arrives.
[[noreturn]] void terminateAs(int signalNumber);

// Holds the terminating signals back while it lives, so that making a
// resource and registering its cleanup are one step to a signal: one that
// arrives in between is delivered when the hold ends, with the cleanup in
// place.
class HoldBack {
 public:
  HoldBack();
  ~HoldBack();
  HoldBack(const HoldBack&) = delete;
  HoldBack& operator=(const HoldBack&) = delete;

 private:
  sigset_t previous_;
};

}  // namespace vantorel::signals
