// A help file's pages as the help window would show them, read back through
// the programs' reader.
#pragma once

#include <string>
#include <vector>

#include "common/formats/help_file.h"

namespace vantorel::testing {

struct ShownPage {
  std::vector<std::string> lines;  // as shown, line ends kept
  std::vector<HelpKeyword> keywords;
  bool last = false;
};

// Every page of a category, none when the index does not have it. Pages are
// read one after the other from the category's start, at most maxPages.
std::vector<ShownPage> shownPages(HelpFile& file, int category, int maxPages = 64);

}  // namespace vantorel::testing
