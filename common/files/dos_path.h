// DOS path text -> host path.
//
// Paths stored in a record are DOS paths: an optional drive letter "X:",
// components separated by '\' (or '/'), blanks at the end of a component that
// DOS ignores, and no letter case. resolveDosPath turns one into a path on this
// machine:
//   - drive X: stands for the directory named by the environment variable
//     VANTOREL_DRIVE_X when it is set and not empty; else for the directory
//     the DOSBox configuration in force mounts as X: (setDosboxDrives); else
//     for "/";
//   - without a drive letter the path is relative to the current directory, or
//     taken as it stands when it starts with a separator;
//   - trailing blanks of every component are dropped;
//   - each component matches an existing directory entry exactly, or else
//     case-insensitively (the first such entry in byte order); a component
//     that matches nothing keeps its name as written (so a new file is created
//     under the name the sysop typed);
//   - empty components (doubled separators) and "." are skipped, and ".."
//     takes back the component before it, by the text alone; at the top of a
//     drive or of "/" it stays there, while a path relative to the current
//     directory may climb above it;
//   - "X:NAME" is taken from the top of the drive, "X:" and "X:\" name the
//     drive's directory itself, and the text ends at a NUL as it does for DOS;
//   - an empty VANTOREL_DRIVE_X counts as unset; a DOSBox drive that is not
//     mapped (a CD-ROM, a disk image) counts as no mount.
// The result of a path relative to the current directory stays relative; an
// empty (or all blank) path gives "".
//
// Errors: none are reported. A directory that cannot be read matches no entry,
// so the rest of the path keeps its names as written and the open that follows
// reports the failure.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/files/dosbox_config.h"

namespace vantorel {

std::string resolveDosPath(std::string_view dosPath);

// The drive letter, in upper case, of a path that starts with a drive that
// neither VANTOREL_DRIVE_X nor the DOSBox configuration maps (so that it
// stands for "/"); '\0' when the path has no drive letter or its drive is
// mapped.
char unmappedDrive(std::string_view dosPath);

// "VANTOREL_DRIVE_" and the letter in upper case.
std::string driveVariable(char letter);

// The drives of the DOSBox configuration in force, for the whole process. A
// program sets them once at its start, before any path is resolved; without
// a call there are none.
void setDosboxDrives(std::vector<DosboxDrive> drives);

// The directory VANTOREL_DRIVE_X names, or nullptr when it is unset or empty.
const char* driveVariableValue(char letter);

}  // namespace vantorel
