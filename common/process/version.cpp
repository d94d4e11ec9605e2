#include "common/process/version.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#ifndef VANTOREL_VERSION
#error "VANTOREL_VERSION comes from the build: the project's version"
#endif

namespace vantorel {

namespace {

// Writes out standard output; reports a failure as "<program>: cannot
// write <what>: <reason>".
int flushed(std::string_view program, const char* what) {
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
  std::fprintf(stderr, "%.*s: cannot write %s: %s\n", static_cast<int>(program.size()),
               program.data(), what, std::strerror(errno != 0 ? errno : EIO));
  return 1;
}

}  // namespace

std::string_view programVersion() { return VANTOREL_VERSION; }

InfoRequest infoRequest(int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--") break;
    if (arg == "--help" || arg == "-h") return InfoRequest::Help;
    if (arg == "--version" || arg == "-V") return InfoRequest::Version;
  }
  return InfoRequest::None;
}

int printVersion(std::string_view program) {
  errno = 0;
  // Program names and the version are a few characters: the sizes fit an int.
  std::printf("%.*s (Vantorel) %s\n", static_cast<int>(program.size()), program.data(),
              VANTOREL_VERSION);
  return flushed(program, "the version");
}

int printHelp(std::string_view program, std::string_view text) {
  errno = 0;
  std::fwrite(text.data(), 1, text.size(), stdout);
  return flushed(program, "the help");
}

int usageError(std::string_view program, std::string_view what) {
  // A program name and a one-line message: the sizes fit an int.
  std::fprintf(stderr, "%.*s: %.*s; try '%.*s --help'\n", static_cast<int>(program.size()),
               program.data(), static_cast<int>(what.size()), what.data(),
               static_cast<int>(program.size()), program.data());
  return USAGE_EXIT_CODE;
}

std::optional<int> answerInfoRequest(int argc, const char* const* argv, std::string_view program,
                                     std::string_view helpText) {
  switch (infoRequest(argc, argv)) {
    case InfoRequest::Help:
      return printHelp(program, helpText);
    case InfoRequest::Version:
      return printVersion(program);
    case InfoRequest::None:
      break;
  }
  return std::nullopt;
}

}  // namespace vantorel
