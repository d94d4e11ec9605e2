/*
 * Loads a PNG through libpng's simplified API and gathers the distinct colours of pixel blocks,
 * with a text cell mapped to its block by multiplying row and column by the cell size.
 */
#include "support/png_image.h"

#include <png.h>

#include <algorithm>

namespace vantorel::testing {

std::uint32_t RgbImage::at(int x, int y) const {
  // In an image 10 pixels wide, pixel (2, 1) starts at byte (1 * 10 + 2) * 3 = 36. The caller must
  // keep x and y inside the image.
  const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 3;
  return static_cast<std::uint32_t>(rgb[i]) << 16 | static_cast<std::uint32_t>(rgb[i + 1]) << 8 | rgb[i + 2];
}

bool loadPng(const std::string& path, RgbImage& image) {
  image = RgbImage();
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path.c_str())) return false;
  png.format = PNG_FORMAT_RGB;
  // The size depends on the format, so that is set first.
  std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(png));
  if (!png_image_finish_read(&png, nullptr, rgb.data(), 0, nullptr)) {
    png_image_free(&png);
    return false;
  }
  image.width = static_cast<int>(png.width);
  image.height = static_cast<int>(png.height);
  image.rgb = std::move(rgb);
  return true;
}

std::set<std::uint32_t> blockColours(const RgbImage& image, int x, int y, int width, int height) {
  std::set<std::uint32_t> colours;
  // In an image 640 wide, a block 8 wide at x = 636 ends at 640, not 644; a block wholly outside
  // gives an empty set.
  const int right = std::min(image.width, x + width);
  const int bottom = std::min(image.height, y + height);
  for (int py = std::max(0, y); py < bottom; ++py) {
    for (int px = std::max(0, x); px < right; ++px) colours.insert(image.at(px, py));
  }
  return colours;
}

std::set<std::uint32_t> cellColours(const RgbImage& image, int cellWidth, int cellHeight, int row, int col) {
  return blockColours(image, col * cellWidth, row * cellHeight, cellWidth, cellHeight);
}

}  // namespace vantorel::testing
