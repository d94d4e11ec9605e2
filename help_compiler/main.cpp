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

// Writes bytes to a new file beside path and renames it over path when it is
// whole, so that a failure leaves path as it was; 0 or an errno.
int writeFile(const std::string& path, const std::string& bytes) {
  vantorel::FileReplacement replacement;
  if (const int error = replacement.begin(path); error != 0) return error;
  if (const int error = vantorel::writeAll(replacement.fd(), bytes.data(), bytes.size()); error != 0) return error;
  return replacement.commit();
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
  if (const int error = vantorel::readWholeFile(sourceName, source); error != 0) {
    std::fprintf(stderr, "vantohelp: cannot read %s: %s\n", sourceName, std::strerror(error));
    return 2;
  }
  const vantorel::CompiledHelp help = vantorel::compileHelpSource(source);
  for (const vantorel::HelpSourceError& error : help.errors)
    std::fprintf(stderr, "%s\n", vantorel::formatHelpSourceError(sourceName, error).c_str());
  if (!help.errors.empty()) return 1;
  if (const int error = writeFile(outputName, help.bytes); error != 0) {
    std::fprintf(stderr, "vantohelp: cannot write %s: %s\n", outputName, std::strerror(error));
    return 2;
  }
  return 0;
}
