#include "common/terminal/curses_signals.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "common/process/signals.h"
#include "common/files/file.h"

namespace vantorel::kit::curses_signals {

namespace {

// The dispositions the port touches while curses runs: the job-control pair,
// and SIGWINCH, which curses itself handles.
constexpr int kAll[] = {SIGTSTP, SIGCONT, SIGWINCH};
constexpr int kCount = sizeof kAll / sizeof kAll[0];

struct sigaction gSaved[kCount];
bool gSavedValid = false;

// What a handler needs, in static storage: no allocation in a handler.
char gReset[1024];
std::size_t gResetLength = 0;
int gFd = -1;
struct termios gModes;
volatile sig_atomic_t gArmed = 0;
volatile sig_atomic_t gResumed = 0;
bool gAtExitRegistered = false;
signals::CleanupId gCleanup = 0;

void restoreNow() {
  if (!gArmed) return;
  const int savedErrno = errno;
  writeAll(gFd, gReset, gResetLength);
  ::tcsetattr(gFd, TCSADRAIN, &gModes);
  errno = savedErrno;
}

void setHandler(int sig, void (*handler)(int)) {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a blocked read returns to the port's loop
  ::sigaction(sig, &action, nullptr);
}

void restoreOnEndingSignal(const void*) {
  restoreNow();
  gArmed = 0;
}

void onContinue(int) { gResumed = 1; }

void onStop(int) {
  restoreNow();
  setHandler(SIGTSTP, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTSTP);
  ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
  ::raise(SIGTSTP);  // stops here until SIGCONT
  setHandler(SIGTSTP, onStop);
  gResumed = 1;
}

// For ends that bypass the port (exit()).
void atExit() { restoreNow(); }

}  // namespace

void saveDispositions() {
  for (int i = 0; i < kCount; ++i) ::sigaction(kAll[i], nullptr, &gSaved[i]);
  gSavedValid = true;
}

void install(int fd, const termios& modes, std::string_view resetSequence) {
  gArmed = 0;
  gFd = fd;
  gModes = modes;
  gResetLength = resetSequence.size() < sizeof gReset ? resetSequence.size() : sizeof gReset;
  std::memcpy(gReset, resetSequence.data(), gResetLength);
  gResumed = 0;
  gArmed = 1;
  if (gCleanup == 0) gCleanup = signals::addCleanup(restoreOnEndingSignal, nullptr);
  setHandler(SIGTSTP, onStop);
  setHandler(SIGCONT, onContinue);
  if (!gAtExitRegistered) {
    std::atexit(atExit);
    gAtExitRegistered = true;
  }
}

void uninstall() {
  gArmed = 0;
  signals::removeCleanup(gCleanup);
  gCleanup = 0;
  if (!gSavedValid) return;
  for (int i = 0; i < kCount; ++i) ::sigaction(kAll[i], &gSaved[i], nullptr);
  gSavedValid = false;
}

bool takeResumed() {
  if (!gResumed) return false;
  gResumed = 0;
  return true;
}

}  // namespace vantorel::kit::curses_signals
