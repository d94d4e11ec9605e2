// The conventions the four programs share on their command lines: the
// project's version (set by the build and printed by --version; the record's
// "V 5.0" is part of the file format and is separate), --help, and the
// one-line report of a wrong command line.
//
// Errors: printVersion and printHelp return the exit status for main; a line
// that cannot be written is reported on standard error.
#pragma once

#include <optional>
#include <string_view>

namespace vantorel {

// For example "5.0".
std::string_view programVersion();

// What a command line asks for before anything else is done with it.
enum class InfoRequest { None, Help, Version };

// The first of --help (-h) and --version (-V) among the arguments before a
// "--", wherever it stands; None when neither is there.
InfoRequest infoRequest(int argc, const char* const* argv);

// Prints "<program> (Vantorel) <version>" on standard output. Returns 0, or
// 1 (with a message on standard error) when the line could not be written.
int printVersion(std::string_view program);

// Prints text on standard output. Returns 0, or 1 (with a message on
// standard error) when it could not be written.
int printHelp(std::string_view program, std::string_view text);

// Answers --help (with helpText) or --version when the command line asks for
// either, and returns the exit status; nullopt when it asks for neither.
std::optional<int> answerInfoRequest(int argc, const char* const* argv, std::string_view program,
                                     std::string_view helpText);

// The exit code of a wrong command line.
inline constexpr int USAGE_EXIT_CODE = 2;

// Prints "<program>: <what>; try '<program> --help'" on standard error and
// returns USAGE_EXIT_CODE.
int usageError(std::string_view program, std::string_view what);

}  // namespace vantorel
