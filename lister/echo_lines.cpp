#include "lister/echo_lines.h"

#include <algorithm>
#include <cstring>


namespace vantorel {
namespace {

constexpr char BEL = '\a';
constexpr char ESC = '\x1b';

// Copies a value of at most VALUE_ROOM bytes into its slot; true when it
// holds no ESC and no BEL.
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
  // One slot more than the lines kept: the next line is copied into it before
  // it is known to be kept.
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
  bool plain = first.size() <= VALUE_ROOM && second.size() <= VALUE_ROOM;
  if (plain) {
    // Both values are copied whatever the first one holds: the check is
    // cheaper done on both than branched on between them.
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
  line.lengths[0] = static_cast<std::uint8_t>(first.size());
  line.lengths[1] = static_cast<std::uint8_t>(second.size());
  if (++next_ == ring_.size()) next_ = 0;
  if (count_ < keep_) {
    ++count_;
  } else if (++first_ == ring_.size()) {
    // The oldest line gives way: the lines after it scroll it out of sight.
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
