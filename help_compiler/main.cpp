// vantohelp: compiles a help source into a help file.
//
//   vantohelp SOURCE OUTPUT
//
// The source's format is described in help_compiler/help_compiler.h. Each error goes
// to standard error as "SOURCE:LINE: message"; then nothing is written and
// the exit code is 1. Exit code 2: usage, or a file that cannot be read or
// written. The output is written beside its final name and renamed into
// place, so a failed run never leaves half a help file.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "help_compiler/help_compiler.h"

namespace {

bool readAll(const char* path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

bool writeAll(const std::string& path, const std::string& bytes) {
  const std::string temp = path + ".tmp";
  std::FILE* file = std::fopen(temp.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  const bool closed = std::fclose(file) == 0;
  if (!written || !closed || std::rename(temp.c_str(), path.c_str()) != 0) {
    const int saved = errno;
    std::remove(temp.c_str());
    errno = saved;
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
  if (!writeAll(argv[2], help.bytes)) {
    std::fprintf(stderr, "vantohelp: cannot write %s: %s\n", argv[2], std::strerror(errno));
    return 2;
  }
  return 0;
}
