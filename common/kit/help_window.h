// The help window, run as the help key's hot-key handler inside the kit's key
// read that is waiting. Private to the kit: only common/kit/*.cpp include it.
//
// The window stands on screen rows 3-21, columns 8-71, single line, border
// and inside in the window attribute, titled "[ Help ]"; its inside is 17
// rows of 62 columns. It shows the current help category (or, when that is
// 0, the one on top of the help stack) from the registered help file:
// - no category: "No help category defined.\nPress a key to continue.", a
//   key (typed-ahead keys discarded first), and help closes;
// - no file (none of the registered locator's paths opens, or without a
//   locator the name itself): "Help file not found:  " and the file's name,
//   a key, closed;
// - not in the index: "Help category not found:  " and the number, a key,
//   closed;
// - otherwise the pages of the category, one at a time, in the text
//   attribute, with the page indicator on the bottom border: PgUp and PgDn
//   turn the pages, and a page's keywords form a selection (Left, Right,
//   Up, Down, Home, End move it; Enter follows the selected keyword to the
//   category of that name, or shows "Help category not found:  " and the
//   keyword and then the category's first page again). ESC closes.
// While it is open the help key does nothing, the text cursor is hidden
// (on a monochrome display it stands on the selected keyword), and a mouse
// reads as keys with its pointer hidden. Closing gives back the screen, the
// mouse, the help key and the current category as they were.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "common/formats/help_file.h"
#include "common/kit/kit_state.h"

namespace vantorel::kit {

class HelpWindow {
 public:
  explicit HelpWindow(Kit& kit);
  void run();

 private:
  enum class Selection { Followed, NotFound, Ended };

  // The program's state that help changes while open (cursor, mouse, help
  // key, category); the destructor restores it however help ends, including
  // by an exception from a hot key.
  struct Suspended;

  // From choosing the category to the key that closes help.
  void showHelp();
  void showCategory(HelpFile& file, std::int32_t textOffset);
  // The keyword selection of a page. Followed: entry holds the category the
  // Enter key led to. NotFound: the message has been shown and answered.
  // Ended: key is the key that ended it (PgUp, PgDn or ESC).
  Selection select(HelpFile& file, const std::vector<HelpKeyword>& keywords, bool first,
                   bool last, HelpIndexEntry& entry, KeyCode& key);
  void drawKeyword(const HelpKeyword& keyword, TextAttr attr);
  void showIndicator(bool first, bool last);
  // A message at the cursor and the key that answers it.
  void showMessage(const std::string& message, bool discardFirst);

  Kit& kit_;
  Kit::State& state_;
  const Kit::State::Help& help_;
};

}  // namespace vantorel::kit
