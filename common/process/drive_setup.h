// The drive map a program runs with, set up at its start: the options
// --dosbox FILE (or --dosbox=FILE) and --drives, which every program takes
// wherever they stand before a "--", and the environment variable
// VANTOREL_DOSBOX_CONF.
//
// The DOSBox configuration is the one --dosbox names, else the one
// VANTOREL_DOSBOX_CONF names; its value "auto" means the first file found
// where DOSBox looks by default (findDosboxConfig). Without either, none is
// read and nothing is looked for. Its drives are set with setDosboxDrives;
// a VANTOREL_DRIVE_X that is set still wins for its letter.
//
// Errors: setUpDrives reports a wrong command line as usageError does and
// answers --drives itself, and then returns the exit code for main; problems
// with the configuration never stop a run: they come back as lines for
// standard error. Nothing here throws.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/files/dosbox_config.h"

namespace vantorel {

inline constexpr std::string_view DOSBOX_CONF_VARIABLE = "VANTOREL_DOSBOX_CONF";

struct DriveSetup {
  // The command line without the drive options: argv[0] first, then the
  // other arguments in order, and a null pointer at the end.
  std::vector<const char*> arguments;
  // Set when the program ends here: a wrong command line, or --drives.
  std::optional<int> exitCode;
  // "<program>: <problem>\n" for each problem of the configuration, to be
  // written on standard error once.
  std::string problemLines;

  int argc() const { return static_cast<int>(arguments.size()) - 1; }  // far below INT_MAX
  const char* const* argv() const { return arguments.data(); }
};

DriveSetup setUpDrives(std::string_view program, int argc, const char* const* argv);

// The text --drives prints: the configuration read (or why none), then one
// line per letter that is mapped, not mapped by the configuration, or named
// by a variable, with its directory, where it comes from and whether the
// directory exists, then the problems found.
std::string driveReport(const std::string& configSource, const DosboxConfig& config);

}  // namespace vantorel
