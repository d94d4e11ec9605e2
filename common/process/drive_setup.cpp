/*
 * Takes the drive options out of the command line, chooses a DOSBox configuration and passes its
 * drives on, or prints the resulting map. setUpDrives first splits the arguments, then settles the
 * file together with a text telling how it was chosen, then reads the file and sets the drives.
 * For --drives, that text and the configuration go to driveReport, which also looks up the
 * variable of each letter.
 */
#include "common/process/drive_setup.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/files/dos_path.h"
#include "common/process/version.h"

namespace vantorel {

namespace {

constexpr std::string_view DOSBOX_OPTION = "--dosbox";
constexpr std::string_view DRIVES_OPTION = "--drives";

// Text for a console line: control bytes shown as '?', so that a path never
// acts on the terminal.
std::string shown(std::string_view text) {
  std::string line(text);
  // Without the cast, bytes from 0x80 up would be negative where char is signed and would be
  // replaced too, which would spoil UTF-8 names.
  for (char& c : line)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  return line;
}

std::string directoryState(const std::string& path) {
  struct stat status {};
  // Any stat failure counts as missing, with its reason in brackets; a symbolic link is judged by
  // its target.
  if (::stat(path.c_str(), &status) != 0) return std::string("missing (") + std::strerror(errno) + ")";
  return S_ISDIR(status.st_mode) ? "exists" : "not a directory";
}

std::string placeOf(const DosboxDrive& drive) {
  return shown(drive.file) + " line " + std::to_string(drive.line);
}

}  // namespace

std::string driveReport(const std::string& configSource, const DosboxConfig& config) {
  std::string report = "DOSBox configuration: " + configSource + "\n";
  bool anyLetter = false;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const DosboxDrive* mounted = nullptr;
    // The loop runs to the end, so the last entry for a letter counts.
    for (const DosboxDrive& drive : config.drives)
      if (drive.letter == letter) mounted = &drive;
    const char* variable = driveVariableValue(letter);
    // Past this point a null variable implies a mounted drive, which the branches below rely on.
    if (variable == nullptr && mounted == nullptr) continue;
    anyLetter = true;
    report += std::string(1, letter) + ":  ";
    if (variable != nullptr) {
      report += shown(variable) + "  from " + driveVariable(letter);
      if (mounted != nullptr) report += " (instead of " + placeOf(*mounted) + ")";
      report += ", " + directoryState(variable) + "\n";
    } else if (!mounted->hostPath.empty()) {
      report += shown(mounted->hostPath) + "  from " + placeOf(*mounted) + ", " +
                directoryState(mounted->hostPath) + "\n";
    } else {
      report += "not mapped: " + mounted->notMapped + "  from " + placeOf(*mounted) + "\n";
    }
  }
  report += anyLetter ? "Other drive letters stand for /.\n" : "Every drive letter stands for /.\n";
  if (config.problems.empty()) return report + "Problems: none\n";
  report += "Problems:\n";
  for (const std::string& problem : config.problems) report += "  " + shown(problem) + "\n";
  return report;
}

DriveSetup setUpDrives(std::string_view program, int argc, const char* const* argv) {
  DriveSetup setup;
  std::optional<std::string> dosboxFile;
  bool listDrives = false;
  bool optionsEnd = false;
  for (int i = 0; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (i > 0 && !optionsEnd) {
      // The "--" itself is kept in the arguments, and what follows it is passed through unread.
      if (arg == "--") optionsEnd = true;
      if (arg == DRIVES_OPTION) {
        listDrives = true;
        continue;
      }
      if (arg == DOSBOX_OPTION) {
        if (i + 1 >= argc) {
          setup.exitCode = usageError(program, "--dosbox needs a FILE");
          return setup;
        }
        // The next argument is taken as the file whatever it looks like, and a later --dosbox
        // replaces an earlier one.
        dosboxFile = argv[++i];
        continue;
      }
      if (arg.starts_with("--dosbox=")) {
        // Skips 8 + 1 characters, so --dosbox=my.conf gives my.conf.
        dosboxFile = std::string(arg.substr(DOSBOX_OPTION.size() + 1));
        continue;
      }
    }
    setup.arguments.push_back(argv[i]);
  }
  setup.arguments.push_back(nullptr);
  // Reached by "--dosbox=" or an empty next argument; the optional tells this from no option at
  // all.
  if (dosboxFile && dosboxFile->empty()) {
    setup.exitCode = usageError(program, "--dosbox needs a FILE");
    return setup;
  }

  // Which configuration, and how it was chosen.
  std::string file;
  std::string source;
  const std::string variableName(DOSBOX_CONF_VARIABLE);
  const char* variable = std::getenv(variableName.c_str());
  if (dosboxFile) {
    file = *dosboxFile;
    source = shown(file) + " (--dosbox)";
  } else if (variable != nullptr && std::strcmp(variable, "auto") == 0) {
    file = findDosboxConfig();
    if (file.empty()) {
      source = "none found (" + variableName + "=auto looked for";
      for (const std::string& place : dosboxConfigLocations()) source += " " + shown(place);
      source += ")";
    } else {
      source = shown(file) + " (" + variableName + "=auto)";
    }
  } else if (variable != nullptr && *variable != '\0') {
    file = variable;
    source = shown(file) + " (" + variableName + ")";
  } else {
    source = "none (give --dosbox FILE or set " + variableName + ")";
  }

  DosboxConfig config;
  if (!file.empty()) config = readDosboxConfig(file);
  // Also called when no file was chosen, then with the drives of a default DosboxConfig.
  setDosboxDrives(config.drives);
  // The problems are part of the report, so problemLines stays empty here.
  if (listDrives) {
    setup.exitCode = printHelp(program, driveReport(source, config));
    return setup;
  }
  for (const std::string& problem : config.problems)
    setup.problemLines += std::string(program) + ": " + shown(problem) + "\n";
  return setup;
}

}  // namespace vantorel
