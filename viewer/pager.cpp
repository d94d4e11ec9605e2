#include "viewer/pager.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <iterator>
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

constexpr std::uint8_t ESC_BYTE = 0x1B;
constexpr std::uint8_t CTRL_C_BYTE = 0x03;  // a key like any other on the terminal
constexpr std::uint8_t BACKSPACE_BYTE = 0x08;

// The character byte of a key (0 for keys without one); the cast keeps its
// low 8 bits.
std::uint8_t byteOf(kit::KeyCode code) { return static_cast<std::uint8_t>(code & 0xFF); }

bool printable(std::uint8_t byte) { return byte >= 0x20 && byte != 0x7F; }

// The first column from `from` on where a row's characters spell the
// pattern, ASCII letters of either case alike; -1 for none.
int matchIn(std::span<const kit::Cell> cells, std::string_view pattern, int from) {
  if (pattern.empty() || from < 0 || static_cast<std::size_t>(from) >= cells.size()) return -1;
  const auto same = [](const kit::Cell& cell, char c) {
    return ascii::toLower(static_cast<char>(cell.ch)) == ascii::toLower(c);
  };
  const auto begin = cells.begin() + from;
  const auto at = std::search(begin, cells.end(), pattern.begin(), pattern.end(), same);
  // A column of a row: at most 80.
  return at == cells.end() ? -1 : static_cast<int>(at - cells.begin());
}

// A cell of a match: its colours swapped (intensity and blink dropped, so
// the pair stays plain), or black on light grey where they are the same.
TextAttr highlighted(TextAttr attr) {
  const int fg = attr & 0x07;
  const int bg = (attr >> 4) & 0x07;
  return fg == bg ? TextAttr{0x70} : static_cast<TextAttr>(fg << 4 | bg);  // < 0x80
}

// The box of keys: its lines inside a double border.
constexpr std::string_view HELP_LINES[] = {
    "Space PgDn   the next screenful",
    "b PgUp       the screenful before",
    "Enter Down   one row on",
    "Up           one row back",
    "Right Left   the next, previous page",
    "Home g       the first page",
    "End G        the end of the last page",
    "12 Enter     page 12",
    "/text Enter  the next row with text",
    "n            the one after that",
    "?            these keys",
    "q ESC        the end",
    "",
    "Any key closes this box.",
};
constexpr std::string_view HELP_TITLE = " Keys ";
constexpr int HELP_WIDTH = 40;  // the inside, a blank column each side of the text
constexpr int HELP_HEIGHT = static_cast<int>(std::size(HELP_LINES));
constexpr int HELP_TOP = (VIEW_ROWS - HELP_HEIGHT - 2) / 2;
constexpr int HELP_LEFT = (kit::SCREEN_COLS - HELP_WIDTH - 2) / 2;

}  // namespace

Pager::Pager(std::unique_ptr<PageSource> pages, std::string_view name)
    : pages_(pageCountOf(pages) > 0 ? std::move(pages)
                                    : std::make_unique<PagesInMemory>(std::vector<Page>(1))),
      name_(cellsOfName(name)) {}

void Pager::setTitle(std::string_view cp437Title) {
  const std::size_t end = cp437Title.find_last_not_of(std::string_view(" \0", 2));
  title_ =
      end == std::string_view::npos ? std::string() : std::string(cp437Title.substr(0, end + 1));
}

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
  message_.clear();
  if (byteOf(code) == CTRL_C_BYTE) return false;
  switch (mode_) {
    case Mode::View:
      return viewKey(code);
    case Mode::PageNumber:
      pageNumberKey(code);
      return true;
    case Mode::Search:
      searchKey(code);
      return true;
    case Mode::Help:
      mode_ = Mode::View;
      return true;
  }
  return true;
}

bool Pager::viewKey(kit::KeyCode code) {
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
  const std::uint8_t byte = byteOf(code);
  switch (byte) {
    case 'g':
      return viewKey(kit::key::HOME);
    case 'G':
      return viewKey(kit::key::END);
    case '/':
      mode_ = Mode::Search;
      entry_.clear();
      return true;
    case 'n':
      if (!pattern_.empty()) searchOn();
      return true;
    case '?':
      mode_ = Mode::Help;
      return true;
    default:
      break;
  }
  if (byte >= '0' && byte <= '9') {
    mode_ = Mode::PageNumber;
    entry_.assign(1, static_cast<char>(byte));
    return true;
  }
  // Letters folded to lower case.
  switch (ascii::toLower(static_cast<char>(byte))) {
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
    case ESC_BYTE:
      return false;
    default:
      return true;
  }
}

void Pager::pageNumberKey(kit::KeyCode code) {
  const std::uint8_t byte = byteOf(code);
  if (byte >= '0' && byte <= '9') {
    if (entry_.size() < PAGE_NUMBER_DIGITS) entry_ += static_cast<char>(byte);
  } else if (byte == BACKSPACE_BYTE) {
    entry_.pop_back();
    if (entry_.empty()) mode_ = Mode::View;
  } else if (byte == ESC_BYTE) {
    mode_ = Mode::View;
  } else if (byte == '\r') {
    // At most nine digits: the number fits an int.
    showPage(std::stoi(entry_));
    mode_ = Mode::View;
  }
}

void Pager::showPage(int number) {
  page_ = std::clamp(number, 1, pageCount()) - 1;
  top_ = 0;
}

void Pager::searchKey(kit::KeyCode code) {
  const std::uint8_t byte = byteOf(code);
  if (byte == ESC_BYTE) {
    mode_ = Mode::View;
  } else if (byte == BACKSPACE_BYTE) {
    if (entry_.empty())
      mode_ = Mode::View;
    else
      entry_.pop_back();
  } else if (byte == '\r') {
    mode_ = Mode::View;
    // Enter on nothing searches again for the last text.
    if (!entry_.empty()) {
      pattern_ = entry_;
      match_ = Match{};
    }
    if (!pattern_.empty()) searchOn();
  } else if (printable(byte) && entry_.size() < SEARCH_CHARS) {
    entry_ += static_cast<char>(byte);
  }
}

bool Pager::matchShown() const {
  return match_.page == page_ && match_.row >= top_ && match_.row < top_ + VIEW_ROWS;
}

template <typename Visit>
bool Pager::visitRows(int page, int from, int to, Visit visit) {
  for (int row = from;;) {
    const Page& held = pages_->page(page, row, 1);
    const int end = std::min({to, held.rows(), held.endHeld()});
    // A row the source cannot give ends the page.
    if (row >= end || row < held.firstHeld()) return false;
    for (; row < end; ++row) {
      if (visit(row, held.row(row))) return true;
    }
  }
}

void Pager::searchOn() {
  const int length = static_cast<int>(pattern_.size());  // at most SEARCH_CHARS
  const bool fromMatch = matchShown();
  const int startPage = fromMatch ? match_.page : page_;
  const int startRow = fromMatch ? match_.row : top_ + 1;
  const int startCol = fromMatch ? match_.col + 1 : 0;
  Match found;
  const auto look = [&](int page, int row, std::span<const kit::Cell> cells, int from) {
    const int col = matchIn(cells, pattern_, from);
    if (col >= 0) found = Match{page, row, col, length};
    return col >= 0;
  };
  bool wrapped = false;
  for (int p = startPage; p < pageCount() && found.page < 0; ++p) {
    const int fromRow = p == startPage ? startRow : 0;
    visitRows(p, fromRow, INT_MAX, [&](int row, std::span<const kit::Cell> cells) {
      return look(p, row, cells, p == startPage && row == startRow ? startCol : 0);
    });
  }
  // Once more from the first page, up to the start: nothing was found from
  // it on, so a match in its row lies before it.
  for (int p = 0; p <= startPage && found.page < 0; ++p) {
    wrapped = true;
    visitRows(p, 0, p == startPage ? startRow + 1 : INT_MAX,
              [&](int row, std::span<const kit::Cell> cells) { return look(p, row, cells, 0); });
  }
  if (found.page < 0) {
    message_ = "Not found: " + pattern_;
    return;
  }
  if (wrapped) message_ = "From the first page: " + pattern_;
  match_ = found;
  page_ = found.page;
  // lastTop() reads the page at top_: the window holding the match.
  top_ = found.row;
  top_ = std::min(found.row, lastTop(page_));
}

std::string Pager::statusText(const Page& page) const {
  // The keys keep their place at the right; what is typed, a message, or
  // the name (or title) and the page in the rest.
  const std::size_t width = kit::SCREEN_COLS - STATUS_KEYS.size();
  std::string status;
  if (mode_ == Mode::PageNumber) {
    status = " Page: " + entry_;
  } else if (mode_ == Mode::Search) {
    status = " /" + entry_;
  } else if (!message_.empty()) {
    status = " " + message_;
  } else {
    char where[64];
    int length = std::snprintf(where, sizeof where, "   page %d of %d", page_ + 1, pageCount());
    if (page.rows() > VIEW_ROWS) {
      std::snprintf(where + length, sizeof where - static_cast<std::size_t>(length),
                    ", rows %d-%d of %d", top_ + 1, std::min(top_ + VIEW_ROWS, page.rows()),
                    page.rows());
    }
    // The page keeps its place after the name; a long name is cut to fit.
    const std::size_t room = width - 1;
    status = " " + (title_.empty() ? name_ : title_);
    status.resize(std::min(status.size(), room - std::min(room, std::strlen(where))));
    status += where;
  }
  status.resize(width, ' ');
  status += STATUS_KEYS;
  return status;
}

void Pager::drawHelp(kit::Screen& screen) const {
  const int bottom = HELP_TOP + HELP_HEIGHT + 1;
  const int right = HELP_LEFT + HELP_WIDTH + 1;
  const auto put = [&](int row, int col, std::uint8_t ch) {
    screen.at(row, col) = kit::Cell{ch, HELP_ATTR};
  };
  // The double border's glyphs: corners and rules, in the kit's order.
  const std::uint8_t* glyph = kit::borderGlyphs(kit::BorderStyle::Double);
  for (int r = HELP_TOP; r <= bottom; ++r) {
    // 0-2 the top row's, 3-4 the sides', 5-7 the bottom row's.
    const int first = r == HELP_TOP ? 0 : r == bottom ? 5 : 3;
    for (int c = HELP_LEFT; c <= right; ++c) {
      const bool side = c == HELP_LEFT || c == right;
      std::uint8_t ch = ' ';
      if (first != 3)
        ch = glyph[first + (c == HELP_LEFT ? 0 : c == right ? 2 : 1)];
      else if (side)
        ch = glyph[c == HELP_LEFT ? 3 : 4];
      put(r, c, ch);
    }
  }
  // The title centred between the corners.
  const int titleCol = HELP_LEFT + 1 + HELP_WIDTH / 2 - static_cast<int>(HELP_TITLE.size()) / 2;
  for (std::size_t i = 0; i < HELP_TITLE.size(); ++i)
    put(HELP_TOP, titleCol + static_cast<int>(i), static_cast<std::uint8_t>(HELP_TITLE[i]));
  for (int line = 0; line < HELP_HEIGHT; ++line) {
    const std::string_view text = HELP_LINES[line];
    for (std::size_t i = 0; i < text.size(); ++i)
      put(HELP_TOP + 1 + line, HELP_LEFT + 2 + static_cast<int>(i),
          static_cast<std::uint8_t>(text[i]));
  }
}

void Pager::draw(kit::Screen& screen) const {
  screen.clear(' ', START_ATTR);
  screen.brightBackgrounds = brightBackgrounds_;
  const Page& page = pages_->page(page_, top_, VIEW_ROWS);
  for (int r = 0; r < VIEW_ROWS && top_ + r < page.rows(); ++r) {
    // A row of a wide screen shows its first 80 cells.
    const auto row = page.row(top_ + r);
    const auto cells = row.first(std::min<std::size_t>(row.size(), kit::SCREEN_COLS));
    std::copy(cells.begin(), cells.end(), &screen.at(r, 0));
  }
  if (matchShown()) {
    const int end = std::min(match_.col + match_.length, kit::SCREEN_COLS);
    for (int c = match_.col; c < end; ++c) {
      kit::Cell& cell = screen.at(match_.row - top_, c);
      cell.attr = highlighted(cell.attr);
    }
  }
  if (mode_ == Mode::Help) drawHelp(screen);

  const std::string status = statusText(page);
  for (int c = 0; c < kit::SCREEN_COLS; ++c) {
    screen.at(STATUS_ROW, c) =
        kit::Cell{static_cast<std::uint8_t>(status[static_cast<std::size_t>(c)]), STATUS_ATTR};
  }
  // The cursor stands after what is typed.
  const bool typing = mode_ == Mode::PageNumber || mode_ == Mode::Search;
  screen.cursor.visible = typing;
  if (typing) {
    screen.cursor.row = STATUS_ROW;
    screen.cursor.col = static_cast<int>(entry_.size()) + (mode_ == Mode::Search ? 2 : 7);  // < 60
  }
}

void runPager(kit::Kit& kit, Pager& pager) {
  kit.hideCursor();
  do {
    pager.draw(kit.screen());
  } while (pager.key(kit.getKey()));
}

}  // namespace vantorel::viewer
