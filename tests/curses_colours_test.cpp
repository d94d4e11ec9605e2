#include "common/kit/terminal/curses_colours.h"

#include <gtest/gtest.h>

namespace vantorel::kit {
namespace {

TEST(CursesColours, AttributesLookTheSameAtEveryColourDepth) {
  struct Case {
    TextAttr attr;
    ColourDepth depth;
    CellLook look;
    const char* sgr;
  };
  const Case cases[] = {
      // DOS blue (1) is ANSI 4, DOS red (4) is ANSI 1; cyan and brown swap too.
      {0x14, ColourDepth::Sixteen, {1, 4, false, false, false}, "\033[0;31;44m"},
      {0x36, ColourDepth::Sixteen, {3, 6, false, false, false}, "\033[0;33;46m"},
      {0x07, ColourDepth::Sixteen, {7, 0, false, false, false}, "\033[0;37;40m"},
      {0x08, ColourDepth::Sixteen, {8, 0, false, false, false}, "\033[0;90;40m"},
      {0x1E, ColourDepth::Sixteen, {11, 4, false, false, false}, "\033[0;93;44m"},
      {0xCF, ColourDepth::Sixteen, {15, 1, false, true, false}, "\033[0;5;97;41m"},
      // Eight colours: intensity as bold.
      {0x1E, ColourDepth::Eight, {3, 4, true, false, false}, "\033[0;1;33;44m"},
      {0x08, ColourDepth::Eight, {0, 0, true, false, false}, "\033[0;1;30;40m"},
      {0x5B, ColourDepth::Eight, {6, 5, true, false, false}, "\033[0;1;36;45m"},
      // Monochrome (already mapped): light background reversed, intensity bold.
      {0x70, ColourDepth::None, {7, 0, false, false, true}, "\033[0;7m"},
      {0x0F, ColourDepth::None, {7, 0, true, false, false}, "\033[0;1m"},
      {0x87, ColourDepth::None, {7, 0, false, true, false}, "\033[0;5m"},
  };
  for (const Case& c : cases) {
    const CellLook look = lookOf(c.attr, c.depth);
    EXPECT_EQ(look, c.look) << "attribute " << std::hex << int{c.attr} << " depth "
                            << static_cast<int>(c.depth);
    EXPECT_EQ(sgrOf(look, c.depth), c.sgr) << "attribute " << std::hex << int{c.attr};
  }
}

TEST(CursesColours, TheVgaPaletteReachesItsExactLevelsWhenScaledTo255) {
  struct Case {
    int colour;  // curses numbering
    int r, g, b;
  };
  const Case cases[] = {
      {0, 0x00, 0x00, 0x00},  {1, 0xAA, 0x00, 0x00},  {3, 0xAA, 0x55, 0x00},
      {4, 0x00, 0x00, 0xAA},  {7, 0xAA, 0xAA, 0xAA},  {8, 0x55, 0x55, 0x55},
      {11, 0xFF, 0xFF, 0x55}, {12, 0x55, 0x55, 0xFF}, {15, 0xFF, 0xFF, 0xFF},
  };
  for (const Case& c : cases) {
    const Rgb1000 rgb = vgaColour(c.colour);
    EXPECT_EQ(rgb.r * 255 / 1000, c.r) << "colour " << c.colour;
    EXPECT_EQ(rgb.g * 255 / 1000, c.g) << "colour " << c.colour;
    EXPECT_EQ(rgb.b * 255 / 1000, c.b) << "colour " << c.colour;
  }
}

}  // namespace
}  // namespace vantorel::kit
