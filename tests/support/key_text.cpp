#include "support/key_text.h"

#include <cstdio>

namespace vantorel::test {

std::string describe(const std::vector<kit::KeyCode>& keys) {
  std::string out;
  char word[8];
  for (kit::KeyCode key : keys) {
    std::snprintf(word, sizeof word, "%04X ", key);
    out += word;
  }
  return out;
}

}  // namespace vantorel::test
