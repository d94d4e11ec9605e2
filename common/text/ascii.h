// ASCII letter case, as DOS and the BBS see it: only A-Z and a-z have a
// case. Bytes from 0x80 up are left alone whatever the locale, so a file
// name or a help keyword compares the same on every machine.
#pragma once

#include <string_view>

namespace vantorel::ascii {

constexpr char toUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
constexpr char toLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether a and b are the same text but for the case of their letters.
constexpr bool equalIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (toUpper(a[i]) != toUpper(b[i])) return false;
  }
  return true;
}

}  // namespace vantorel::ascii
