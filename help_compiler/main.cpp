// vantohelp: compiles a help source into a help file.
//
//   vantohelp SOURCE OUTPUT
//
// The source format is described in help_compiler/help_compiler.h. Each
// error goes to standard error as "SOURCE:LINE: message"; nothing is then
// written and the exit code is 1. Exit code 2: usage, or a file that cannot
// be read or written. The output is written beside its final name and
// renamed into place, so a failed run never leaves half a help file.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/files/file.h"
#include "help_compiler/help_compiler.h"

namespace {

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
  if (argc != 3) {
    std::fprintf(stderr, "usage: vantohelp SOURCE OUTPUT\n");
    return 2;
  }
  std::string source;
  if (!readAll(argv[1], source)) {
    std::fprintf(stderr, "vantohelp: cannot read %s: %s\n", argv[1], std::strerror(errno));
    return 2;
  }
  const vantorel::CompiledHelp help = vantorel::compileHelpSource(source);
  for (const vantorel::HelpSourceError& error : help.errors)
    std::fprintf(stderr, "%s\n", vantorel::formatHelpSourceError(argv[1], error).c_str());
  if (!help.errors.empty()) return 1;
  if (!writeFile(argv[2], help.bytes)) {
    std::fprintf(stderr, "vantohelp: cannot write %s: %s\n", argv[2], std::strerror(errno));
    return 2;
  }
  return 0;
}
