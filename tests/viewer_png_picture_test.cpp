/*
 * Draws rows of character cells into PNG files and checks the pixels that come back. Most tests go
 * through render, which feeds a PngPicture row by row, finishes it, closes the file and decodes it
 * with libpng into an Image; cellIs or at then compares colours. These tests need the installed
 * VGA font and are skipped when there is none. The last two use a default-made font instead,
 * because they look only at the error codes for failed writes, bad sizes and surplus rows.
 */
#include "viewer/png_picture.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <png.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/files/file.h"
#include "common/text/dos_colours.h"
#include "support/temp_dir.h"
#include "viewer/vga_font.h"

namespace vantorel::viewer {
namespace {

using Row = std::vector<kit::Cell>;

// A decoded picture with three bytes a pixel, row after row without padding. It stays 0 by 0 when
// the file could not be opened as a PNG.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;
  // Packs the pixel as 0xRRGGBB, the form the expected colours are written in. In a picture 16
  // pixels wide, pixel (1, 2) starts at byte (2 * 16 + 1) * 3 = 99. The coordinates are not
  // checked, so callers assert the size first or stay within the cells they drew.
  std::uint32_t at(int x, int y) const {
    const auto i = static_cast<std::size_t>((y * width + x) * 3);
    return std::uint32_t{rgb[i]} << 16 | std::uint32_t{rgb[i + 1]} << 8 | rgb[i + 2];
  }
};

Image readPng(const std::string& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  Image result;
  if (!png_image_begin_read_from_file(&image, path.c_str())) {
    ADD_FAILURE() << "not a PNG: " << image.message;
    return result;
  }
  // Set between the two libpng calls: it makes libpng convert whatever the file holds to 8-bit
  // RGB, and PNG_IMAGE_SIZE below depends on it.
  image.format = PNG_FORMAT_RGB;
  result.width = static_cast<int>(image.width);
  result.height = static_cast<int>(image.height);
  result.rgb.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, result.rgb.data(), 0, nullptr)) {
    ADD_FAILURE() << "cannot decode: " << image.message;
  }
  return result;
}

// The installed VGA font; none, and a failure, when it is there but not read.
std::optional<VgaFont> defaultFont() {
  VgaFontLoad load = loadVgaFont(vgaFontPath());
  // Only a missing file is a reason to skip; a font that is there but damaged or unreadable has to
  // fail the test, or the drawing tests would quietly stop running.
  if (!load.font && !(load.result == VgaFontResult::CannotRead && load.error == ENOENT)) {
    ADD_FAILURE() << vgaFontPath() << ": result " << static_cast<int>(load.result) << ", errno "
                  << load.error;
  }
  return std::move(load.font);
}

std::string noFont() {
  return "no font at " + vgaFontPath() + " (package console-data); " + VGA_FONT_VARIABLE +
         " names another";
}

// Draws the rows into a PNG file and reads it back.
Image render(const VgaFont& font, int columns, int rows, PngOptions options,
             const std::vector<Row>& cells) {
  testing::TempDir dir;
  const std::string path = dir.file("picture.png");
  UniqueFd fd(open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644));
  EXPECT_TRUE(fd);
  // The picture gets only the descriptor number, so fd has to stay open until finish has written
  // the end of the PNG. The close comes before readPng opens the same path, and its result is
  // checked too.
  PngPicture picture(fd.get(), font, columns, rows, options);
  for (const Row& row : cells) EXPECT_EQ(picture.addRow(row), 0);
  EXPECT_EQ(picture.finish(), 0);
  EXPECT_EQ(fd.close(), 0);
  return readPng(path);
}

// Whether every pixel of the cell at (column, row) has the colour.
bool cellIs(const Image& image, int cellWidth, int column, int row, std::uint32_t rgb) {
  // A cell is 16 pixel rows high at either cell width.
  for (int y = row * 16; y < row * 16 + 16; ++y) {
    for (int x = column * cellWidth; x < column * cellWidth + cellWidth; ++x) {
      if (image.at(x, y) != rgb) return false;
    }
  }
  return true;
}

std::uint32_t dos(int colour) { return vgaRgbOfDos(colour); }

// Every attribute as a full block and a blank, sixteen attributes a row.
std::vector<Row> everyAttribute() {
  std::vector<Row> rows;
  for (int high = 0; high < 16; ++high) {
    Row row;
    for (int low = 0; low < 16; ++low) {
      // The high four bits hold the background and the low four the foreground, so the attribute's
      // row in the picture is its high half and its pair of columns is its low half.
      const auto attr = static_cast<std::uint8_t>(high << 4 | low);
      row.push_back({0xDB, attr});
      row.push_back({' ', attr});
    }
    rows.push_back(row);
  }
  return rows;
}

TEST(PngPictureTest, EveryAttributeShowsItsForegroundAndBackground) {
  const std::optional<VgaFont> font = defaultFont();
  if (!font) GTEST_SKIP() << noFont();
  const PngOptions cases[] = {{8, false}, {9, false}, {8, true}, {9, true}};
  for (const PngOptions& options : cases) {
    SCOPED_TRACE(::testing::Message() << options.cellWidth << " pixels, ice " << options.ice);
    const Image image = render(*font, 32, 16, options, everyAttribute());
    ASSERT_EQ(image.width, 32 * options.cellWidth);
    ASSERT_EQ(image.height, 16 * 16);
    for (int attr = 0; attr < 256; ++attr) {
      const int row = attr >> 4;
      const int column = (attr & 15) * 2;
      // Without iCE colours the top bit means blinking and is no part of the background. Attribute
      // 0xC4 stands in row 12 at column 8; its blank has colour 12 with iCE and 12 & 7 = 4
      // without.
      const int background = options.ice ? attr >> 4 : (attr >> 4) & 7;
      EXPECT_TRUE(cellIs(image, options.cellWidth, column, row, dos(attr & 15))) << attr;
      EXPECT_TRUE(cellIs(image, options.cellWidth, column + 1, row, dos(background))) << attr;
    }
  }
}

TEST(PngPictureTest, BlinkOrIceDecidesTheBackgroundOf0x9F) {
  const std::optional<VgaFont> font = defaultFont();
  if (!font) GTEST_SKIP() << noFont();
  const std::vector<Row> rows = {{{' ', 0x9F}, {0xDB, 0x9F}}};
  const Image blink = render(*font, 2, 1, {8, false}, rows);
  const Image ice = render(*font, 2, 1, {8, true}, rows);
  EXPECT_TRUE(cellIs(blink, 8, 0, 0, 0x0000AA));  // blue
  EXPECT_TRUE(cellIs(ice, 8, 0, 0, 0x5555FF));    // bright blue
  EXPECT_TRUE(cellIs(blink, 8, 1, 0, 0xFFFFFF));  // white, in its shown phase
  EXPECT_TRUE(cellIs(ice, 8, 1, 0, 0xFFFFFF));
}

TEST(PngPictureTest, GlyphsAreDrawnFromTheFontAndOnlyLineDrawingFillsTheNinthColumn) {
  const std::optional<VgaFont> font = defaultFont();
  if (!font) GTEST_SKIP() << noFont();
  // 0xC4 and 0xDF lie in the range 0xC0 to 0xDF, whose eighth pixel is repeated in the ninth
  // column; 'A', 0xB0 and 0xB3 lie outside it.
  const std::uint8_t glyphs[] = {'A', 0xB0, 0xC4, 0xB3, 0xDF};
  for (int cellWidth : {8, 9}) {
    SCOPED_TRACE(cellWidth);
    Row row;
    for (std::uint8_t ch : glyphs) row.push_back({ch, 0x1E});  // yellow on blue
    const Image image = render(*font, static_cast<int>(row.size()), 1, {cellWidth, false}, {row});
    for (std::size_t i = 0; i < row.size(); ++i) {
      const std::uint8_t ch = glyphs[i];
      const std::uint8_t* glyph = font->glyph(ch);
      const int left = static_cast<int>(i) * cellWidth;
      for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 8; ++x) {
          // The leftmost pixel is the highest bit of the glyph's row byte.
          const bool on = glyph[y] & (0x80 >> x);
          EXPECT_EQ(image.at(left + x, y), on ? 0xFFFF55u : 0x0000AAu)
              << int{ch} << " " << x << "," << y;
        }
        if (cellWidth == 9) {
          // Bit 0 is the eighth pixel, so the ninth is lit only in rows where the glyph touches
          // the right edge of its eight columns.
          const bool repeat = ch >= 0xC0 && ch <= 0xDF && (glyph[y] & 1);
          EXPECT_EQ(image.at(left + 8, y), repeat ? 0xFFFF55u : 0x0000AAu)
              << int{ch} << " row " << y;
        }
      }
    }
  }
  // The horizontal line runs on through the ninth column; 'A' never reaches it.
  const Image lines = render(*font, 2, 1, {9, false}, {{{0xC4, 0x07}, {'A', 0x07}}});
  // With 9-pixel cells, x = 8 is the ninth column of the first cell and x = 9 + 8 = 17 that of the
  // second. The line glyph is one pixel row thick, hence the count of 1.
  int litNinth = 0;
  for (int y = 0; y < 16; ++y) {
    litNinth += lines.at(8, y) == 0xAAAAAA;
    EXPECT_EQ(lines.at(17, y), 0u) << y;
  }
  EXPECT_EQ(litNinth, 1);
}

TEST(PngPictureTest, ShortRowsAndMissingRowsAreBlankAndLongRowsClipped) {
  const std::optional<VgaFont> font = defaultFont();
  if (!font) GTEST_SKIP() << noFont();
  for (int cellWidth : {8, 9}) {
    SCOPED_TRACE(cellWidth);
    // Five columns and four rows are asked for: the first row has two cells, the second one cell
    // too many, the third none, and the fourth is not added at all.
    const std::vector<Row> rows = {
        {{0xDB, 0x4E}, {0xDB, 0x4E}},
        {{0xDB, 0x0C}, {0xDB, 0x0C}, {0xDB, 0x0C}, {0xDB, 0x0C}, {0xDB, 0x0C}, {0xDB, 0x0C}},
        {},
    };
    const Image image = render(*font, 5, 4, {cellWidth, true}, rows);
    ASSERT_EQ(image.width, 5 * cellWidth);
    ASSERT_EQ(image.height, 4 * 16);
    for (int column = 0; column < 5; ++column) {
      EXPECT_EQ(cellIs(image, cellWidth, column, 0, dos(14)), column < 2) << column;
      EXPECT_TRUE(cellIs(image, cellWidth, column, 1, dos(12))) << column;
      EXPECT_TRUE(cellIs(image, cellWidth, column, 2, 0)) << column;
      EXPECT_TRUE(cellIs(image, cellWidth, column, 3, 0)) << column;  // never added
    }
  }
}

TEST(PngPictureTest, AFailedWriteIsReported) {
  const VgaFont blank;
  const int fd = open("/dev/full", O_WRONLY);
  ASSERT_GE(fd, 0);
  {
    PngPicture picture(fd, blank, 80, 2, {});
    // The compressor may hold the first row back, so addRow can report success although nothing
    // reaches the full device. The error has to appear in finish at the latest, and a second
    // finish repeats it.
    const int first = picture.addRow(Row(80, kit::Cell{'A', 0x1F}));
    const int last = picture.finish();
    EXPECT_TRUE(first == 0 || first == ENOSPC) << first;
    EXPECT_EQ(last, ENOSPC);
    EXPECT_EQ(picture.finish(), ENOSPC);
  }
  close(fd);

  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  close(ends[0]);
  // Writing to a pipe without a reader raises SIGPIPE, which would kill the test program before
  // EPIPE could be seen. The old action is put back afterwards for the tests that follow.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction saved {};
  sigaction(SIGPIPE, &ignore, &saved);
  {
    PngPicture picture(ends[1], blank, 80, 25, {9, true});
    // No row was added, yet finish still has a picture to write and so meets the closed pipe. The
    // error then sticks: a later addRow returns it as well.
    EXPECT_EQ(picture.finish(), EPIPE);
    EXPECT_EQ(picture.addRow({}), EPIPE);
  }
  sigaction(SIGPIPE, &saved, nullptr);
  close(ends[1]);
}

TEST(PngPictureTest, SizesOutOfRangeAndRowsTooManyAreRefused) {
  const VgaFont blank;
  testing::TempDir dir;
  UniqueFd fd(open(dir.file("refused.png").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644));
  ASSERT_TRUE(fd);
  struct Case {
    int columns, rows, cellWidth;
  };
  // Each case breaks one limit: no columns, no rows, a cell width other than 8 or 9, and one row
  // more than PNG_MAX_ROWS.
  const Case cases[] = {{0, 1, 8}, {80, 0, 8}, {80, 1, 7}, {80, 1, 16}, {80, PNG_MAX_ROWS + 1, 9}};
  for (const Case& c : cases) {
    PngPicture picture(fd.get(), blank, c.columns, c.rows, {c.cellWidth, false});
    EXPECT_EQ(picture.addRow({}), EINVAL) << c.columns << " " << c.rows << " " << c.cellWidth;
    EXPECT_EQ(picture.finish(), EINVAL);
  }
  EXPECT_EQ(lseek(fd.get(), 0, SEEK_END), 0);  // nothing written

  // The picture has room for one row, so the second is refused even though both are empty.
  PngPicture picture(fd.get(), blank, 3, 1, {});
  EXPECT_EQ(picture.addRow({}), 0);
  EXPECT_EQ(picture.addRow({}), EINVAL);
}

}  // namespace
}  // namespace vantorel::viewer
