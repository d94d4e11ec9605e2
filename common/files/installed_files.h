// Where an installed program finds the files installed with it.
//
// `make install` and the Debian package put the programs in bin/ and the
// files they read, such as the editor's help VANTOSET.HLP, in share/vantorel/
// of the same installation. The programs look for such a file in the current
// directory first, as they always have, and then there. The installation is
// found from where the running program itself lies (/proc/self/exe), so an
// installation under any prefix, below a DESTDIR or unpacked from the package
// into another root finds its own files.
//
// Errors: a path that cannot be told is "", and the caller goes on without it.
#pragma once

#include <string>
#include <string_view>

namespace vantorel {

// The installation's data directory as seen from its bin/ directory, such as
// "../share/vantorel" (fixed by the build's install layout).
std::string_view installedDataDirFromBin();

// The path of fileName in the data directory of the installation that the
// program at executablePath belongs to: <dir of executable>/<data dir>/<file>.
// "" when executablePath has no directory.
std::string installedFilePath(std::string_view executablePath, std::string_view fileName);

// The same for the running program; "" when it cannot be told where it lies.
std::string installedFilePath(std::string_view fileName);

}  // namespace vantorel
