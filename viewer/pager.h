// Paging through a display file on the window kit's screen, page by page as
// the caller sees them. Rows 0-23 show 24 rows of the current page; row 24 is
// the pager's own line, where Wildcat put its prompt (a caller's 25-row
// screen shows 24 rows of a page and the cursor's row below them). A page of
// more than 24 rows scrolls.
//
// Keys: Space, PgDn: the next screenful (the next page at the end of one);
// b, PgUp: the one before; Down, Enter: one row on; Up: one row back;
// Right, Left: the next and the previous page; Home, g: the first page; End,
// G: the end of the last one; digits and Enter: that page; / text Enter: the
// next row holding the text (letters of either case), its cells
// highlighted; n: the one after it; ?: a box of these keys; q, Q, ESC,
// Ctrl-C: the end. In the page number and the search text, typed on the
// pager's line, Backspace takes the last character back and ESC (or
// Backspace on nothing) leaves it.
//
// Error style: nothing fails; what the page source cannot read is not there.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/kit/kit.h"
#include "viewer/pages.h"

namespace vantorel::viewer {

inline constexpr int VIEW_ROWS = kit::SCREEN_ROWS - 1;
inline constexpr int STATUS_ROW = VIEW_ROWS;
inline constexpr TextAttr STATUS_ATTR = 0x70;
inline constexpr std::string_view STATUS_KEYS = "Space next  ? keys  q quit ";
// The box of keys.
inline constexpr TextAttr HELP_ATTR = 0x1F;
// The longest page number and search text typed.
inline constexpr std::size_t PAGE_NUMBER_DIGITS = 9;
inline constexpr std::size_t SEARCH_CHARS = 48;

class Pager {
 public:
  // name: the file's name as given (UTF-8 or raw bytes), for the status line.
  Pager(std::unique_ptr<PageSource> pages, std::string_view name);
  Pager(std::vector<Page> pages, std::string_view name)
      : Pager(std::make_unique<PagesInMemory>(std::move(pages)), name) {}

  // A title (code page 437 bytes, as a SAUCE record holds it) shown on the
  // status line instead of the name; trailing blanks and NULs are dropped,
  // and an empty title shows the name.
  void setTitle(std::string_view cp437Title);
  // iCE colours: the blink bit of a cell's attribute shows as a bright
  // background (Screen::brightBackgrounds) instead of blinking.
  void setBrightBackgrounds(bool bright) { brightBackgrounds_ = bright; }

  // The view: rows of the page from top(), and the status line.
  void draw(kit::Screen& screen) const;
  // Moves the view by a key; false for a key that ends the pager.
  bool key(kit::KeyCode code);
  // Shows the top of page number (from 1; clamped to the pages there are).
  void showPage(int number);

  int page() const { return page_; }
  int top() const { return top_; }
  int pageCount() const { return pages_->pageCount(); }

  // Where the last search found its text: a page, a row, and the columns
  // [col, col + length). page is -1 before a search finds anything.
  struct Match {
    int page = -1;
    int row = 0;
    int col = 0;
    int length = 0;
  };
  const Match& match() const { return match_; }

 private:
  enum class Mode { View, PageNumber, Search, Help };

  // The top row that shows a page's last rows.
  int lastTop(int page) const;
  void forward(int rows);
  void back(int rows);
  bool viewKey(kit::KeyCode code);
  void pageNumberKey(kit::KeyCode code);
  void searchKey(kit::KeyCode code);
  // Finds pattern_ after the match shown, or else after the top row, on to
  // the end and then once more from the first page.
  void searchOn();
  bool matchShown() const;
  // Rows from..to (exclusive) of a page, a window of them at a time from
  // the source, until visit(row, cells) returns true. True when it did.
  template <typename Visit>
  bool visitRows(int page, int from, int to, Visit visit);
  std::string statusText(const Page& page) const;
  void drawHelp(kit::Screen& screen) const;

  std::unique_ptr<PageSource> pages_;
  std::string name_;   // as code page 437 cells
  std::string title_;  // code page 437
  bool brightBackgrounds_ = false;
  int page_ = 0;
  int top_ = 0;
  Mode mode_ = Mode::View;
  std::string entry_;    // the page number or the search text being typed
  std::string pattern_;  // the last text searched for
  std::string message_;  // on the status line until the next key
  Match match_;
};

// Shows the pager until a key ends it. The kit's session must be begun.
void runPager(kit::Kit& kit, Pager& pager);

}  // namespace vantorel::viewer
