#include "common/files/dos_path.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "common/text/ascii.h"

namespace vantorel {

namespace {

bool isSeparator(char c) { return c == '\\' || c == '/'; }

using ascii::equalIgnoringCase;
using ascii::toUpper;

std::string joined(const std::string& directory, const std::string& name) {
  if (directory.empty()) return name;
  if (directory.back() == '/') return directory + name;
  return directory + "/" + name;
}

bool entryExists(const std::string& path) {
  struct stat status;
  return lstat(path.c_str(), &status) == 0;
}

// The name of the entry of directory that the DOS name stands for: the name
// itself when it exists as written, else the first entry (in byte order, so
// the choice does not depend on the order the directory lists them) that
// differs from it only in letter case. Empty when nothing matches.
std::string matchEntry(const std::string& directory, const std::string& name) {
  if (entryExists(joined(directory, name))) return name;
  DIR* dir = opendir(directory.empty() ? "." : directory.c_str());
  if (dir == nullptr) return "";
  std::string best;
  while (const dirent* entry = readdir(dir)) {
    const std::string_view candidate = entry->d_name;
    if (candidate == "." || candidate == "..") continue;
    if (equalIgnoringCase(candidate, name) && (best.empty() || candidate < best)) {
      best = candidate;
    }
  }
  closedir(dir);
  return best;
}

bool hasDriveLetter(std::string_view dosPath) {
  return dosPath.size() >= 2 && dosPath[1] == ':' && toUpper(dosPath[0]) >= 'A' &&
         toUpper(dosPath[0]) <= 'Z';
}

std::vector<DosboxDrive>& configuredDrives() {
  static std::vector<DosboxDrive> drives;
  return drives;
}

// The directory that mounts a drive: its variable's, else the DOSBox
// configuration's; nullptr when neither maps it.
const char* driveMount(char letter) {
  if (const char* mount = driveVariableValue(letter)) return mount;
  const char upper = toUpper(letter);
  for (const DosboxDrive& drive : configuredDrives())
    if (drive.letter == upper && !drive.hostPath.empty()) return drive.hostPath.c_str();
  return nullptr;
}

// The host directory that stands for a DOS drive.
std::string driveRoot(char letter) {
  const char* mount = driveMount(letter);
  if (mount == nullptr) return "/";
  std::string root = mount;
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  return root;
}

}  // namespace

std::string driveVariable(char letter) { return std::string("VANTOREL_DRIVE_") + toUpper(letter); }

const char* driveVariableValue(char letter) {
  const char* mount = std::getenv(driveVariable(letter).c_str());
  return mount == nullptr || *mount == '\0' ? nullptr : mount;
}

void setDosboxDrives(std::vector<DosboxDrive> drives) { configuredDrives() = std::move(drives); }


char unmappedDrive(std::string_view dosPath) {
  dosPath = dosPath.substr(0, dosPath.find('\0'));
  if (!hasDriveLetter(dosPath) || driveMount(dosPath[0]) != nullptr) return '\0';
  return toUpper(dosPath[0]);
}

std::string resolveDosPath(std::string_view dosPath) {
  // DOS sees the text only up to a NUL.
  dosPath = dosPath.substr(0, dosPath.find('\0'));

  // Where the path starts: a drive's directory, the host root, or the
  // current directory (an empty base, so that the result stays relative).
  std::string base;
  bool rooted = false;  // ".." cannot climb above base
  const bool hasDrive = hasDriveLetter(dosPath);
  if (hasDrive) {
    base = driveRoot(dosPath[0]);
    dosPath.remove_prefix(2);
    rooted = true;
  } else if (!dosPath.empty() && isSeparator(dosPath[0])) {
    base = "/";
    rooted = true;
  }

  // Split into components, dropping the blanks DOS ignores at the end of
  // each, and settle "." and ".." by the text as DOS does.
  std::vector<std::string> names;
  std::size_t climbs = 0;  // leading ".." of a path relative to the current directory
  bool anyComponent = false;
  std::size_t position = 0;
  while (position <= dosPath.size()) {
    std::size_t end = position;
    while (end < dosPath.size() && !isSeparator(dosPath[end])) ++end;
    std::string_view name = dosPath.substr(position, end - position);
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    position = end + 1;
    if (name.empty()) continue;
    anyComponent = true;
    if (name == ".") continue;
    if (name == "..") {
      if (!names.empty()) {
        names.pop_back();
      } else if (!rooted) {
        ++climbs;
      }
      continue;
    }
    names.emplace_back(name);
  }

  std::string result = base;
  for (std::size_t i = 0; i < climbs; ++i) result = joined(result, "..");
  bool matching = true;
  for (const std::string& name : names) {
    if (matching) {
      const std::string entry = matchEntry(result, name);
      if (!entry.empty()) {
        result = joined(result, entry);
        continue;
      }
      matching = false;  // nothing below a missing entry can exist
    }
    result = joined(result, name);
  }
  if (result.empty() && anyComponent) return ".";
  return result;
}

}  // namespace vantorel
