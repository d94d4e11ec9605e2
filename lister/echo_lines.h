// A ring buffer of the read loop's echo lines for the progress window.
//
// A large log echoes far more lines than the window shows between two screen
// updates, so only the last 2R - 1 lines are kept for a window of R rows:
// after that many lines, each ending in one line feed, nothing printed before
// them is still visible (at most R - 1 line feeds move the cursor to the
// bottom row, then each of the last R rows is scrolled in fresh). Drawing the
// kept lines therefore gives exactly the cells that printing every line
// would. A line whose values contain ESC (it can change the attribute of all
// later text) or BEL (a beep), or that are longer than MAX_VALUE_BYTES, is
// printed immediately, after flushing the lines kept before it.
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
  // A printf format with at most two "%s", split at them: the text before,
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

  // Prints into the kit's active window, sized as it is now. Each format
  // must end in a line feed and contain no other.
  void start(kit::Kit& kit);
  // One line: the format with each "%s" replaced by its value, uncut, as
  // printf's %s prints it.
  void add(const Format& format, std::string_view first, std::string_view second = {});
  // Prints the kept lines, oldest first, at the window's cursor.
  void draw();
  bool empty() const { return count_ == 0; }

  // The longest value stored in the ring; a line with a longer one is
  // printed immediately.
  static constexpr std::size_t MAX_VALUE_BYTES = 32;

 private:
  struct Line {
    const Format* format = nullptr;
    std::uint8_t lengths[2] = {};
    char values[2][MAX_VALUE_BYTES] = {};
  };
  void appendText(const Format& format, std::string_view first, std::string_view second);

  kit::Kit* kit_ = nullptr;
  std::size_t keep_ = 0;    // lines kept at most: 2 x rows - 1
  std::vector<Line> ring_;  // oldest at first_
  std::size_t first_ = 0;
  std::size_t next_ = 0;    // where the next line goes
  std::size_t count_ = 0;
  std::string text_;
};

}  // namespace vantorel
