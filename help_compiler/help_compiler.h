// The help compiler: a help source in plain text -> a help file (.HLP) as
// the programs' help window reads it (common/formats/help_file.h).
//
// The source is UTF-8 text, lines ending in LF or CR LF. A line starting with
// a dot is a command; every other line is help text:
//
//   .# Anything             a comment, skipped
//   .category 3 First Name  starts category 3, named "First Name"
//   .page                   ends a page of the category; the next begins
//   ..text                  a text line that starts with a dot: ".text"
//
//   .category 3 SysOp First Name
//   The sysop's first name, as the bulletin's footer shows it.
//   See also ^SysOp Last Name^.
//   .page
//   A second page.
//
// Each category starts with a .category line: its number (1 to 65535), a
// blank, and its name (up to 29 characters) to the end of the line. Names
// and numbers are each used once; names count as the same when they differ
// only in the case of their letters, as keywords find them that way. Between
// two carets stands a keyword, which the reader selects to go to the category
// of that name; two carets in a row stand for one caret. Blanks at the end
// of a line and blank lines at the end of a page are dropped.
//
// Text must show in the help window as written: a page has at most 16 lines
// of at most 62 characters (a tab goes on to the next multiple of 8), at most
// 20 keywords, each on one line, before any tab there, and naming a category
// of the file. Characters are those of code page 437; control characters
// other than the tab are refused, and so is a line that reads like one of
// the file's marker lines (*I, *P or *E).
//
// Errors: compileHelpSource collects every error of the source in its
// result; nothing here throws or prints.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vantorel {

struct HelpSourceError {
  int line = 0;  // 1-based; 0 for the source as a whole
  std::string message;
  friend bool operator==(const HelpSourceError&, const HelpSourceError&) = default;
};

struct CompiledHelp {
  std::string bytes;  // the help file; empty when there are errors
  std::vector<HelpSourceError> errors;  // in the order of their lines
};

CompiledHelp compileHelpSource(std::string_view source);

// "file:line: message" (or "file: message" for line 0).
std::string formatHelpSourceError(std::string_view fileName, const HelpSourceError& error);

}  // namespace vantorel
