/*
 * Gives a test a directory of its own, removed with its contents when the TempDir goes, and a
 * scope that makes a directory current and then returns to the previous one. Paths handed to
 * TempDir are relative to its root. Failures to create, write, read or change directory are
 * reported as test failures and do not throw.
 */
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace vantorel::testing {

namespace fs = std::filesystem;

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") +
                        "/vantorel-test-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) {
    ADD_FAILURE() << "cannot create a temporary directory from " << pattern;
  }
  // Taken after mkdtemp, which writes the final name over the X's. Being absolute, it still holds
  // after the current directory changes, even if TMPDIR was relative.
  path_ = fs::absolute(pattern).lexically_normal().string();
}

TempDir::~TempDir() {
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

std::string TempDir::file(std::string_view relative) const {
  return path_ + "/" + std::string(relative);
}

void TempDir::write(std::string_view relative, std::string_view bytes) const {
  const fs::path target = file(relative);
  std::error_code error;
  // An error here is not checked, since the stream below then fails to open and that is reported.
  fs::create_directories(target.parent_path(), error);
  std::ofstream out(target, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the last bytes, so the check after it also covers errors that appear only
  // then.
  out.close();
  if (!out) ADD_FAILURE() << "cannot write " << target;
}

std::string TempDir::read(std::string_view relative) const {
  const std::string target = file(relative);
  std::ifstream in(target, std::ios::binary);
  if (!in) {
    ADD_FAILURE() << "cannot read " << target;
    return "";
  }
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void TempDir::makeDir(std::string_view relative) const {
  std::error_code error;
  fs::create_directories(file(relative), error);
  if (error) ADD_FAILURE() << "cannot create " << file(relative) << ": " << error.message();
}

bool TempDir::exists(std::string_view relative) const {
  std::error_code error;
  return fs::exists(file(relative), error);
}

CurrentDirScope::CurrentDirScope(const std::string& directory) {
  std::error_code error;
  previous_ = fs::current_path(error).string();
  if (chdir(directory.c_str()) != 0) ADD_FAILURE() << "cannot change to " << directory;
}

CurrentDirScope::~CurrentDirScope() {
  // An empty previous_ means the old directory could not be determined, so there is none to return
  // to.
  if (!previous_.empty() && chdir(previous_.c_str()) != 0) {
    ADD_FAILURE() << "cannot change back to " << previous_;
  }
}

}  // namespace vantorel::testing
