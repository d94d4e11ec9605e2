#include "viewer/pages.h"

#include "common/screen/screen.h"

namespace vantorel::viewer {

std::span<const kit::Cell> Page::row(int index) const {
  const std::size_t start = rowStarts_[static_cast<std::size_t>(index)];
  const std::size_t end = static_cast<std::size_t>(index + 1) < rowStarts_.size()
                              ? rowStarts_[static_cast<std::size_t>(index + 1)]
                              : cells_.size();
  return std::span<const kit::Cell>(cells_.data() + start, end - start);
}

Page& PageBuilder::current() {
  if (!pageOpen_) {
    pages_.emplace_back();
    pageOpen_ = true;
    rowOpen_ = false;
    column_ = 0;
  }
  Page& page = pages_.back();
  if (!rowOpen_) {
    page.rowStarts_.push_back(page.cells_.size());
    rowOpen_ = true;
  }
  return page;
}

void PageBuilder::text(std::string_view cells, TextAttr attr) {
  Page* page = &current();
  for (const char c : cells) {
    if (column_ == kit::SCREEN_COLS) {
      page->rowStarts_.push_back(page->cells_.size());
      column_ = 0;
    }
    page->cells_.push_back(kit::Cell{static_cast<std::uint8_t>(c), attr});
    ++column_;
  }
}

void PageBuilder::lineEnd(TextAttr) {
  current();
  rowOpen_ = false;
  column_ = 0;
}

void PageBuilder::clearScreen(TextAttr) { pageOpen_ = false; }

std::vector<Page> PageBuilder::takePages() {
  if (pages_.empty()) pages_.emplace_back();
  pageOpen_ = false;
  return std::move(pages_);
}

}  // namespace vantorel::viewer
