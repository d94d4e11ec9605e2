// vantoview's HTML page in a real browser: headless Chromium takes a
// screenshot, and the pixels at chosen cells are the VGA palette's colours.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/tmux_pane.h"
#include "support/expected_pages.h"

namespace vantorel::e2e {
namespace {

// The VGA text palette by DOS colour number, written out.
constexpr std::uint32_t VGA[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                   0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                   0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
constexpr std::uint32_t PAGE_BACKGROUND = 0x1C1C1C;  // around the screens
constexpr int SCREEN_COLS = 80;
constexpr int SCREEN_ROWS = 25;  // a screen is at least this tall

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;
  std::uint32_t at(int x, int y) const {
    const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 3;
    return static_cast<std::uint32_t>(rgb[i]) << 16 | rgb[i + 1] << 8 | rgb[i + 2];
  }
};

bool readPng(const std::string& path, Picture& picture) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  image.format = PNG_FORMAT_RGB;
  picture.width = static_cast<int>(image.width);
  picture.height = static_cast<int>(image.height);
  picture.rgb.resize(PNG_IMAGE_SIZE(image));
  return png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr) != 0;
}

std::string hex(std::uint32_t rgb) {
  char text[8];
  std::snprintf(text, sizeof text, "#%06X", rgb);
  return text;
}

// Where a screen stands in the picture: everything that is not the page's
// own background, from one band of rows.
struct ScreenBox {
  int left = 0, top = 0, right = 0, bottom = 0;  // right and bottom exclusive
  int x(double col) const { return left + static_cast<int>((right - left) * col / SCREEN_COLS); }
  int y(double row) const { return top + static_cast<int>((bottom - top) * row / SCREEN_ROWS); }
};

std::vector<ScreenBox> screensIn(const Picture& picture) {
  std::vector<ScreenBox> boxes;
  const int middle = picture.width / 2;
  for (int y = 0; y < picture.height; ++y) {
    if (picture.at(middle, y) == PAGE_BACKGROUND) continue;
    ScreenBox box;
    box.top = y;
    while (y < picture.height && picture.at(middle, y) != PAGE_BACKGROUND) ++y;
    box.bottom = y;
    const int probe = box.top + 1;
    box.left = middle;
    while (box.left > 0 && picture.at(box.left - 1, probe) != PAGE_BACKGROUND) --box.left;
    box.right = middle;
    while (box.right < picture.width && picture.at(box.right, probe) != PAGE_BACKGROUND) ++box.right;
    boxes.push_back(box);
  }
  return boxes;
}

class HtmlInChromiumTest : public ::testing::Test {
 protected:
  void SetUp() override {
    chromium_ = shell("command -v chromium 2>/dev/null");
    while (!chromium_.empty() && chromium_.back() == '\n') chromium_.pop_back();
    if (chromium_.empty()) GTEST_SKIP() << "chromium is not installed (scripts/install-deps.sh installs it)";
    char pattern[] = "/tmp/vantorel-browser-XXXXXX";
    dir_ = ::mkdtemp(pattern);
  }
  void TearDown() override {
    std::error_code ignored;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
  }

  // The HTML page vantoview writes for a display file.
  std::string pageFor(const std::string& name, const std::string& bytes) {
    { std::ofstream(dir_ / name, std::ios::binary) << bytes; }
    const std::string page = (dir_ / (name + ".html")).string();
    int status = -1;
    shell(e2e::quoted(VANTOVIEW_PATH) + " --html " + e2e::quoted((dir_ / name).string()) + " >" + e2e::quoted(page), &status);
    EXPECT_EQ(status, 0);
    return page;
  }

  // A screenshot of the page by headless Chromium, in a profile of its own
  // that is thrown away, asking for reduced motion so that blinking stands
  // still.
  Picture screenshot(const std::string& page) {
    const std::filesystem::path profile = dir_ / "profile";
    const std::filesystem::path shot = dir_ / "shot.png";
    std::filesystem::remove_all(profile);
    std::filesystem::remove(shot);
    std::string command = "HOME=" + e2e::quoted(dir_.string()) + " XDG_CONFIG_HOME=" + e2e::quoted((dir_ / "config").string()) +
                          " XDG_CACHE_HOME=" + e2e::quoted((dir_ / "cache").string()) + " timeout 120 " + e2e::quoted(chromium_) +
                          " --headless --disable-gpu --disable-quic --no-first-run"
                          " --disable-background-networking --disable-component-update --disable-sync"
                          " --hide-scrollbars --force-device-scale-factor=1 --force-color-profile=srgb"
                          " --force-prefers-reduced-motion --window-size=1000,1100"
                          " --user-data-dir=" + e2e::quoted(profile.string()) +
                          " --screenshot=" + e2e::quoted(shot.string());
    // The sandbox cannot start for root; only then is it left out.
    if (::geteuid() == 0) command += " --no-sandbox";
    command += " " + e2e::quoted("file://" + page) + " >/dev/null 2>&1";
    int status = -1;
    shell(command, &status);
    EXPECT_EQ(status, 0) << "chromium failed: " << command;
    Picture picture;
    EXPECT_TRUE(readPng(shot.string(), picture)) << "no screenshot at " << shot;
    return picture;
  }

  std::string chromium_;
  std::filesystem::path dir_;
};

TEST_F(HtmlInChromiumTest, CellsShowTheVgaPaletteAndEachPageIsAScreen) {
  // Row 0: the eight backgrounds, ten blanks each. Row 2: the sixteen
  // foregrounds, five full blocks each. Row 4: blinking yellow blocks and a
  // blinking background of red (the blink bit leaves the background red).
  // Rows 0 and 2 are full, so the line end after each leaves an empty row.
  // After the clear, a second screen: yellow blocks on blue.
  std::string file;
  for (int bg = 0; bg < 8; ++bg) file += "@" + std::to_string(bg) + "7@" + std::string(10, ' ');
  file += "\r\n";
  for (int fg = 0; fg < 16; ++fg) file += std::string("@0") + "0123456789ABCDEF"[fg] + "@" + std::string(5, '\xDB');
  file += "\r\n@8E@" + std::string(10, '\xDB') + "@C7@" + std::string(10, ' ') + "@07@\r\n";
  file += "@CLS@@1E@" + std::string(10, '\xDB') + "@07@\r\n";

  const Picture picture = screenshot(pageFor("PALETTE.BBS", file));
  ASSERT_GT(picture.width, 0);
  const std::vector<ScreenBox> screens = screensIn(picture);
  ASSERT_EQ(screens.size(), 2u) << "one screen for each page";
  const ScreenBox& first = screens[0];
  EXPECT_GT(first.right - first.left, 80 * 5) << "80 columns";
  const auto cell = [&](const ScreenBox& box, int row, int col) {
    return hex(picture.at(box.x(col + 0.5), box.y(row + 0.5)));
  };
  for (int bg = 0; bg < 8; ++bg) EXPECT_EQ(cell(first, 0, bg * 10 + 5), hex(VGA[bg])) << "background " << bg;
  EXPECT_EQ(cell(first, 1, 5), hex(VGA[0])) << "the empty row after a full one";
  for (int fg = 0; fg < 16; ++fg) EXPECT_EQ(cell(first, 2, fg * 5 + 2), hex(VGA[fg])) << "foreground " << fg;
  EXPECT_EQ(cell(first, 4, 5), hex(VGA[14])) << "blinking yellow, held still";
  EXPECT_EQ(cell(first, 4, 15), hex(VGA[4])) << "blinking background: red";
  EXPECT_EQ(cell(first, 4, 40), hex(VGA[0]));
  EXPECT_EQ(cell(first, 24, 40), hex(VGA[0])) << "the screen is 25 rows";
  EXPECT_EQ(cell(screens[1], 0, 5), hex(VGA[14]));
  EXPECT_EQ(cell(screens[1], 0, 15), hex(VGA[0]));
}

TEST_F(HtmlInChromiumTest, TheOneDropPageShowsItsHeaderBoxOnLightGrey) {
  const Picture picture = screenshot(pageFor("HELLO9.BBS", testing::toDos(testing::JOHN_SMITH_PAGE)));
  const std::vector<ScreenBox> screens = screensIn(picture);
  ASSERT_EQ(screens.size(), 1u);
  const ScreenBox& box = screens[0];
  // The blank after the box's left edge, on the title row, and the blanks
  // before the box: light grey, black.
  EXPECT_EQ(hex(picture.at(box.x(4.5), box.y(2.5))), hex(VGA[7]));
  EXPECT_EQ(hex(picture.at(box.x(1.5), box.y(2.5))), hex(VGA[0]));
  // Between the rows of the box no black line shows: a background fills its
  // row's full height.
  EXPECT_EQ(hex(picture.at(box.x(4.5), box.y(2.0))), hex(VGA[7]));
  EXPECT_EQ(hex(picture.at(box.x(4.5), box.y(3.0))), hex(VGA[7]));
}

}  // namespace
}  // namespace vantorel::e2e
