#include "support/terminfo_entry.h"

// term.h names every capability as a macro: it is kept to this file.
#include <fcntl.h>
#include <ncursesw/curses.h>
#include <ncursesw/term.h>
#include <unistd.h>

namespace vantorel::testing {

TerminfoEntry::TerminfoEntry(const char* name) {
  const int fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  int error = 0;
  loaded_ = setupterm(name, fd, &error) == OK;
  if (fd >= 0) ::close(fd);
}

TerminfoEntry::~TerminfoEntry() {
  if (loaded_) del_curterm(set_curterm(nullptr));
}

}  // namespace vantorel::testing
