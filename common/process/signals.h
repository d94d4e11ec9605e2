// Cleanup on terminating signals.
//
// Code that holds a resource a signal must not leave behind (the terminal in
// full-screen mode, a half-written file) registers a cleanup while it holds
// it. When a terminating signal arrives, the handler runs the cleanups, newest
// first, then restores the default disposition and raises the signal again, so
// the process ends with the same wait status and core dump as without the
// handler.
//
// Handled: every catchable signal whose default action ends the process
// (SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGALRM, SIGUSR1, SIGUSR2, SIGPIPE,
// SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO, SIGPWR, SIGSTKFLT, the
// real-time signals, and the faults SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT,
// SIGSYS, SIGTRAP). SIGTSTP, SIGCONT and SIGWINCH are left to the curses port.
//
// A signal whose disposition is SIG_IGN when the handlers are installed stays
// ignored (nohup, background jobs, ignore()). Once installed, the handlers
// stay; with no cleanup registered they behave like the default action.
//
// A cleanup runs only in the process that registered it, never in a forked
// child. The registry has a fixed number of slots and is changed with the
// terminating signals blocked, so a handler never sees it half updated. The
// programs are single-threaded; blocking uses the calling thread's mask.
//
// Error style: addCleanup returns 0 when no slot is free; the other calls
// cannot fail. Nothing here sets errno for the caller or throws.
#pragma once

#include <signal.h>

#include <span>

namespace vantorel::signals {

// Runs inside a signal handler: only async-signal-safe calls (write, unlink,
// tcsetattr, ...); no allocation, locking or exceptions.
using Cleanup = void (*)(const void* context);

// A registration; 0 means none.
using CleanupId = int;

// The number of cleanups that can be registered at once.
inline constexpr int MAX_CLEANUPS = 8;

// Registers a cleanup and the context it is called with, and installs the
// handlers (again, in case something replaced them). Returns 0 when every
// slot is in use.
CleanupId addCleanup(Cleanup cleanup, const void* context);
// Unregisters a cleanup; 0 and ids not registered are ignored.
void removeCleanup(CleanupId id);

// Sets the signal's disposition to SIG_IGN (SIGXFSZ, so that a write past the
// file-size limit fails with EFBIG and can be reported).
void ignore(int signalNumber);

// The signals whose handler runs the cleanups.
std::span<const int> terminatingSignals();

// Ends the process as the signal would, whatever its disposition: runs the
// cleanups, then raises the signal with its default action. Used when the
// cause is seen some other way, e.g. a hung-up terminal seen by poll() ends
// the program as SIGHUP would, even under nohup.
[[noreturn]] void terminateAs(int signalNumber);

// Blocks the terminating signals for its lifetime, so that creating a
// resource and registering its cleanup are atomic with respect to them: a
// signal that arrives in between is delivered when the block ends, with the
// cleanup registered.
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
