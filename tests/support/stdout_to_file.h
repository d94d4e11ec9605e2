// Standard output pointed at a file for as long as the object lives, so that
// a test can read what a program part printed.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <string>

namespace vantorel::testing {

class StdoutToFile {
 public:
  explicit StdoutToFile(const std::string& path) {
    std::fflush(stdout);
    saved_ = dup(STDOUT_FILENO);
    if (std::FILE* file = std::fopen(path.c_str(), "w")) {
      dup2(fileno(file), STDOUT_FILENO);
      std::fclose(file);
    }
  }
  ~StdoutToFile() {
    std::fflush(stdout);
    dup2(saved_, STDOUT_FILENO);
    close(saved_);
  }
  StdoutToFile(const StdoutToFile&) = delete;
  StdoutToFile& operator=(const StdoutToFile&) = delete;

 private:
  int saved_ = -1;
};

}  // namespace vantorel::testing
