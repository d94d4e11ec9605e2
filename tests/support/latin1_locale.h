// An ISO-8859-1 locale for tests of what programs write outside UTF-8.
// Machines seldom have one installed, so it is compiled once per test run
// with localedef into a directory of its own (removed at exit), which
// LOCPATH names to the C library.
#pragma once

#include <string>

namespace vantorel::testing {

inline constexpr const char* LATIN1_LOCALE = "en_US.ISO-8859-1";

// The directory holding the compiled locale; "" (with the reason in *why)
// when it cannot be made.
const std::string& latin1LocaleDir(std::string* why = nullptr);

}  // namespace vantorel::testing
