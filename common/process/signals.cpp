#include "common/process/signals.h"

#include <pthread.h>
#include <unistd.h>

#include <array>

namespace vantorel::signals {

namespace {

struct SignalList {
  std::array<int, 96> numbers{};
  int count = 0;
  sigset_t set;

  void add(int number) {
    numbers[static_cast<std::size_t>(count++)] = number;
    sigaddset(&set, number);
  }
};

const SignalList& signalList() {
  static const SignalList list = [] {
    SignalList l;
    sigemptyset(&l.set);
    for (int number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGALRM, SIGUSR1, SIGUSR2, SIGPIPE,
                       SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGSEGV, SIGBUS, SIGFPE, SIGILL,
                       SIGABRT, SIGSYS, SIGTRAP}) {
      l.add(number);
    }
#ifdef SIGIO
    l.add(SIGIO);
#endif
#ifdef SIGPWR
    l.add(SIGPWR);
#endif
#ifdef SIGSTKFLT
    l.add(SIGSTKFLT);
#endif
    for (int number = SIGRTMIN; number <= SIGRTMAX && l.count < static_cast<int>(l.numbers.size());
         ++number) {
      l.add(number);
    }
    return l;
  }();
  return list;
}

// The registry: a stack of cleanups, newest on top. Changed only with the
// terminating signals blocked.
struct Slot {
  CleanupId id;
  Cleanup cleanup;
  const void* context;
  pid_t owner;
};
Slot gSlots[MAX_CLEANUPS];
volatile sig_atomic_t gCount = 0;
CleanupId gLastId = 0;
// Set by the first handler that runs, so that a fault inside a cleanup does
// not run the cleanups again.
volatile sig_atomic_t gCleaning = 0;

extern "C" void onTerminatingSignal(int signalNumber) {
  if (!gCleaning) {
    gCleaning = 1;
    const pid_t self = ::getpid();
    for (int i = gCount - 1; i >= 0; --i) {
      if (gSlots[i].owner == self) gSlots[i].cleanup(gSlots[i].context);
    }
  }
  // Restore SIG_DFL and raise the signal; it is blocked while the handler
  // runs, so unblock it to deliver it now. (A real fault would recur at its
  // instruction anyway.)
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  ::sigaction(signalNumber, &fallback, nullptr);
  ::raise(signalNumber);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signalNumber);
  ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
}

bool ignored(const struct sigaction& action) {
  return (action.sa_flags & SA_SIGINFO) == 0 && action.sa_handler == SIG_IGN;
}

// Installs the handler with sigaction for each signal, which also returns the
// old disposition; a signal that was SIG_IGN gets SIG_IGN back at once. The
// caller blocks the terminating signals (see addCleanup), so an ignored signal
// that arrives in between is discarded when SIG_IGN is restored, as it would
// have been anyway.
void installHandlers() {
  const SignalList& list = signalList();
  struct sigaction action {};
  action.sa_handler = onTerminatingSignal;
  // Block every terminating signal while the handler runs, so the cleanups
  // run once and are not interrupted.
  action.sa_mask = list.set;
  action.sa_flags = 0;
  for (int i = 0; i < list.count; ++i) {
    const int number = list.numbers[static_cast<std::size_t>(i)];
    struct sigaction replaced {};
    if (::sigaction(number, &action, &replaced) != 0) continue;
    if (ignored(replaced)) ::sigaction(number, &replaced, nullptr);
  }
}

}  // namespace

std::span<const int> terminatingSignals() {
  const SignalList& list = signalList();
  return {list.numbers.data(), static_cast<std::size_t>(list.count)};
}

void terminateAs(int signalNumber) {
  // Block the terminating signals, as inside the handler.
  ::pthread_sigmask(SIG_BLOCK, &signalList().set, nullptr);
  onTerminatingSignal(signalNumber);
  // Reached only for a signal whose default action does not end the process.
  ::_exit(128 + signalNumber);
}

HoldBack::HoldBack() { ::pthread_sigmask(SIG_BLOCK, &signalList().set, &previous_); }

HoldBack::~HoldBack() { ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }

CleanupId addCleanup(Cleanup cleanup, const void* context) {
  if (cleanup == nullptr) return 0;
  HoldBack hold;
  installHandlers();
  if (gCount >= MAX_CLEANUPS) return 0;
  const CleanupId id = ++gLastId;
  gSlots[gCount] = Slot{id, cleanup, context, ::getpid()};
  gCount = gCount + 1;
  return id;
}

void removeCleanup(CleanupId id) {
  if (id == 0) return;
  HoldBack hold;
  for (int i = 0; i < gCount; ++i) {
    if (gSlots[i].id != id) continue;
    for (int j = i; j + 1 < gCount; ++j) gSlots[j] = gSlots[j + 1];
    gCount = gCount - 1;
    return;
  }
}

void ignore(int signalNumber) {
  struct sigaction action {};
  action.sa_handler = SIG_IGN;
  sigemptyset(&action.sa_mask);
  ::sigaction(signalNumber, &action, nullptr);
}

}  // namespace vantorel::signals
