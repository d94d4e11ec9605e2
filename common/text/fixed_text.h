// Text in a fixed-size slot of N bytes, as the configuration record and the
// help file's index hold it: the characters, then a NUL when they leave room
// for one. A slot read from a file without its NUL ends at the slot's edge.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

namespace vantorel {

// The text of a slot: up to its first NUL, or the whole slot.
template <std::size_t N>
std::string_view slotText(const char (&slot)[N]) {
  return std::string_view(slot, strnlen(slot, N));
}

// Copies text into a slot, cut so that the slot always keeps a NUL after it.
// Bytes after that NUL are left alone.
template <std::size_t N>
void setSlot(char (&slot)[N], std::string_view text) {
  static_assert(N > 0);
  const std::size_t length = text.size() < N - 1 ? text.size() : N - 1;
  std::memcpy(slot, text.data(), length);
  slot[length] = '\0';
}

}  // namespace vantorel
