// Switches the calling thread's character type (LC_CTYPE) to a named locale
// with uselocale(3) for the life of the object; the process's locale is left
// alone. A locale compiled into a directory of its own (latin1_locale.h) is
// found through LOCPATH.
#pragma once

#include <locale.h>
#include <stdlib.h>

#include <string>

namespace vantorel::testing {

class ThreadLocale {
 public:
  explicit ThreadLocale(const char* name, const std::string& dir = "") {
    if (!dir.empty()) ::setenv("LOCPATH", dir.c_str(), 1);
    locale_ = ::newlocale(LC_CTYPE_MASK, name, static_cast<locale_t>(0));
    if (!dir.empty()) ::unsetenv("LOCPATH");
    if (locale_) previous_ = ::uselocale(locale_);
  }
  ~ThreadLocale() {
    if (!locale_) return;
    ::uselocale(previous_);
    ::freelocale(locale_);
  }
  bool loaded() const { return locale_ != static_cast<locale_t>(0); }

 private:
  locale_t locale_ = static_cast<locale_t>(0);
  locale_t previous_ = static_cast<locale_t>(0);
};

}  // namespace vantorel::testing
