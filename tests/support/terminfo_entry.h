// A terminal description loaded by name from the terminfo database, for the
// length of a test, so that what the curses port reads of a terminal can be
// checked on the entries sysops have without a terminal of that kind.
#pragma once

namespace vantorel::testing {

class TerminfoEntry {
 public:
  explicit TerminfoEntry(const char* name);
  ~TerminfoEntry();
  TerminfoEntry(const TerminfoEntry&) = delete;
  TerminfoEntry& operator=(const TerminfoEntry&) = delete;

  // False when the database has no entry of that name.
  bool loaded() const { return loaded_; }

 private:
  bool loaded_ = false;
};

}  // namespace vantorel::testing
