/*
 * Turns DOSBox configuration text into a drive map and a list of problems. A file is loaded whole,
 * cut into trimmed lines, and the lines of [autoexec] are split into arguments and run as commands
 * against 26 drive slots. Those slots are the state that successive mount lines share, so the
 * result depends on line order. Collecting the result moves it out of the parser, so that step
 * comes last and once. A separate search walks the default locations and returns the first usable
 * file name without opening it.
 */
#include "common/files/dosbox_config.h"

#include <glob.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <climits>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "common/files/file.h"
#include "common/text/ascii.h"

namespace vantorel {

namespace {

using ascii::equalIgnoringCase;
using ascii::toUpper;

// The CR matters: lines are cut at LF alone, so trimming is what removes the CR of a CR LF file.
constexpr std::string_view BLANKS = " \t\r\n\v\f";

std::string_view trimmed(std::string_view text) {
  const std::size_t from = text.find_first_not_of(BLANKS);
  if (from == std::string_view::npos) return {};
  return text.substr(from, text.find_last_not_of(BLANKS) - from + 1);
}

// The arguments of a command line as DOSBox splits them.
std::vector<std::string> splitArguments(std::string_view text) {
  std::vector<std::string> arguments;
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == ' ' || c == '\t') {
      ++i;
    } else if (c == '"') {
      const std::size_t end = text.find('"', i + 1);
      const std::size_t stop = end == std::string_view::npos ? text.size() : end;
      // A quote that is never closed runs to the end of the line, and "" gives an empty argument,
      // which mount() later refuses as a path.
      arguments.emplace_back(text.substr(i + 1, stop - i - 1));
      i = stop == text.size() ? stop : stop + 1;
    } else {
      // Quotes count only at the start of an argument. Inside a word they are ordinary characters:
      // a"b c" splits into a"b and c".
      const std::size_t end = text.find_first_of(" \t", i);
      const std::size_t stop = end == std::string_view::npos ? text.size() : end;
      arguments.emplace_back(text.substr(i, stop - i));
      i = stop;
    }
  }
  return arguments;
}

// The command word without the "Z:\" of DOSBox's own drive and a ".COM".
std::string commandName(std::string_view word) {
  // The size checks leave at least one character of the name. Z:\MOUNT.COM becomes MOUNT, while a
  // bare .COM stays as it is.
  if (word.size() > 3 && toUpper(word[0]) == 'Z' && word[1] == ':' && word[2] == '\\')
    word.remove_prefix(3);
  if (word.size() > 4 && equalIgnoringCase(word.substr(word.size() - 4), ".COM"))
    word.remove_suffix(4);
  std::string name(word);
  for (char& c : name) c = toUpper(c);
  return name;
}

// "c", "C", "c:" or "C:" as a letter in upper case; '\0' otherwise.
char driveLetter(std::string_view argument) {
  if (argument.empty() || argument.size() > 2) return '\0';
  if (argument.size() == 2 && argument[1] != ':') return '\0';
  const char letter = toUpper(argument[0]);
  return letter >= 'A' && letter <= 'Z' ? letter : '\0';
}

// Empty text is no number. mount() uses this to tell the disk number in "imgmount 2 ..." from a
// drive letter.
bool isNumber(std::string_view text) {
  if (text.empty()) return false;
  for (const char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// An empty user means the one running the program: HOME wins, then the password database. A named
// user is looked up in the database alone. Gives "" when no home is known.
std::string homeOf(std::string_view user) {
  if (user.empty()) {
    const char* home = std::getenv("HOME");
    if (home != nullptr && *home != '\0') return home;
  }
  const std::string name(user);
  const passwd* entry = user.empty() ? getpwuid(getuid()) : getpwnam(name.c_str());
  return entry != nullptr && entry->pw_dir != nullptr ? entry->pw_dir : "";
}

// PATH with "~" expanded and a relative path put under baseDirectory.
std::string hostPathOf(const std::string& path, const std::string& baseDirectory) {
  if (path[0] == '~') {
    // For ~ann/games the slash is at 4, so the user is the 3 characters from 1, "ann", and
    // "/games" is appended to that home. When no home is found, the text falls through and is
    // treated as an ordinary relative path.
    const std::size_t slash = path.find('/');
    const std::string home =
        homeOf(std::string_view(path).substr(1, slash == std::string::npos ? std::string::npos : slash - 1));
    if (!home.empty()) return slash == std::string::npos ? home : home + path.substr(slash);
  }
  if (path[0] == '/' || baseDirectory.empty()) return path;
  if (path == ".") return baseDirectory;
  // The check for a final separator keeps a base of "/" from giving "//dos" for "dos".
  return baseDirectory + (baseDirectory.back() == '/' ? "" : "/") + path;
}

// The options of MOUNT that take the next argument as their value.
bool takesValue(std::string_view option) {
  for (const std::string_view name : {"-t", "-size", "-freesize", "-label", "-usecd", "-fs", "-ide"})
    if (equalIgnoringCase(option, name)) return true;
  return false;
}

// Runs one configuration. Problems can be added without reading any text, as for a file that could
// not be opened; take() empties the object, so it is the last call.
class Reader {
 public:
  Reader(const std::string& file, const std::string& baseDirectory) : base_(baseDirectory) {
    config_.file = file;
  }

  void problem(std::string text) { config_.problems.push_back(config_.file + ": " + std::move(text)); }
  void problemAt(int line, const std::string& text) {
    config_.problems.push_back(config_.file + ":" + std::to_string(line) + ": " + text);
  }

  void read(std::string_view text) {
    bool anySection = false;
    bool anyAutoexec = false;
    bool inAutoexec = false;
    bool exited = false;
    int lineNumber = 0;
    std::size_t from = 0;
    while (from < text.size()) {
      std::size_t end = text.find('\n', from);
      if (end == std::string_view::npos) end = text.size();
      const std::string_view line = trimmed(text.substr(from, end - from));
      from = end + 1;
      // Counted before blank lines and comments are skipped, so that the numbers in problems match
      // the file.
      ++lineNumber;
      if (line.empty() || line[0] == '#' || line[0] == '%') continue;
      if (line[0] == '[') {
        const std::size_t close = line.find(']');
        // A "[" without "]" is no section line: the current section simply goes on.
        if (close == std::string_view::npos) continue;
        anySection = true;
        inAutoexec = equalIgnoringCase(trimmed(line.substr(1, close - 1)), "autoexec");
        anyAutoexec = anyAutoexec || inAutoexec;
        continue;
      }
      // exited is not cleared by a new section, so an EXIT also silences any later [autoexec].
      if (!inAutoexec || exited) continue;
      exited = !command(line, lineNumber);
    }
    if (!anySection) {
      problem("not a DOSBox configuration (no [section] line)");
    } else if (!anyAutoexec) {
      problem("no [autoexec] section, so no drive is mounted");
    }
  }

  DosboxConfig take() {
    // Walking the slots from A to Z is what puts the drives in letter order.
    for (std::optional<DosboxDrive>& drive : drives_)
      if (drive) config_.drives.push_back(std::move(*drive));
    return std::move(config_);
  }

 private:
  // One line of [autoexec]; false when it ends the shell.
  bool command(std::string_view line, int lineNumber) {
    // read() passes no empty line, so line[0] exists here. A lone "@" leaves nothing, hence the
    // second check for empty.
    if (line[0] == '@') line = trimmed(line.substr(1));
    if (line.empty() || line[0] == ';' || line.starts_with("::")) return true;
    std::vector<std::string> arguments = splitArguments(line);
    if (arguments.empty()) return true;
    const std::string name = commandName(arguments[0]);
    arguments.erase(arguments.begin());
    if (name == "EXIT") return false;
    if (name == "MOUNT") mount(arguments, lineNumber, false);
    if (name == "IMGMOUNT") mount(arguments, lineNumber, true);
    return true;
  }

  // Options are separated from words first, so they may stand anywhere; then words[0] is the
  // letter and words[1] the path. Every refusal returns before the slot is filled, so a bad line
  // leaves the map unchanged.
  void mount(const std::vector<std::string>& arguments, int lineNumber, bool image) {
    const char* program = image ? "imgmount" : "mount";
    std::vector<std::string> words;
    std::string type = "dir";
    bool unmount = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
      const std::string& argument = arguments[i];
      // A lone "-" is a word, not an option.
      if (argument.size() > 1 && argument[0] == '-') {
        if (equalIgnoringCase(argument, "-u")) {
          unmount = true;
        } else if (takesValue(argument) && i + 1 < arguments.size()) {
          if (equalIgnoringCase(argument, "-t")) type = arguments[i + 1];
          // Skips the value. In "mount -t cdrom d /cd", "cdrom" would otherwise be taken for the
          // drive letter.
          ++i;
        }
        continue;
      }
      words.push_back(argument);
    }
    if (words.empty()) return;  // lists the drives, or asks for help
    if (image && isNumber(words[0])) return;  // a BIOS disk number
    const char letter = driveLetter(words[0]);
    if (letter == '\0') {
      problemAt(lineNumber, std::string(program) + ": \"" + words[0] + "\" is not a drive letter");
      return;
    }
    // driveLetter() gave A to Z, so the index is 0 to 25: C is slot 2.
    std::optional<DosboxDrive>& slot = drives_[static_cast<std::size_t>(letter - 'A')];
    // Comes before the path check because an unmount names no path. Unmounting a free letter does
    // nothing.
    if (unmount) {
      slot.reset();
      return;
    }
    if (letter == 'Z') {
      problemAt(lineNumber, std::string(program) + " Z: refused: Z: is DOSBox's own drive");
      return;
    }
    if (words.size() < 2 || words[1].empty()) {
      problemAt(lineNumber, std::string(program) + " " + letter + ": names no " +
                                (image ? "image file" : "directory"));
      return;
    }
    // Drives noted as not mapped fill their slot too, so a CD-ROM on D: also blocks a later
    // directory mount of D: until it is unmounted.
    if (slot) {
      problemAt(lineNumber, std::string(1, letter) + ": is already mounted at line " +
                                std::to_string(slot->line) + "; DOSBox keeps that mount");
      return;
    }
    DosboxDrive drive;
    drive.letter = letter;
    drive.file = config_.file;
    drive.line = lineNumber;
    // Tested before the type, so the -t of an imgmount is never checked against the types of
    // mount.
    if (image) {
      drive.notMapped = "a disk image (imgmount)";
    } else if (equalIgnoringCase(type, "dir")) {
      drive.hostPath = hostPathOf(words[1], base_);
    } else if (equalIgnoringCase(type, "cdrom")) {
      drive.notMapped = "a CD-ROM drive (mount -t cdrom)";
    } else if (equalIgnoringCase(type, "floppy")) {
      drive.notMapped = "a floppy drive (mount -t floppy)";
    } else if (equalIgnoringCase(type, "overlay")) {
      drive.notMapped = "an overlay (mount -t overlay)";
    } else {
      problemAt(lineNumber, std::string("mount ") + letter + ": unknown drive type \"" + type + "\"");
      return;
    }
    slot = std::move(drive);
  }

  DosboxConfig config_;
  std::string base_;
  // Index 0 is A:; an empty slot is a letter not mounted.
  std::array<std::optional<DosboxDrive>, 26> drives_;
};

// The directory a file's name stands in, made absolute with the current
// directory, so that a mount names the same directory wherever it is used.
std::string absoluteDirectoryOf(const std::string& path) {
  const std::string directory = directoryOf(path);
  if (directory[0] == '/') return directory;
  char here[PATH_MAX];
  // Without a current directory the relative directory is still usable as a base, though it then
  // depends on where the path is opened.
  if (::getcwd(here, sizeof here) == nullptr) return directory;
  const std::string current = here;
  if (directory == ".") return current;
  return current + (current.back() == '/' ? "" : "/") + directory;
}

// Follows symbolic links, so a dangling one does not count. Anything but a directory does.
bool isFile(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && !S_ISDIR(status.st_mode);
}

}  // namespace

DosboxConfig parseDosboxConfig(std::string_view text, const std::string& file,
                               const std::string& baseDirectory) {
  Reader reader(file, baseDirectory);
  reader.read(text);
  return reader.take();
}

DosboxConfig readDosboxConfig(const std::string& path) {
  std::string text;
  if (const int error = readWholeFile(path, text); error != 0) {
    // Part of the text may have been read before the failure; it is dropped, so the result holds
    // one problem and no drives. No path is resolved, so the base can be empty.
    Reader reader(path, "");
    reader.problem(std::string("cannot read: ") + std::strerror(error));
    return reader.take();
  }
  return parseDosboxConfig(text, path, absoluteDirectoryOf(path));
}

std::vector<std::string> dosboxConfigLocations() {
  const std::string home = homeOf("");
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  // A relative XDG_CONFIG_HOME is ignored like an unset one.
  const std::string config = xdg != nullptr && *xdg == '/' ? xdg : home + "/.config";
  std::vector<std::string> places = {"dosbox.conf", "dosbox-x.conf"};
  if (!home.empty()) {
    places.push_back(home + "/.dosbox/dosbox-0.74-3.conf");
    places.push_back(home + "/.dosbox/dosbox-0.74-2.conf");
    places.push_back(home + "/.dosbox/dosbox-0.74.conf");
  }
  if (!home.empty() || config[0] == '/') {
    places.push_back(config + "/dosbox/dosbox-staging.conf");
    places.push_back(config + "/dosbox-x/dosbox-x*.conf");
  }
  return places;
}

std::string findDosboxConfig() {
  for (const std::string& place : dosboxConfigLocations()) {
    // Names without "*" bypass glob, so a "[" or "?" in the home directory is taken literally.
    if (place.find('*') == std::string::npos) {
      if (isFile(place)) return place;
      continue;
    }
    glob_t found{};
    std::string last;
    if (::glob(place.c_str(), 0, nullptr, &found) == 0) {
      // glob sorts the names in the locale's order; the newest date is wanted.
      for (std::size_t i = 0; i < found.gl_pathc; ++i) {
        const std::string name = found.gl_pathv[i];
        // last starts empty, so the first file found always replaces it; after that the greater
        // name wins, dosbox-x-b.conf over dosbox-x-a.conf.
        if (isFile(name) && name > last) last = name;
      }
    }
    ::globfree(&found);
    // A pattern that matches no file leaves last empty, and the search moves on to the next place.
    if (!last.empty()) return last;
  }
  return "";
}

}  // namespace vantorel
