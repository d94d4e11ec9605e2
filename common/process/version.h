// The version of Vantorel, as every program reports it and as the Debian
// package carries it. It comes from the build (the project's one version);
// the record's "V 5.0" is a value of the file format and stays apart.
#pragma once

#include <string_view>

namespace vantorel {

// "5.0" and the like.
std::string_view programVersion();

// True when the program's only argument is --version.
bool versionAsked(int argc, char** argv);

// Prints "<program> (Vantorel) <version>" on standard output. Returns the
// exit code: 0, or 1 when standard output could not take the line.
int printVersion(std::string_view program);

}  // namespace vantorel
