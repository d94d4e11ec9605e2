#include "lister/echo_lines.h"

#include <algorithm>
#include <cstring>

namespace vantorel {
namespace {

constexpr char BEL = '\a';
constexpr char ESC = '\x1b';

bool actsBeyondItsLine(std::string_view value) {
  return value.find(ESC) != std::string_view::npos || value.find(BEL) != std::string_view::npos;
}

}  // namespace

void EchoLines::start(kit::Kit& kit) {
  kit_ = &kit;
  ring_.assign(static_cast<std::size_t>(2 * std::max(kit.insideRows(), 1) - 1), Line{});
  first_ = count_ = 0;
}

void EchoLines::appendText(const Format& format, std::string_view first, std::string_view second) {
  text_.append(format[0]);
  text_.append(first);
  text_.append(format[1]);
  text_.append(second);
  text_.append(format[2]);
}

void EchoLines::add(const Format& format, std::string_view first, std::string_view second) {
  if (first.size() > VALUE_ROOM || second.size() > VALUE_ROOM || actsBeyondItsLine(first) ||
      actsBeyondItsLine(second)) {
    draw();
    appendText(format, first, second);
    kit_->print(text_);
    text_.clear();
    return;
  }
  // The oldest line gives way: the lines after it scroll it out of sight.
  const std::size_t at = (first_ + count_) % ring_.size();
  if (count_ == ring_.size()) {
    first_ = (first_ + 1) % ring_.size();
  } else {
    ++count_;
  }
  Line& line = ring_[at];
  line.format = &format;
  line.lengths[0] = static_cast<std::uint8_t>(first.size());
  line.lengths[1] = static_cast<std::uint8_t>(second.size());
  std::memcpy(line.values[0], first.data(), first.size());
  std::memcpy(line.values[1], second.data(), second.size());
}

void EchoLines::draw() {
  if (count_ == 0) return;
  for (std::size_t i = 0; i < count_; ++i) {
    const Line& line = ring_[(first_ + i) % ring_.size()];
    appendText(*line.format, std::string_view(line.values[0], line.lengths[0]),
               std::string_view(line.values[1], line.lengths[1]));
  }
  first_ = count_ = 0;
  kit_->print(text_);
  text_.clear();
}

}  // namespace vantorel
