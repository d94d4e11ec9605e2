// The read loop's echo lines on their way into the progress window.
//
// A large log echoes far more lines than the window can show, and nearly all
// of them scroll out of it before the screen is next shown. Only the lines
// that can still be seen are kept: once a window of R rows has been given
// 2R - 1 more lines, each ending in its one line feed, nothing printed before
// them is left in it (at most R - 1 of those line feeds bring the cursor to
// the bottom row, and each of the last R rows is then a fresh row scrolled in
// from below). What is drawn is therefore exactly what printing every line
// would have drawn. A line whose values hold an ESC (which can change the text
// attribute of all that follows) or a BEL (a beep), or are longer than any
// name, is printed at once after the lines kept before it, so that nothing of
// its effect is lost.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/kit/kit.h"

namespace vantorel {

class EchoLines {
 public:
  // A printf format of two "%s" (or fewer), cut at them: the text before,
  // between and after the values.
  using Format = std::array<std::string_view, 3>;
  static constexpr Format formatOf(std::string_view printfFormat) {
    Format pieces{};
    std::size_t at = 0;
    for (std::size_t i = 0; i + 1 < pieces.size(); ++i) {
      const std::size_t mark = printfFormat.find("%s", at);
      if (mark == std::string_view::npos) break;
      pieces[i] = printfFormat.substr(at, mark - at);
      at = mark + 2;
    }
    pieces.back() = printfFormat.substr(at);
    return pieces;
  }

  // Lines go into the kit's active window, of the size it has now. The
  // format must end in its line's one line feed and hold no other.
  void start(kit::Kit& kit);
  // One line: the format with its values in the places of its "%s", whole,
  // as printf's %s takes a text.
  void add(const Format& format, std::string_view first, std::string_view second = {});
  // Prints the lines kept, in their order, at the window's cursor.
  void draw();
  bool empty() const { return count_ == 0; }

  // The longest value kept; a longer one is printed at once.
  static constexpr std::size_t VALUE_ROOM = 32;

 private:
  struct Line {
    const Format* format = nullptr;
    std::uint8_t lengths[2] = {};
    char values[2][VALUE_ROOM] = {};
  };
  void appendText(const Format& format, std::string_view first, std::string_view second);

  kit::Kit* kit_ = nullptr;
  std::size_t keep_ = 0;    // lines kept at most: 2 x rows - 1
  std::vector<Line> ring_;  // the lines kept, the oldest at first_
  std::size_t first_ = 0;
  std::size_t next_ = 0;    // where the next line goes
  std::size_t count_ = 0;
  std::string text_;
};

}  // namespace vantorel
