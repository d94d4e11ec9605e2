/*
 * Joins path text only and never looks whether the file exists: the running program's own location
 * gives the directory, and the build's relative data directory and the file name follow it.
 */
#include "common/files/installed_files.h"

#include <unistd.h>

#include <climits>

#ifndef VANTOREL_DATA_DIR_FROM_BIN
#error "VANTOREL_DATA_DIR_FROM_BIN comes from the build's install layout"
#endif

namespace vantorel {

std::string_view installedDataDirFromBin() { return VANTOREL_DATA_DIR_FROM_BIN; }

std::string installedFilePath(std::string_view executablePath, std::string_view fileName) {
  const std::size_t slash = executablePath.rfind('/');
  if (slash == std::string_view::npos) return {};
  std::string path(executablePath.substr(0, slash + 1));
  path.append(installedDataDirFromBin());
  path.push_back('/');
  path.append(fileName);
  return path;
}

std::string installedFilePath(std::string_view fileName) {
  char executable[PATH_MAX];
  const ssize_t length = ::readlink("/proc/self/exe", executable, sizeof executable);
  // readlink cuts a long target without an error, so a length that fills the buffer may be a cut
  // path and is refused.
  if (length <= 0 || static_cast<std::size_t>(length) >= sizeof executable) return {};
  return installedFilePath(std::string_view(executable, static_cast<std::size_t>(length)),
                           fileName);
}

}  // namespace vantorel
