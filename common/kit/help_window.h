// The help window: what the help key opens, run as that key's hot-key
// handler inside whatever key read of the kit is waiting. Not part of the
// kit's interface: only common/kit/*.cpp include it.
//
// The window stands on screen rows 3-21, columns 8-71, single line, border
// and inside in the window attribute, titled "[ Help ]"; its inside is 17
// rows of 62 columns. It shows the current help category (or, when that is
// 0, the one on top of the help stack) from the registered help file:
// - no category: "No help category defined.\nPress a key to continue.", a
//   key (typed-ahead keys discarded first), and help closes;
// - no file: "Help file not found:  " and the file's name, a key, closed;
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

  // Everything help takes away from the program while it is open, given back
  // by the destructor however help ends (a quit inside it included).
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
