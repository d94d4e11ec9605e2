// Paging through a display file on the window kit's screen, page by page as
// the caller sees them. Rows 0-23 show 24 rows of the current page; row 24 is
// the pager's own line, where Wildcat put its prompt (a caller's 25-row
// screen shows 24 rows of a page and the cursor's row below them). A page of
// more than 24 rows scrolls.
//
// Keys: Space, PgDn: the next screenful (the next page at the end of one);
// b, PgUp: the one before; Down, Enter: one row on; Up: one row back;
// Right, Left: the next and the previous page; Home: the first page; End:
// the end of the last one; q, Q, ESC, Ctrl-C: the end.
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
inline constexpr std::string_view STATUS_KEYS = "Space next  b back  q quit ";

class Pager {
 public:
  // name: the file's name as given (UTF-8 or raw bytes), for the status line.
  Pager(std::unique_ptr<PageSource> pages, std::string_view name);
  Pager(std::vector<Page> pages, std::string_view name)
      : Pager(std::make_unique<PagesInMemory>(std::move(pages)), name) {}

  // The view: rows of the page from top(), and the status line.
  void draw(kit::Screen& screen) const;
  // Moves the view by a key; false for a key that ends the pager.
  bool key(kit::KeyCode code);

  int page() const { return page_; }
  int top() const { return top_; }
  int pageCount() const { return pages_->pageCount(); }

 private:
  // The top row that shows a page's last rows.
  int lastTop(int page) const;
  void forward(int rows);
  void back(int rows);

  std::unique_ptr<PageSource> pages_;
  std::string name_;  // as code page 437 cells
  int page_ = 0;
  int top_ = 0;
};

// Shows the pager until a key ends it. The kit's session must be begun.
void runPager(kit::Kit& kit, Pager& pager);

}  // namespace vantorel::viewer
