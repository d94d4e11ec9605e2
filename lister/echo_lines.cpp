#include "lister/echo_lines.h"

#include <algorithm>
#include <cstring>


namespace vantorel {
namespace {

constexpr char BEL = '\a';
constexpr char ESC = '\x1b';

// Copies a value of at most MAX_VALUE_BYTES bytes to slot; true when it
// contains neither ESC nor BEL.
bool copyPlain(std::string_view value, char* slot) {
  if (value.empty()) return true;
  std::memcpy(slot, value.data(), value.size());
  return std::memchr(value.data(), ESC, value.size()) == nullptr &&
         std::memchr(value.data(), BEL, value.size()) == nullptr;
}

}  // namespace

void EchoLines::start(kit::Kit& kit) {
  kit_ = &kit;
  keep_ = static_cast<std::size_t>(2 * std::max(kit.insideRows(), 1) - 1);
  // One entry more than keep_: a line is copied in before it is known
  // whether it can be kept or must be printed at once.
  ring_.assign(keep_ + 1, Line{});
  first_ = next_ = count_ = 0;
}

void EchoLines::appendText(const Format& format, std::string_view first, std::string_view second) {
  text_.append(format[0]);
  text_.append(first);
  text_.append(format[1]);
  text_.append(second);
  text_.append(format[2]);
}

void EchoLines::add(const Format& format, std::string_view first, std::string_view second) {
  Line& line = ring_[next_];
  bool plain = first.size() <= MAX_VALUE_BYTES && second.size() <= MAX_VALUE_BYTES;
  if (plain) {
    // Both values are copied and checked without a branch between them.
    const bool firstPlain = copyPlain(first, line.values[0]);
    const bool secondPlain = copyPlain(second, line.values[1]);
    plain = firstPlain && secondPlain;
  }
  if (!plain) {
    draw();
    appendText(format, first, second);
    kit_->print(text_);
    text_.clear();
    return;
  }
  line.format = &format;
  // Both sizes are at most MAX_VALUE_BYTES, checked above.
  line.lengths[0] = static_cast<std::uint8_t>(first.size());
  line.lengths[1] = static_cast<std::uint8_t>(second.size());
  if (++next_ == ring_.size()) next_ = 0;
  if (count_ < keep_) {
    ++count_;
  } else if (++first_ == ring_.size()) {
    // Drop the oldest line: the later ones have scrolled it out of the window.
    first_ = 0;
  }
}

void EchoLines::draw() {
  if (count_ == 0) return;
  for (std::size_t i = 0, at = first_; i < count_; ++i, at = at + 1 == ring_.size() ? 0 : at + 1) {
    const Line& line = ring_[at];
    appendText(*line.format, std::string_view(line.values[0], line.lengths[0]),
               std::string_view(line.values[1], line.lengths[1]));
  }
  first_ = next_ = count_ = 0;
  kit_->print(text_);
  text_.clear();
}

}  // namespace vantorel
