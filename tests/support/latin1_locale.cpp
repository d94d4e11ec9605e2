/*
 * Compiles the locale on the first request and hands out its directory from then on. One static
 * object holds either the directory or the reason for failure, and removes the directory when the
 * process exits normally.
 */
#include "support/latin1_locale.h"

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace vantorel::testing {

namespace {

struct Compiled {
  std::string dir;
  std::string why;

  Compiled() {
    char pattern[] = "/tmp/vantorel-locale-XXXXXX";
    if (!::mkdtemp(pattern)) {
      why = "no temporary directory";
      return;
    }
    const std::string made = pattern;
    // localedef warns about the set's gaps and says so in its exit status;
    // what counts is the compiled locale.
    const std::string command = "localedef -i en_US -f ISO-8859-1 '" + made + "/" +
                                LATIN1_LOCALE + "' >/dev/null 2>&1";
    (void)std::system(command.c_str());
    if (std::filesystem::exists(made + "/" + LATIN1_LOCALE + "/LC_CTYPE")) {
      dir = made;
    } else {
      why = "localedef could not compile " + std::string(LATIN1_LOCALE) +
            " (the locales package installs its sources)";
      // With dir left empty the destructor has nothing to remove, so the failed attempt is cleared
      // away here.
      std::error_code ignored;
      std::filesystem::remove_all(made, ignored);
    }
  }
  ~Compiled() {
    std::error_code ignored;
    if (!dir.empty()) std::filesystem::remove_all(dir, ignored);
  }
};

}  // namespace

const std::string& latin1LocaleDir(std::string* why) {
  // Initialised once, even with several threads calling; a failure is kept too and not tried
  // again.
  static const Compiled compiled;
  if (why) *why = compiled.why;
  return compiled.dir;
}

}  // namespace vantorel::testing
