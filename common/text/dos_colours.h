// The sixteen PC text colours: their ANSI numbers and their VGA palette.
//
// DOS numbers colours 0-7 blue = 1, red = 4 (bit 0 blue, bit 2 red); ANSI
// and curses the other way round (bit 0 red, bit 2 blue). Colours 8-15 are
// the bright forms of 0-7 in both. Each function says which numbering its
// argument is in.
//
// Errors: none; every argument is taken modulo 16 (or 8).
#pragma once

#include <cstdint>

namespace vantorel {

// The ANSI number of DOS colour 0-7 (the mapping is its own inverse, so it
// gives the DOS number of an ANSI one too).
constexpr int ansiOfDosColour(int dosColour) {
  constexpr int ANSI[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return ANSI[dosColour & 7];
}

// A VGA palette colour as 0-1000 intensities, the scale curses uses.
struct Rgb1000 {
  short r, g, b;
};

// The VGA text palette by ANSI colour number 0-15.
Rgb1000 vgaRgb1000OfAnsi(int ansiColour);

// The same as 0xRRGGBB, by ANSI colour number 0-15 and by DOS colour number
// 0-15.
std::uint32_t vgaRgbOfAnsi(int ansiColour);
std::uint32_t vgaRgbOfDos(int dosColour);

}  // namespace vantorel
