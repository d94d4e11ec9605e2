#include "common/process/version.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#ifndef VANTOREL_VERSION
#error "VANTOREL_VERSION comes from the build: the project's version"
#endif

namespace vantorel {

std::string_view programVersion() { return VANTOREL_VERSION; }

bool versionAsked(int argc, char** argv) {
  return argc == 2 && std::strcmp(argv[1], "--version") == 0;
}

int printVersion(std::string_view program) {
  errno = 0;
  std::printf("%.*s (Vantorel) %s\n", static_cast<int>(program.size()), program.data(),
              VANTOREL_VERSION);
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
  std::fprintf(stderr, "%.*s: cannot write the version: %s\n", static_cast<int>(program.size()),
               program.data(), std::strerror(errno != 0 ? errno : EIO));
  return 1;
}

}  // namespace vantorel
