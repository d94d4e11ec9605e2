// The project's version, set by the build and printed by --version. The
// record's "V 5.0" is part of the file format and is separate.
#pragma once

#include <string_view>

namespace vantorel {

// For example "5.0".
std::string_view programVersion();

// True when the program's only argument is --version.
bool versionAsked(int argc, char** argv);

// Prints "<program> (Vantorel) <version>" on standard output. Returns the
// exit status for main: 0, or 1 (with a message on standard error) when the
// line could not be written.
int printVersion(std::string_view program);

}  // namespace vantorel
