/*
 * Checks that text read from a screen stops at its edges instead of reading beyond them.
 */
#include "common/screen/screen.h"

#include <gtest/gtest.h>

namespace vantorel::kit {
namespace {

TEST(ScreenTest, TextReadsBackRowsAndClipsAtTheEdges) {
  Screen screen;
  screen.clear('.', 0x1F);
  screen.at(3, 78) = Cell{'A', 0x07};
  screen.at(3, 79) = Cell{'B', 0x07};
  EXPECT_EQ(screen.text(3, 77, 10), ".AB");
  // Columns -2 and -1 do not exist, so only column 0 is left.
  EXPECT_EQ(screen.text(3, -2, 3), ".");
  EXPECT_EQ(screen.text(25, 0, 3), "");
  EXPECT_EQ(screen.rowText(0), std::string(80, '.'));
  EXPECT_EQ(screen.at(0, 0).attr, 0x1F);
}

}  // namespace
}  // namespace vantorel::kit
