/*
 * Turns key codes into text for messages, and text into key lists that can be joined into longer
 * scripts.
 */
#include "support/key_text.h"

#include <cstdio>

namespace vantorel::test {

std::string describe(const std::vector<kit::KeyCode>& keys) {
  std::string out;
  // Four digits, the blank and the NUL need six bytes.
  char word[8];
  for (kit::KeyCode key : keys) {
    std::snprintf(word, sizeof word, "%04X ", key);
    out += word;
  }
  return out;
}

std::vector<kit::KeyCode> typed(const char* text) {
  std::vector<kit::KeyCode> keys;
  for (const char* p = text; *p; ++p) keys.push_back(kit::asciiKey(*p));
  return keys;
}

// The first list is taken by value, so appending to it leaves the caller's list unchanged.
std::vector<kit::KeyCode> operator+(std::vector<kit::KeyCode> first,
                                    const std::vector<kit::KeyCode>& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

}  // namespace vantorel::test
