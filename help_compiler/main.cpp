// vantohelp: compiles a help source into a help file.
//
//   vantohelp SOURCE OUTPUT
//
// The source format is described in help_compiler/help_compiler.h. Each
// error goes to standard error as "SOURCE:LINE: message"; nothing is then
// written and the exit code is 1. Exit code 2: a wrong command line (one
// line on standard error), or a file that cannot be read or written.
// --help (-h) and --version (-V) are taken wherever they stand. The output is written beside its final name and
// renamed into place, so a failed run never leaves half a help file.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "common/files/file.h"
#include "common/process/version.h"
#include "help_compiler/help_compiler.h"

namespace {

constexpr std::string_view PROGRAM = "vantohelp";

constexpr std::string_view HELP_TEXT =
    "usage: vantohelp SOURCE OUTPUT\n"
    "Compiles the help source SOURCE into the help file OUTPUT that vantoset\n"
    "shows with F1. Errors are reported as SOURCE:LINE: message, and OUTPUT is\n"
    "then left as it was.\n"
    "\n"
    "  -h, --help     show this text\n"
    "  -V, --version  show the version\n";

// The whole file; false with errno set when it cannot be opened or read.
bool readAll(const char* path, std::string& out) {
  const vantorel::UniqueFd fd(vantorel::openInputFile(path));
  if (!fd) return false;
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (got == 0) return true;
    out.append(buffer, static_cast<std::size_t>(got));  // 0 < got <= sizeof buffer
  }
}

// Writes bytes to path + ".tmp" and renames it into place; false with errno
// set, the temporary file removed.
bool writeFile(const std::string& path, const std::string& bytes) {
  const std::string temp = path + ".tmp";
  vantorel::UniqueFd fd(vantorel::openRegularFile(temp, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC));
  if (!fd) return false;
  int error = vantorel::writeAll(fd.get(), bytes.data(), bytes.size());
  const int closeError = fd.close();
  if (error == 0) error = closeError;
  if (error == 0 && std::rename(temp.c_str(), path.c_str()) != 0) error = errno;
  if (error != 0) {
    std::remove(temp.c_str());
    errno = error;
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (const auto answered = vantorel::answerInfoRequest(argc, argv, PROGRAM, HELP_TEXT))
    return *answered;
  // A leading "--" lets the names start with a dash; without it such a
  // word is an unknown option.
  const bool optionsEnded = argc > 1 && std::strcmp(argv[1], "--") == 0;
  const int first = optionsEnded ? 2 : 1;
  for (int i = first; i < argc && !optionsEnded; ++i)
    if (argv[i][0] == '-' && argv[i][1] != '\0')
      return vantorel::usageError(PROGRAM, std::string("unknown option ") + argv[i]);
  if (argc - first != 2)
    return vantorel::usageError(PROGRAM, argc - first < 2 ? "SOURCE and OUTPUT are needed"
                                                          : "only SOURCE and OUTPUT may be given");
  const char* const sourceName = argv[first];
  const char* const outputName = argv[first + 1];
  std::string source;
  if (!readAll(sourceName, source)) {
    std::fprintf(stderr, "vantohelp: cannot read %s: %s\n", sourceName, std::strerror(errno));
    return 2;
  }
  const vantorel::CompiledHelp help = vantorel::compileHelpSource(source);
  for (const vantorel::HelpSourceError& error : help.errors)
    std::fprintf(stderr, "%s\n", vantorel::formatHelpSourceError(sourceName, error).c_str());
  if (!help.errors.empty()) return 1;
  if (!writeFile(outputName, help.bytes)) {
    std::fprintf(stderr, "vantohelp: cannot write %s: %s\n", outputName, std::strerror(errno));
    return 2;
  }
  return 0;
}
