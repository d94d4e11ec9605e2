/*
 * Collects the pages of one help category through the reader, seeking each page by its number from
 * the category's text offset.
 */
#include "support/help_pages.h"

namespace vantorel::testing {

std::vector<ShownPage> shownPages(HelpFile& file, int category, int maxPages) {
  std::vector<ShownPage> pages;
  const std::optional<HelpIndexEntry> entry = file.findCategory(category);
  if (!entry) return pages;
  // Ends at the first page that cannot be reached; a page marked last is recorded but does not
  // stop the loop.
  for (int n = 0; n < maxPages && file.seekPage(entry->textOffset, n); ++n) {
    ShownPage page;
    const HelpPage read =
        file.readPage([&](std::string_view line) { page.lines.emplace_back(line); });
    page.keywords = read.keywords;
    page.last = read.last;
    pages.push_back(std::move(page));
  }
  return pages;
}

}  // namespace vantorel::testing
