/*
 * Walks the sixteen DOS colour numbers and checks the conversions to ANSI numbers and to VGA
 * values against two tables written out here.
 */
#include "common/text/dos_colours.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace vantorel {
namespace {

// By DOS colour number: black, blue, green, cyan, red, magenta, brown, light
// grey, dark grey, then the bright seven.
constexpr std::array<std::uint32_t, 16> VGA_BY_DOS = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
// Red and blue trade places, as do cyan and brown, and brightness adds 8: DOS 1 is ANSI 4, DOS 9
// is ANSI 12.
constexpr std::array<int, 16> ANSI_BY_DOS = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};

TEST(DosColours, EachNumberingGivesTheVgaColourItNames) {
  for (int dos = 0; dos < 16; ++dos) {
    const int ansi = ANSI_BY_DOS[static_cast<std::size_t>(dos)];
    EXPECT_EQ(ansiOfDosColour(dos) + (dos & 8), ansi) << dos;
    EXPECT_EQ(ansiOfDosColour(ansiOfDosColour(dos)), dos & 7) << dos;
    EXPECT_EQ(vgaRgbOfDos(dos), VGA_BY_DOS[static_cast<std::size_t>(dos)]) << dos;
    EXPECT_EQ(vgaRgbOfAnsi(ansi), VGA_BY_DOS[static_cast<std::size_t>(dos)]) << dos;
    const Rgb1000 rgb = vgaRgb1000OfAnsi(ansi);
    // Thousandths must be rounded up for this division to give the byte back: 170 needs 667, as
    // 666 * 255 / 1000 is 169.
    EXPECT_EQ(static_cast<std::uint32_t>(rgb.r * 255 / 1000) << 16 |
                  static_cast<std::uint32_t>(rgb.g * 255 / 1000) << 8 |
                  static_cast<std::uint32_t>(rgb.b * 255 / 1000),
              VGA_BY_DOS[static_cast<std::size_t>(dos)])
        << dos;
  }
}

}  // namespace
}  // namespace vantorel
