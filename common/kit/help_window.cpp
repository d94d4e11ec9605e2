/*
 * Opens a bordered window and lets the user read a help category page by page, following keywords
 * to other categories until Esc. run() saves the state it is about to change in a Suspended
 * object, whose destructor puts it back however run() ends, then calls showHelp() to pick the
 * category, open the file and find the text. showCategory() is the page loop; on a page with
 * keywords select() gets the keys first, and its result decides whether to load another text,
 * start again or turn the page.
 */
#include "common/kit/help_window.h"

#include <algorithm>
#include <new>
#include <numeric>


namespace vantorel::kit {

namespace {

// Keyword indexes and places in the column order are never negative.
constexpr std::size_t toSize(int n) { return static_cast<std::size_t>(n); }

// The border takes one cell on each side, so the text area is rows 4 to 20 and columns 9 to 70: 17
// rows of 62 characters.
constexpr int WINDOW_TOP = 3;
constexpr int WINDOW_LEFT = 8;
constexpr int WINDOW_BOTTOM = 21;
constexpr int WINDOW_RIGHT = 71;
constexpr const char* WINDOW_TITLE = "[ Help ]";
// The page indicator: bottom border, screen columns 60-68.
constexpr int INDICATOR_COL = 60 - (WINDOW_LEFT + 1);

// Nine line characters (0xC4) when there is no other page, else the keys
// that lead to the others.
constexpr const char* INDICATOR_ONLY = "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4";
// Each indicator is nine characters wide, here five line characters and four letters, so drawing
// one fully covers the one before.
constexpr const char* INDICATOR_FIRST = "\xC4\xC4\xC4\xC4\xC4PgDn";
constexpr const char* INDICATOR_MIDDLE = "PgUp/PgDn";
constexpr const char* INDICATOR_LAST = "\xC4\xC4\xC4\xC4\xC4PgUp";

constexpr const char* PRESS_A_KEY = "\nPress a key to continue.";

}  // namespace

// Holds what help changes and restores it on destruction, so an early return or an exception needs
// no cleanup of its own. Copying is deleted because a second destructor would restore everything
// twice.
struct HelpWindow::Suspended {
  Suspended(Kit& k, Kit::State& s) : kit(k), state(s) {}
  Suspended(const Suspended&) = delete;
  Suspended& operator=(const Suspended&) = delete;

  Kit& kit;
  Kit::State& state;
  int category = 0;
  // The help key's own map node, taken out while help runs so that pressing the key again does not
  // open help inside help. Empty if the key was not registered.
  decltype(Kit::State::hotKeys)::node_type helpKey;
  bool mouseInUse = false;
  MouseMode mouseMode = MouseMode::Off;
  bool pointerShown = false;
  // Stays 0 until the window has opened; the destructor then skips the cursor, window and mouse
  // mode, which have not been changed yet.
  WindowHandle window = 0;

  ~Suspended() {
    if (window != 0) {
      kit.showCursor();
      // A quit from inside help has already restored the whole screen.
      if (kit.activeWindow() == window) kit.closeWindow();
      if (mouseInUse) kit.setMouseMode(mouseMode);
    }
    if (pointerShown) kit.showMousePointer();
    // Restored in place, so that the restore needs no allocation.
    if (helpKey) state.hotKeys.insert(std::move(helpKey));
    // Comes last, so it overrides any category set while help was open or by the steps above.
    state.helpCategory = category;
  }
};

HelpWindow::HelpWindow(Kit& kit) : kit_(kit), state_(*kit.state_), help_(kit.state_->help) {}

void HelpWindow::run() {
  Kit::State& s = state_;
  Suspended suspended(kit_, s);
  suspended.category = s.helpCategory;
  if (auto found = s.hotKeys.find(help_.key); found != s.hotKeys.end())
    suspended.helpKey = s.hotKeys.extract(found);
  suspended.mouseInUse = s.mouseMode != MouseMode::Off;
  suspended.mouseMode = s.mouseMode;
  if (suspended.mouseInUse && s.pointerShown) {
    suspended.pointerShown = true;
    kit_.hideMousePointer();
  }

  // The window is opened with a blank fill; the program's own fill character returns before the
  // result is tested, so a failed open restores it too.
  const std::uint8_t fill = s.fill;
  s.fill = ' ';
  const WindowHandle window = kit_.openWindow(WINDOW_TOP, WINDOW_LEFT, WINDOW_BOTTOM, WINDOW_RIGHT,
                                              BorderStyle::Single, help_.windowAttr,
                                              help_.windowAttr);
  s.fill = fill;
  if (window == 0) return;
  suspended.window = window;
  kit_.setTitle(WINDOW_TITLE, TitlePosition::Centre, help_.windowAttr);
  if (help_.openHook) help_.openHook();
  if (suspended.mouseInUse) kit_.setMouseMode(MouseMode::Keys);
  kit_.hideCursor();
  // Set once: an attribute sequence in the text keeps its colour until help
  // closes.
  kit_.setTextAttr(help_.textAttr);

  try {
    showHelp();
  } catch (const std::bad_alloc&) {
    // Out of memory: help closes, its state is restored by the destructor,
    // and the program goes on.
  }
}

void HelpWindow::showHelp() {
  Kit::State& s = state_;
  int category = s.helpCategory;
  // With no current category the top of the help stack is used but not popped: with 5 and then 7
  // pushed, 7 is shown and both stay.
  if (category == 0 && !s.helpStack.empty()) category = s.helpStack.back();
  if (category == 0) {
    showMessage("No help category defined.\nPress a key to continue.", true);
    return;
  }
  std::unique_ptr<HelpFile> file;
  if (help_.locateFile) {
    // The first candidate path that opens wins; if none does, file stays null and the message
    // below names the registered file.
    for (const std::string& path : help_.locateFile(help_.fileName)) {
      file = HelpFile::open(path);
      if (file) break;
    }
  } else {
    file = HelpFile::open(help_.fileName);
  }
  if (!file) {
    showMessage("Help file not found:  " + help_.fileName + PRESS_A_KEY, false);
    return;
  }
  const std::optional<HelpIndexEntry> entry = file->findCategory(category);
  if (!entry) {
    showMessage("Help category not found:  " + std::to_string(category) + PRESS_A_KEY, false);
    return;
  }
  showCategory(*file, entry->textOffset);
}

// Pages are counted from 0 relative to textOffset, which changes only when a keyword is followed.
void HelpWindow::showCategory(HelpFile& file, std::int32_t textOffset) {
  int pageNumber = 0;
  file.seekPage(textOffset, 0);
  for (;;) {
    kit_.clearWindow();
    const HelpPage page = file.readPage([this](std::string_view line) { kit_.print(line); });
    const bool first = pageNumber == 0;
    showIndicator(first, page.last);

    KeyCode key = 0;
    if (!page.keywords.empty()) {
      HelpIndexEntry entry;
      const Selection selection = select(file, page.keywords, first, page.last, entry, key);
      if (selection != Selection::Ended) {
        // entry is filled in only for Followed. After NotFound the offset stays, so the same
        // category is shown again from its first page.
        if (selection == Selection::Followed) textOffset = entry.textOffset;
        pageNumber = 0;
        file.seekPage(textOffset, 0);
        continue;
      }
    }
    // A key handed over by select() is used on the first pass; the reset to 0 makes later passes
    // wait for a new one.
    for (;; key = 0) {
      if (key == 0) key = kit_.getKey();
      if (key == key::ESC) return;
      if (key == key::PGUP || key == key::PGDN) {
        const int wanted = pageNumber + (key == key::PGDN ? 1 : -1);
        // PgUp on page 0 gives -1 and is dropped before any seek; a failed seek keeps the page
        // number and waits for another key.
        if (wanted >= 0 && file.seekPage(textOffset, wanted)) {
          pageNumber = wanted;
          break;
        }
      }
      showIndicator(first, page.last);
    }
  }
}

// Needs at least one keyword, since the arrows divide by the count and the first keyword is
// selected at once. key is set only when the result is Ended, entry only when it is Followed.
HelpWindow::Selection HelpWindow::select(HelpFile& file, const std::vector<HelpKeyword>& keywords,
                                         bool first, bool last, HelpIndexEntry& entry,
                                         KeyCode& key) {
  // The page lists its keywords in reading order: by row, then column.
  const int count = static_cast<int>(keywords.size());
  // Keyword indexes sorted by column, then row, for Up and Down. Keywords 0, 1 and 2 at row and
  // column (0,0), (0,20) and (2,0) give the order 0, 2, 1, so Down from 0 selects 2.
  std::vector<int> columnOrder(keywords.size());
  std::iota(columnOrder.begin(), columnOrder.end(), 0);
  std::stable_sort(columnOrder.begin(), columnOrder.end(), [&](int a, int b) {
    const HelpKeyword& ka = keywords[toSize(a)];
    const HelpKeyword& kb = keywords[toSize(b)];
    return ka.col != kb.col ? ka.col < kb.col : ka.row < kb.row;
  });
  auto columnPlace = [&](int index) {
    return static_cast<int>(std::find(columnOrder.begin(), columnOrder.end(), index) -
                            columnOrder.begin());
  };

  // The window cursor is restored after the selection, which only moves it
  // over the keywords. (Copied by value: a hot key may open windows, which
  // reallocates the window list.)
  const Window& before = *state_.active();
  const WindowHandle window = before.handle;
  const int row = before.curRow, col = before.curCol;
  const bool wrapPending = before.wrapPending;
  auto leave = [&] {
    kit_.hideCursor();
    Window* w = state_.active();
    // A hot key's handler may have left another window active, whose cursor must not be
    // overwritten.
    if (w == nullptr || w->handle != window) return;
    w->curRow = row;
    w->curCol = col;
    w->wrapPending = wrapPending;
    state_.syncCursor();
  };
  // On a monochrome display the selected keyword's colour may look like the
  // text's, so the cursor shows which one it is.
  const bool cursorMarks = state_.port.monochrome();

  for (const HelpKeyword& keyword : keywords) drawKeyword(keyword, help_.keywordAttr);
  int selected = 0;
  for (;;) {
    const HelpKeyword& current = keywords[toSize(selected)];
    drawKeyword(current, help_.selectedAttr);
    if (kit_.gotoxy(current.row, current.col) && cursorMarks) kit_.showCursor();
    const KeyCode pressed = kit_.getKey();
    int next = selected;
    switch (pressed) {
      case key::RIGHT:
        next = (selected + 1) % count;
        break;
      case key::LEFT:
        // Adding count first keeps the dividend from going negative: from 0 of 3 keywords, (0 + 3
        // - 1) % 3 selects 2.
        next = (selected + count - 1) % count;
        break;
      case key::DOWN: {
        const int place = columnPlace(selected);
        next = place + 1 < count ? columnOrder[toSize(place + 1)] : 0;
        break;
      }
      case key::UP: {
        const int place = columnPlace(selected);
        next = place > 0 ? columnOrder[toSize(place - 1)] : count - 1;
        break;
      }
      case key::HOME:
        next = 0;
        break;
      case key::END:
        next = count - 1;
        break;
      case key::ENTER:
        // Puts the cursor back where the page text ended, so that a message is printed there and
        // not over the keyword.
        leave();
        if (const std::optional<HelpIndexEntry> found = file.findCategory(current.text)) {
          entry = *found;
          return Selection::Followed;
        }
        showMessage("Help category not found:  " + current.text + PRESS_A_KEY, false);
        return Selection::NotFound;
      case key::PGUP:
      case key::PGDN:
      case key::ESC:
        // With no page in that direction the key is ignored and the selection stays; Esc passes
        // through on any page.
        if ((pressed == key::PGUP && first) || (pressed == key::PGDN && last)) break;
        leave();
        key = pressed;
        return Selection::Ended;
      default:
        break;
    }
    if (next != selected) {
      // current still refers to the old keyword here, so it loses its highlight before selected
      // changes.
      drawKeyword(current, help_.keywordAttr);
      selected = next;
    }
  }
}

void HelpWindow::drawKeyword(const HelpKeyword& keyword, TextAttr attr) {
  // A keyword pushed off the inside by wrapping or scrolling is not drawn.
  kit_.printAt(keyword.row, keyword.col, attr, keyword.text);
}

void HelpWindow::showIndicator(bool first, bool last) {
  const char* text = first && last ? INDICATOR_ONLY
                     : first       ? INDICATOR_FIRST
                     : last        ? INDICATOR_LAST
                                   : INDICATOR_MIDDLE;
  kit_.printOnBorder(BorderEdge::Bottom, INDICATOR_COL, help_.windowAttr, text);
}

void HelpWindow::showMessage(const std::string& message, bool discardFirst) {
  kit_.print(message);
  // Drops keys typed ahead, so that they cannot dismiss the message before it is read.
  if (discardFirst) kit_.discardTypeahead();
  kit_.getKey();
}

}  // namespace vantorel::kit
