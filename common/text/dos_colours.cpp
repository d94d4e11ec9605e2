#include "common/text/dos_colours.h"

namespace vantorel {

Rgb1000 vgaRgb1000OfAnsi(int ansiColour) {
  // The VGA text colours use the levels 0x00, 0x55, 0xAA and 0xFF; brown is
  // dark yellow with its green halved. The 0-1000 values are chosen so that
  // scaling them to 0-255 by truncation gives those levels exactly.
  constexpr short LOW = 334, MID = 667, HIGH = 1000;
  const int c = ansiColour & 15;
  const bool bright = c >= 8;
  const short on = bright ? HIGH : MID;
  const short off = bright ? LOW : 0;
  const int base = c & 7;
  Rgb1000 rgb{(base & 1) ? on : off, (base & 2) ? on : off, (base & 4) ? on : off};
  if (c == 3) rgb.g = LOW;  // brown
  return rgb;
}

std::uint32_t vgaRgbOfAnsi(int ansiColour) {
  const Rgb1000 c = vgaRgb1000OfAnsi(ansiColour);
  // 0-1000 to 0-255; the values are never negative.
  const auto level = [](short v) { return static_cast<std::uint32_t>(v) * 255u / 1000u; };
  return level(c.r) << 16 | level(c.g) << 8 | level(c.b);
}

std::uint32_t vgaRgbOfDos(int dosColour) {
  const int c = dosColour & 15;
  return vgaRgbOfAnsi(ansiOfDosColour(c) + (c & 8));
}

}  // namespace vantorel
