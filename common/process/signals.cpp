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

// The registry: a stack of cleanups, the newest on top. It is changed only
// with the signals held back, so a handler always finds it whole.
struct Slot {
  CleanupId id;
  Cleanup cleanup;
  const void* context;
  pid_t owner;
};
Slot gSlots[MAX_CLEANUPS];
volatile sig_atomic_t gCount = 0;
CleanupId gLastId = 0;
// Set by the first handler to run: a fault inside a cleanup must not start
// the cleanups again.
volatile sig_atomic_t gCleaning = 0;

extern "C" void onTerminatingSignal(int signalNumber) {
  if (!gCleaning) {
    gCleaning = 1;
    const pid_t self = ::getpid();
    for (int i = gCount - 1; i >= 0; --i) {
      if (gSlots[i].owner == self) gSlots[i].cleanup(gSlots[i].context);
    }
  }
  // The default action, at once: raised while this handler holds the signal
  // back, and let through here. (A fault that was real would come again at
  // its instruction in any case.)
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

// Puts the handlers in, one call a signal: each goes in and the disposition
// it replaced comes back from the same call, and a signal that was ignored is
// given back its SIG_IGN at once. The terminating signals are held back all
// the while (see addCleanup), and one that came meanwhile is thrown away with
// the SIG_IGN put back, as it would have been on arriving.
void installHandlers() {
  const SignalList& list = signalList();
  struct sigaction action {};
  action.sa_handler = onTerminatingSignal;
  // While one handler runs, every other terminating signal waits: the
  // cleanups run once, from start to end.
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
  // As in a handler: no other terminating signal breaks into the cleanups.
  ::pthread_sigmask(SIG_BLOCK, &signalList().set, nullptr);
  onTerminatingSignal(signalNumber);
  // Only a signal whose default action does not end the process gets here.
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
