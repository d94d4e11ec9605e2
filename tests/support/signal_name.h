// Signals as test parameters that read: "SIGTERM" in test names and in
// `ctest -N`, not a bare number.
#pragma once

#include <signal.h>
#include <string.h>

#include <ostream>
#include <string>
#include <vector>

namespace vantorel::testing {

// "TERM", "RTMIN+3", "RTMAX".
inline std::string signalName(int number) {
  if (number >= SIGRTMIN && number <= SIGRTMAX) {
    if (number == SIGRTMIN) return "RTMIN";
    if (number == SIGRTMAX) return "RTMAX";
    return "RTMIN+" + std::to_string(number - SIGRTMIN);
  }
  const char* abbreviation = sigabbrev_np(number);
  return abbreviation ? abbreviation : std::to_string(number);
}

struct Signal {
  int number;
};

inline void PrintTo(const Signal& signal, std::ostream* out) {
  *out << "SIG" << signalName(signal.number);
}

// For INSTANTIATE_TEST_SUITE_P: the signal's name as the test's name.
struct SignalTestName {
  template <class ParamInfo>
  std::string operator()(const ParamInfo& info) const {
    std::string name = signalName(info.param.number);
    for (char& c : name)
      if (c == '+') c = '_';
    return name;
  }
};

// Every signal that ends a process by default and can be caught, as the
// programs must clean up after each: the everyday ones first, then the
// faults, then a real-time signal from each end of the range.
inline std::vector<Signal> terminatingSignalCases() {
  std::vector<Signal> cases;
  for (int number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGALRM, SIGUSR1, SIGUSR2, SIGPIPE, SIGXCPU,
                     SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO, SIGPWR, SIGSTKFLT, SIGSEGV, SIGBUS,
                     SIGFPE, SIGILL, SIGABRT, SIGSYS, SIGTRAP}) {
    cases.push_back(Signal{number});
  }
  cases.push_back(Signal{SIGRTMIN});
  cases.push_back(Signal{SIGRTMAX});
  return cases;
}

}  // namespace vantorel::testing
