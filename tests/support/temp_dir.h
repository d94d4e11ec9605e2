// A scratch directory for one test, removed with everything in it at the end.
#pragma once

#include <string>
#include <string_view>

namespace vantorel::testing {

class TempDir {
 public:
  TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir();

  // The directory itself, absolute, without a trailing '/'.
  const std::string& path() const { return path_; }
  // path() + "/" + relative.
  std::string file(std::string_view relative) const;

  // Writes bytes to a file below the directory, creating the directories on
  // the way and replacing any earlier file. Fails the test when it cannot.
  void write(std::string_view relative, std::string_view bytes) const;
  // The whole content of a file below the directory; fails the test (and
  // returns "") when it cannot be read.
  std::string read(std::string_view relative) const;
  // Creates a directory (and its parents) below the directory.
  void makeDir(std::string_view relative) const;
  bool exists(std::string_view relative) const;

 private:
  std::string path_;
};

// Makes a directory the current one for its lifetime, then goes back.
class CurrentDirScope {
 public:
  explicit CurrentDirScope(const std::string& directory);
  CurrentDirScope(const CurrentDirScope&) = delete;
  CurrentDirScope& operator=(const CurrentDirScope&) = delete;
  ~CurrentDirScope();

 private:
  std::string previous_;
};

}  // namespace vantorel::testing
