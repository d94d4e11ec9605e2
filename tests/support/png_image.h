// A PNG file read into a grid of RGB pixels, and the colours of one text
// cell's block of pixels in it.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace vantorel::testing {

struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;  // rows top down, three bytes a pixel

  // The pixel as 0xRRGGBB.
  std::uint32_t at(int x, int y) const;
};

// Reads a PNG file of any format, converted to 8-bit RGB. Returns false (and
// leaves image empty) when the file is missing or not a PNG.
bool loadPng(const std::string& path, RgbImage& image);

// The distinct colours of the pixels from (x, y), width by height, clipped to
// the image.
std::set<std::uint32_t> blockColours(const RgbImage& image, int x, int y, int width, int height);

// The distinct colours of one text cell of cellWidth by cellHeight pixels.
std::set<std::uint32_t> cellColours(const RgbImage& image, int cellWidth, int cellHeight, int row, int col);

}  // namespace vantorel::testing
