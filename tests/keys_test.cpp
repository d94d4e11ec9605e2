/*
 * Compares the key helpers' results with literal 16-bit codes. The high byte is the scan code and
 * the low byte the character, so 'a' and 'A' share 0x1E and differ only in 0x61 and 0x41.
 */
#include "common/screen/keys.h"

#include <gtest/gtest.h>

#include <string>

namespace vantorel::kit {
namespace {

TEST(KeysTest, AsciiKeysCarryTheirUsScanCodes) {
  struct Case {
    char ch;
    KeyCode code;
  };
  const Case cases[] = {
      {'a', 0x1E61}, {'A', 0x1E41}, {'y', 0x1579}, {'Y', 0x1559}, {'n', 0x316E},
      {'1', 0x0231}, {'!', 0x0221}, {'0', 0x0B30}, {' ', 0x3920}, {'\\', 0x2B5C},
      {'/', 0x352F}, {'?', 0x353F}, {'@', 0x0340}, {':', 0x273A}, {'.', 0x342E},
  };
  for (const Case& c : cases) EXPECT_EQ(asciiKey(c.ch), c.code) << "character " << c.ch;
  EXPECT_EQ(altLetter('x'), key::ALT_X);
}

TEST(KeysTest, FunctionKeysFollowTheBiosLayoutWithEveryModifier) {
  struct Case {
    int n;
    KeyCode plain, shift, ctrl, alt;
  };
  // The scan codes run on from F1 to F10 but jump at F11: plain F10 is 0x44 and F11 is 0x85. The
  // rows 9 to 12 stand on both sides of that jump.
  const Case cases[] = {
      {1, 0x3B00, 0x5400, 0x5E00, 0x6800},  {2, 0x3C00, 0x5500, 0x5F00, 0x6900},
      {9, 0x4300, 0x5C00, 0x6600, 0x7000},  {10, 0x4400, 0x5D00, 0x6700, 0x7100},
      {11, 0x8500, 0x8700, 0x8900, 0x8B00}, {12, 0x8600, 0x8800, 0x8A00, 0x8C00},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("F" + std::to_string(c.n));
    EXPECT_EQ(key::functionKey(c.n), c.plain);
    EXPECT_EQ(key::shiftFunctionKey(c.n), c.shift);
    EXPECT_EQ(key::ctrlFunctionKey(c.n), c.ctrl);
    EXPECT_EQ(key::altFunctionKey(c.n), c.alt);
  }
  EXPECT_EQ(key::functionKey(1), key::F1);
  EXPECT_EQ(key::functionKey(10), key::F10);
}

}  // namespace
}  // namespace vantorel::kit
