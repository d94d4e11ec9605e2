// The cleanups of the terminating signals, each case in a child process of
// its own that the signal really ends.
#include "common/process/signals.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>

#include "support/signal_name.h"

namespace vantorel::signals {
namespace {

using vantorel::testing::Signal;

// Where the cleanups of a child write what they did.
int gReport = -1;

// A cleanup that reports the letter it is given.
void reportLetter(const void* letter) { (void)::write(gReport, letter, 1); }

// Static storage, because a cleanup reads its letter through the pointer only when the signal
// arrives, after the registering call has returned.
const char LETTERS[] = "abcdefghijklmnopqrstuvwxyz";
// c must be a lower-case letter: 'c' gives the address of index 2.
const void* letter(char c) { return &LETTERS[c - 'a']; }

struct Ended {
  std::string reported;  // what the child's cleanups (and body) wrote
  int signal = 0;        // the signal that ended it, 0 when it exited
  int exitCode = -1;
};

// Runs body in a forked child (no core files) and tells how the child ended.
// A body that returns exits with code 0.
Ended inChild(const std::function<void()>& body) {
  int fds[2];
  if (::pipe(fds) != 0) {
    ADD_FAILURE() << "no pipe";
    return {};
  }
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    gReport = fds[1];
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    body();
    ::_exit(0);
  }
  ::close(fds[1]);
  Ended ended;
  char block[256];
  // Reads to end of file, which comes once no process holds the write end any more. This stands
  // before waitpid because a child that filled the pipe would block in write while the parent
  // waited for its end.
  for (;;) {
    const ssize_t got = ::read(fds[0], block, sizeof block);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    ended.reported.append(block, static_cast<std::size_t>(got));
  }
  ::close(fds[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFSIGNALED(status)) ended.signal = WTERMSIG(status);
  if (WIFEXITED(status)) ended.exitCode = WEXITSTATUS(status);
  return ended;
}

TEST(Signals, CleanupsRunLastRegisteredFirstAndOnlyWhileRegistered) {
  const Ended ended = inChild([] {
    addCleanup(reportLetter, letter('a'));
    const CleanupId b = addCleanup(reportLetter, letter('b'));
    addCleanup(reportLetter, letter('c'));
    removeCleanup(b);
    addCleanup(reportLetter, letter('d'));
    removeCleanup(b);  // a second time: nothing
    // 0 is what addCleanup gives when no slot is free, so handing it back must change nothing.
    removeCleanup(0);
    ::kill(::getpid(), SIGTERM);
    (void)::write(gReport, "survived", 8);
  });
  // b is gone, c and a keep their order, and d runs first as the newest, even if it was given the
  // slot b left.
  EXPECT_EQ(ended.reported, "dca");
  EXPECT_EQ(ended.signal, SIGTERM);
}

TEST(Signals, EverySlotCanBeTakenAndGivenBack) {
  const Ended ended = inChild([] {
    CleanupId ids[MAX_CLEANUPS];
    for (int i = 0; i < MAX_CLEANUPS; ++i) ids[i] = addCleanup(reportLetter, letter('a' + i % 8));
    for (CleanupId id : ids) (void)::write(gReport, id != 0 ? "+" : "0", 1);
    (void)::write(gReport, addCleanup(reportLetter, letter('h')) == 0 ? "full" : "room", 4);
    removeCleanup(ids[0]);
    removeCleanup(ids[MAX_CLEANUPS - 1]);
    (void)::write(gReport, addCleanup(reportLetter, letter('h')) != 0 ? "|" : "?", 1);
    ::kill(::getpid(), SIGUSR1);
  });
  std::string expected(MAX_CLEANUPS, '+');
  expected += "full|h";
  // h was registered last and so reports first. Then come the remaining ids from newest to oldest,
  // without index 0 and MAX_CLEANUPS - 1, which were removed. An i of 9 would give b, as 9 % 8 is
  // 1.
  for (int i = MAX_CLEANUPS - 2; i >= 1; --i) expected += LETTERS[i % 8];
  EXPECT_EQ(ended.reported, expected);
  EXPECT_EQ(ended.signal, SIGUSR1);
}

class SignalsEnding : public ::testing::TestWithParam<Signal> {};

INSTANTIATE_TEST_SUITE_P(Each, SignalsEnding,
                         ::testing::ValuesIn(vantorel::testing::terminatingSignalCases()),
                         vantorel::testing::SignalTestName());

TEST_P(SignalsEnding, RunsTheCleanupsThenEndsTheProcessByTheSameSignal) {
  const int number = GetParam().number;
  const Ended ended = inChild([number] {
    addCleanup(reportLetter, letter('a'));
    addCleanup(reportLetter, letter('b'));
    ::kill(::getpid(), number);
    (void)::write(gReport, "survived", 8);
  });
  EXPECT_EQ(ended.reported, "ba");
  EXPECT_EQ(ended.signal, number);
}

TEST(Signals, ARealFaultRunsTheCleanupsAndEndsAsTheFault) {
  const Ended ended = inChild([] {
    // A read-only page makes the write below raise a real SIGSEGV instead of one sent by kill. If
    // mmap fails, the body returns, the child exits with 0 and both expectations fail.
    void* page = ::mmap(nullptr, 4096, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (page == MAP_FAILED) return;
    addCleanup(reportLetter, letter('a'));
    *static_cast<volatile char*>(page) = 1;
    (void)::write(gReport, "survived", 8);
  });
  EXPECT_EQ(ended.reported, "a");
  EXPECT_EQ(ended.signal, SIGSEGV);
}

TEST(Signals, ASignalIgnoredWhenACleanupIsRegisteredStaysIgnored) {
  const Ended ended = inChild([] {
    ::signal(SIGHUP, SIG_IGN);  // as nohup starts a program
    addCleanup(reportLetter, letter('a'));
    ::kill(::getpid(), SIGHUP);
    (void)::write(gReport, "-", 1);
    ignore(SIGUSR2);  // the program's own choice, made later
    ::kill(::getpid(), SIGUSR2);
    (void)::write(gReport, "-", 1);
    ::kill(::getpid(), SIGTERM);
  });
  // Each dash shows that the child lived through one ignored signal; the a comes from SIGTERM
  // alone.
  EXPECT_EQ(ended.reported, "--a");
  EXPECT_EQ(ended.signal, SIGTERM);
}

TEST(Signals, AnEndAsBySignalRunsTheCleanupsAndEndsByItEvenWhereItIsIgnored) {
  struct Case {
    const char* name;
    void (*before)();
  };
  // Each before runs in the child, so the disposition or mask it sets does not reach the next
  // case.
  const Case cases[] = {
      {"handled", [] {}},
      {"ignored (nohup)", [] { ::signal(SIGHUP, SIG_IGN); }},
      {"held back", [] {
         sigset_t set;
         sigemptyset(&set);
         sigaddset(&set, SIGHUP);
         ::sigprocmask(SIG_BLOCK, &set, nullptr);
       }},
  };
  for (const Case& c : cases) {
    const Ended ended = inChild([&] {
      c.before();
      addCleanup(reportLetter, letter('a'));
      addCleanup(reportLetter, letter('b'));
      // A plain kill would do nothing in the second case and stay pending in the third, so
      // terminateAs has to get past both.
      terminateAs(SIGHUP);
    });
    EXPECT_EQ(ended.reported, "ba") << c.name;
    EXPECT_EQ(ended.signal, SIGHUP) << c.name;
  }
}

// If this handler were still in place, the child would exit with code 7, leaving signal at 0 and
// reported empty.
extern "C" void foreignHandler(int) { ::_exit(7); }

TEST(Signals, ARegistrationTakesBackASignalAnotherHandlerTookOver) {
  const Ended ended = inChild([] {
    // Registers and removes once, so that the registration after the foreign handler is not the
    // first one in this process.
    removeCleanup(addCleanup(reportLetter, letter('a')));
    ::signal(SIGTERM, foreignHandler);  // a library that installs its own
    addCleanup(reportLetter, letter('b'));
    ::kill(::getpid(), SIGTERM);
  });
  EXPECT_EQ(ended.reported, "b");
  EXPECT_EQ(ended.signal, SIGTERM);
}

TEST(Signals, AForkedChildNeverRunsItsParentsCleanups) {
  const Ended ended = inChild([] {
    addCleanup(reportLetter, letter('p'));
    const pid_t child = ::fork();
    if (child == 0) {
      addCleanup(reportLetter, letter('c'));
      ::kill(::getpid(), SIGTERM);
      ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    (void)::write(gReport, WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM ? "|" : "?", 1);
  });
  // The grandchild inherits the registration of p through fork, yet only its own c may run. The
  // middle process then returns from the body and exits with 0, without a signal, so p does not
  // run there either.
  EXPECT_EQ(ended.reported, "c|");
  EXPECT_EQ(ended.exitCode, 0);
}

TEST(Signals, ASignalHeldBackWhileAResourceIsMadeArrivesWithItsCleanupInPlace) {
  const Ended ended = inChild([] {
    {
      // SIGINT stays pending inside this scope, so the dash is written and a is registered first.
      // The signal is delivered when hold goes out of scope, before the last write.
      HoldBack hold;
      ::kill(::getpid(), SIGINT);
      (void)::write(gReport, "-", 1);
      addCleanup(reportLetter, letter('a'));
    }
    (void)::write(gReport, "survived", 8);
  });
  EXPECT_EQ(ended.reported, "-a");
  EXPECT_EQ(ended.signal, SIGINT);
}

}  // namespace
}  // namespace vantorel::signals
