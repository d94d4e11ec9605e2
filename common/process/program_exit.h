// Ending a program from deep inside its code.
//
// Error style of the process layer: functions that can fail return bool
// (openMissingStandardStreams, HeldOutput::hold) or an id where 0 means
// failure (signals::addCleanup); none sets errno for its caller. Only a
// program's own code ends the program, by throwing ProgramExit through
// exitProgram() or exitWithMessage(); its main catches it once the kit has
// given the terminal back and returns the status.
//
// Each program has one exit-code type, an enum class with int values; the
// process exit status is made from it here and nowhere else.
#pragma once

#include <string_view>
#include <type_traits>

namespace vantorel {

// What every program prints when an allocation fails.
inline constexpr std::string_view OUT_OF_MEMORY_MESSAGE = "Memory allocation error";

// The exit status a program ends with.
struct ProgramExit {
  int code;
};

template <typename Code>
  requires std::is_enum_v<Code>
constexpr int exitStatus(Code code) {
  return static_cast<int>(code);
}

// Throws ProgramExit with the status of code.
template <typename Code>
  requires std::is_enum_v<Code>
[[noreturn]] void exitProgram(Code code) {
  throw ProgramExit{exitStatus(code)};
}

// Prints "\n<message>\n" on standard output.
void printExitMessage(std::string_view message);

// Prints "\n<message>\n" on standard output and throws ProgramExit with the
// status of code.
template <typename Code>
  requires std::is_enum_v<Code>
[[noreturn]] void exitWithMessage(Code code, std::string_view message) {
  printExitMessage(message);
  exitProgram(code);
}

}  // namespace vantorel
