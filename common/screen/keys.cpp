/*
 * Builds BIOS key words by finding a character's scan code in a table of US keyboard rows.
 */
#include "common/screen/keys.h"

#include <cstring>

namespace vantorel::kit {

namespace {

// Scan codes of the US keyboard's main block, by the key's unshifted and
// shifted characters.
struct ScanRow {
  const char* plain;
  const char* shifted;
  std::uint8_t firstScan;
};
// Scan codes rise by one along a row, so 'x', at offset 2, gets 0x2B + 2 = 0x2D.
constexpr ScanRow kScanRows[] = {
    {"1234567890-=", "!@#$%^&*()_+", 0x02},
    {"qwertyuiop[]", "QWERTYUIOP{}", 0x10},
    {"asdfghjkl;'`", "ASDFGHJKL:\"~", 0x1E},
    {"\\zxcvbnm,./", "|ZXCVBNM<>?", 0x2B},
};

std::uint8_t scanOf(char ch) {
  if (ch == ' ') return 0x39;
  for (const ScanRow& row : kScanRows) {
    // strchr also matches the terminating NUL, so without the test on ch '\0' would get a code
    // past the row's end.
    if (const char* p = std::strchr(row.plain, ch); p && ch != '\0')
      return static_cast<std::uint8_t>(row.firstScan + (p - row.plain));
    if (const char* p = std::strchr(row.shifted, ch); p && ch != '\0')
      return static_cast<std::uint8_t>(row.firstScan + (p - row.shifted));
  }
  return 0;
}

}  // namespace

KeyCode altLetter(char letter) {
  return static_cast<KeyCode>(scanOf(letter) << 8);
}

KeyCode asciiKey(char ch) {
  return static_cast<KeyCode>((scanOf(ch) << 8) | static_cast<unsigned char>(ch));
}

}  // namespace vantorel::kit
