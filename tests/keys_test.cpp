#include "common/kit/keys.h"

#include <gtest/gtest.h>

#include "common/kit/screen.h"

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

TEST(ScreenTest, TextReadsBackRowsAndClipsAtTheEdges) {
  Screen screen;
  screen.clear('.', 0x1F);
  screen.at(3, 78) = Cell{'A', 0x07};
  screen.at(3, 79) = Cell{'B', 0x07};
  EXPECT_EQ(screen.text(3, 77, 10), ".AB");
  EXPECT_EQ(screen.text(3, -2, 3), ".");
  EXPECT_EQ(screen.text(25, 0, 3), "");
  EXPECT_EQ(screen.rowText(0), std::string(80, '.'));
  EXPECT_EQ(screen.at(0, 0).attr, 0x1F);
}

}  // namespace
}  // namespace vantorel::kit
