#include "viewer/pager.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>

#include "common/text/ascii.h"
#include "common/text/cp437.h"
#include "common/text/utf8.h"

namespace vantorel::viewer {

namespace {

// A file name as code page 437 cells: each character the code page has as
// itself, any other as '?'.
std::string cellsOfName(std::string_view name) {
  std::string cells;
  for (std::size_t i = 0; i < name.size();) {
    std::size_t length;
    const char32_t codepoint = utf8::decodeReplacing(name.substr(i), length);
    i += length;
    const auto byte = codepoint < 0x20 ? std::nullopt : cp437::fromUnicode(codepoint);
    cells += byte ? static_cast<char>(*byte) : '?';
  }
  return cells;
}

int pageCountOf(const std::unique_ptr<PageSource>& pages) { return pages ? pages->pageCount() : 0; }

}  // namespace

Pager::Pager(std::unique_ptr<PageSource> pages, std::string_view name)
    : pages_(pageCountOf(pages) > 0 ? std::move(pages)
                                     : std::make_unique<PagesInMemory>(std::vector<Page>(1))),
      name_(cellsOfName(name)) {}

int Pager::lastTop(int page) const {
  return std::max(0, pages_->page(page, top_, VIEW_ROWS).rows() - VIEW_ROWS);
}

void Pager::forward(int rows) {
  if (top_ < lastTop(page_)) {
    top_ = std::min(top_ + rows, lastTop(page_));
  } else if (page_ + 1 < pageCount()) {
    ++page_;
    top_ = 0;
  }
}

void Pager::back(int rows) {
  if (top_ > 0) {
    top_ = std::max(top_ - rows, 0);
  } else if (page_ > 0) {
    --page_;
    top_ = lastTop(page_);
  }
}

bool Pager::key(kit::KeyCode code) {
  switch (code) {
    case kit::key::PGDN:
      forward(VIEW_ROWS);
      return true;
    case kit::key::PGUP:
      back(VIEW_ROWS);
      return true;
    case kit::key::DOWN:
      forward(1);
      return true;
    case kit::key::UP:
      back(1);
      return true;
    case kit::key::RIGHT:
      if (page_ + 1 < pageCount()) page_++, top_ = 0;
      return true;
    case kit::key::LEFT:
      if (page_ > 0) page_--, top_ = 0;
      return true;
    case kit::key::HOME:
      page_ = top_ = 0;
      return true;
    case kit::key::END:
      page_ = pageCount() - 1;
      top_ = lastTop(page_);
      return true;
    default:
      break;
  }
  // The character byte, letters folded to lower case (the cast keeps 8 bits).
  switch (ascii::toLower(static_cast<char>(code & 0xFF))) {
    case ' ':
      forward(VIEW_ROWS);
      return true;
    case 'b':
      back(VIEW_ROWS);
      return true;
    case '\r':
      forward(1);
      return true;
    case 'q':
    case 0x1B:  // ESC
    case 0x03:  // Ctrl-C, a key like any other on the terminal
      return false;
    default:
      return true;
  }
}

void Pager::draw(kit::Screen& screen) const {
  screen.clear(' ', START_ATTR);
  const Page& page = pages_->page(page_, top_, VIEW_ROWS);
  for (int r = 0; r < VIEW_ROWS && top_ + r < page.rows(); ++r) {
    const auto cells = page.row(top_ + r);
    std::copy(cells.begin(), cells.end(), &screen.at(r, 0));
  }

  char where[64];
  int length = std::snprintf(where, sizeof where, "   page %d of %d", page_ + 1, pageCount());
  if (page.rows() > VIEW_ROWS) {
    std::snprintf(where + length, sizeof where - static_cast<std::size_t>(length),
                  ", rows %d-%d of %d", top_ + 1, std::min(top_ + VIEW_ROWS, page.rows()),
                  page.rows());
  }
  // The keys keep their place at the right, the page its place after the
  // name; a long name is cut to fit.
  const std::size_t width = kit::SCREEN_COLS - STATUS_KEYS.size() - 1;
  std::string status = " " + name_;
  status.resize(std::min(status.size(), width - std::min(width, std::strlen(where))));
  status += where;
  status.resize(kit::SCREEN_COLS - STATUS_KEYS.size(), ' ');
  status += STATUS_KEYS;
  for (int c = 0; c < kit::SCREEN_COLS; ++c) {
    screen.at(STATUS_ROW, c) =
        kit::Cell{static_cast<std::uint8_t>(status[static_cast<std::size_t>(c)]), STATUS_ATTR};
  }
  screen.cursor.visible = false;
}

void runPager(kit::Kit& kit, Pager& pager) {
  kit.hideCursor();
  do {
    pager.draw(kit.screen());
  } while (pager.key(kit.getKey()));
}

}  // namespace vantorel::viewer
