// vantoview's PNG pictures against ansilove's, on ANSI art made here: all 256
// attributes (16 foregrounds by 16 backgrounds) without and with iCE colours
// (by --ice and -i, and by the SAUCE flag, which ansilove takes with -S),
// cursor moves (C D A B H f s u), rows of exactly 80 cells followed by CR LF
// and a SAUCE record, drawn in 8- and 9-pixel cells.
//
// How the pictures are compared: they must be the same size, and each text
// cell's block of pixels must hold the same set of distinct colours in both.
// The two programs draw with different VGA fonts (ansilove its own, vantoview
// console-data's default8x16), so pixels inside a glyph may differ; the art
// uses only glyphs both fonts draw alike as far as a colour set can tell: the
// blank, the full block 0xDB (foreground only), the half blocks 0xDC and
// 0xDF and the shades 0xB0-0xB2 (foreground and background), and 'A'. The
// cells of the attribute table are also checked against the VGA palette, so
// the two cannot agree by being wrong alike.
//
// The art keeps to what ANSI.SYS and ansilove agree on (support/ansilove.h
// lists where they part): a CR only before a LF, SGR sequences that start
// with 0, no ESC[m, ESC[K or ESC[2J, cursor moves within the first 25 rows
// (where ANSI.SYS's screen and ansilove's unbounded canvas coincide) that
// stay inside the 80 columns, and a last row that holds a character, since
// the height rules differ only in line ends after it.
//
// vantoview --ansi of the same art is read back by ansilove with -S: it takes
// the record's title and iCE flag, and draws it as vantoview --png draws the
// original, cell for cell. The demo's welcome screen, the README's picture,
// is compared the same way in 9-pixel cells.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "common/text/dos_colours.h"
#include "support/ansilove.h"
#include "support/child_process.h"
#include "support/png_image.h"
#include "support/temp_dir.h"
#include "viewer/sauce.h"
#include "viewer/vga_font.h"

namespace vantorel::testing {
namespace {

const std::string ESC = "\x1b";
const std::string CRLF = "\r\n";
const char* const TITLE = "Cell Check";
constexpr int CELL_HEIGHT = 16;
constexpr int TABLE_TOP = 7;  // the attribute table's first row
// The glyphs both fonts draw alike: blank, full block, lower and upper half,
// a letter, the three shades.
const char GLYPHS[8] = {' ', '\xDB', '\xDC', '\xDF', 'A', '\xB0', '\xB1', '\xB2'};
constexpr int RUN = 5;  // cells of each foreground in a table row

// The SGR sequence for an ANSI foreground and background 0-15 (a bright
// background by the blink bit), from a reset.
std::string sgr(int fg, int bg) {
  std::string s = ESC + "[0";
  if (fg >= 8) s += ";1";
  if (bg >= 8) s += ";5";
  return s + ";3" + std::to_string(fg % 8) + ";4" + std::to_string(bg % 8) + "m";
}

// The glyph of cell k of foreground fg's run on the table row of bg.
char tableGlyph(int fg, int bg, int k) { return GLYPHS[(fg + bg + k) % 8]; }

// The art, 27 rows, with its SAUCE record.
std::string art(bool sauceIce) {
  std::string a;
  // Rows 0-6: cursor moves, each drawing in colours of its own.
  a += sgr(14, 4) + "\xDB\xDB" + ESC + "[3C" + "A" + ESC + "[2D" + "\xDC";  // (0,0-1), (0,5), (0,4)
  a += CRLF + CRLF + sgr(10, 1) + ESC + "[A" + "\xDF";                      // (1,0)
  a += ESC + "[2B" + "\xB0" + ESC + "[B" + "\xB1";                          // (3,1), (4,2)
  a += sgr(13, 2) + ESC + "[5;10H" + "\xB2" + ESC + "[2;70f" + "\xDB";      // (4,9), (1,69)
  a += ESC + "[s" + ESC + "[7;20H" + sgr(1, 2) + "A\xB0\xB1\xB2";           // (6,19-22)
  a += ESC + "[u" + sgr(11, 1) + "\xDC";                                    // (1,70)
  a += ESC + "[H" + sgr(5, 6) + "\xDF";                                     // (0,0)
  a += ESC + "[3;3H" + ESC + "[9D" + ESC + "[9A" + sgr(9, 3) + "\xDB";      // (0,0): both stop at 0
  a += ESC + "[6;1H" + sgr(2, 0) + ESC + "[79C" + "\xDB";                   // (5,79), the wrap
  // Rows 7-22: the 256 attributes, one background a row, 80 cells each
  // wrapping on their own.
  a += ESC + "[8;1H";
  for (int bg = 0; bg < 16; ++bg) {
    for (int fg = 0; fg < 16; ++fg) {
      a += sgr(fg, bg);
      for (int k = 0; k < RUN; ++k) a += tableGlyph(fg, bg, k);
    }
  }
  // A line end after the full row leaves row 23 empty; row 24 is 80 cells
  // and a line end, leaving row 25 empty; row 26 holds the last characters.
  a += CRLF + sgr(15, 1);
  for (int col = 0; col < 80; ++col) a += GLYPHS[col % 8];
  a += CRLF + ESC + "[0mA" + sgr(9, 0) + "\xDB";
  viewer::SauceFields fields;
  fields.title = TITLE;
  fields.author = "Vantorel";
  fields.date = "19950101";
  fields.dataSize = a.size();
  fields.lines = 27;
  fields.ice = sauceIce;
  return a + viewer::sauceRecord(fields);
}

std::string hex(const std::set<std::uint32_t>& colours) {
  std::string text = "{";
  for (const std::uint32_t colour : colours) {
    char one[10];
    std::snprintf(one, sizeof one, " %06X", colour);
    text += one;
  }
  return text + " }";
}

// Same size, and the same colours in every cell.
void expectSameCells(const RgbImage& theirs, const RgbImage& ours, int cellWidth) {
  ASSERT_EQ(ours.width, theirs.width);
  ASSERT_EQ(ours.height, theirs.height);
  int differing = 0;
  for (int row = 0; row < theirs.height / CELL_HEIGHT; ++row) {
    for (int col = 0; col < theirs.width / cellWidth; ++col) {
      const auto want = cellColours(theirs, cellWidth, CELL_HEIGHT, row, col);
      const auto got = cellColours(ours, cellWidth, CELL_HEIGHT, row, col);
      if (want == got) continue;
      if (++differing <= 10) {
        ADD_FAILURE() << "row " << row << " column " << col << ": ansilove " << hex(want)
                      << ", vantoview " << hex(got);
      }
    }
  }
  EXPECT_EQ(differing, 0) << "cells whose colours differ";
}

// The attribute table in the VGA palette: a blank shows the background, a
// full block the foreground.
void expectPaletteTable(const RgbImage& image, int cellWidth, bool ice) {
  int checked = 0;
  for (int bg = 0; bg < 16; ++bg) {
    const std::uint32_t background = vgaRgbOfAnsi(ice ? bg : bg % 8);
    for (int fg = 0; fg < 16; ++fg) {
      for (int k = 0; k < RUN; ++k) {
        const char glyph = tableGlyph(fg, bg, k);
        if (glyph != ' ' && glyph != '\xDB') continue;
        const std::set<std::uint32_t> want = {glyph == ' ' ? background : vgaRgbOfAnsi(fg)};
        EXPECT_EQ(cellColours(image, cellWidth, CELL_HEIGHT, TABLE_TOP + bg, fg * RUN + k), want)
            << "foreground " << fg << " background " << bg << " glyph "
            << (glyph == ' ' ? "blank" : "block");
        ++checked;
      }
    }
  }
  EXPECT_GT(checked, 256);
}

struct Case {
  const char* what;
  bool sauceIce;   // the record's iCE flag (ansilove takes it with -S)
  bool iceOption;  // --ice and -i
  int cellWidth;
};

const Case CASES[] = {
    {"8-pixel cells, blink", false, false, 8},
    {"9-pixel cells, blink", false, false, 9},
    {"8-pixel cells, iCE by option", false, true, 8},
    {"9-pixel cells, iCE by option", false, true, 9},
    {"8-pixel cells, iCE by the SAUCE flag", true, false, 8},
    {"9-pixel cells, iCE by the SAUCE flag", true, false, 9},
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

class PngVsAnsiloveTest : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    if (ansilovePath().empty())
      GTEST_SKIP() << "ansilove is not installed (Debian package ansilove)";
    if (::access(viewer::vgaFontPath().c_str(), R_OK) != 0) {
      GTEST_SKIP() << "no VGA font at " << viewer::vgaFontPath()
                   << " (Debian package console-data)";
    }
    dir_.write("art.ans", art(GetParam().sauceIce));
  }

  AnsiloveOptions ansiloveOptions(bool useSauce) const {
    AnsiloveOptions options;
    options.ice = GetParam().iceOption;
    options.bits = GetParam().cellWidth;
    options.useSauce = useSauce;
    return options;
  }

  // vantoview run on the art with the case's iCE option and then more.
  ChildResult vantoview(std::vector<std::string> arguments) const {
    if (GetParam().iceOption) arguments.emplace_back("--ice");
    arguments.push_back(dir_.file("art.ans"));
    return runChild(VANTOVIEW_PATH, arguments, ChildOptions{});
  }

  // vantoview --png of the art, read back; false (and a failure) when it
  // wrote none.
  bool vantoviewPng(RgbImage& image) const {
    const std::string png = dir_.file("vantoview.png");
    std::vector<std::string> arguments = {"--png", png};
    if (GetParam().cellWidth == 9) arguments.emplace_back("--9px");
    const ChildResult result = vantoview(arguments);
    EXPECT_EQ(result.exitCode, 0) << result.output;
    return loadPng(png, image);
  }

  bool ice() const { return GetParam().iceOption || GetParam().sauceIce; }

  TempDir dir_;
};

TEST_P(PngVsAnsiloveTest, EveryCellHasTheColoursAnsiloveDraws) {
  const AnsiloveRun theirs = renderWithAnsilove(
      dir_.file("art.ans"), ansiloveOptions(GetParam().sauceIce), dir_.file("ansilove.png"));
  ASSERT_TRUE(theirs.ok) << theirs.output;
  EXPECT_EQ(theirs.image.width, 80 * GetParam().cellWidth);
  EXPECT_EQ(theirs.image.height, 27 * CELL_HEIGHT);
  expectPaletteTable(theirs.image, GetParam().cellWidth, ice());
  RgbImage ours;
  ASSERT_TRUE(vantoviewPng(ours));
  expectPaletteTable(ours, GetParam().cellWidth, ice());
  expectSameCells(theirs.image, ours, GetParam().cellWidth);
}

TEST_P(PngVsAnsiloveTest, AnsiloveReadsTheAnsiOutputAsThePngShowsTheArt) {
  const ChildResult ansi = vantoview({"--ansi"});
  ASSERT_EQ(ansi.exitCode, 0) << ansi.output;
  dir_.write("out.ans", ansi.output);
  const std::string shown = ansiloveSauceText(dir_.file("out.ans"));
  EXPECT_NE(shown.find(std::string("Title: ") + TITLE), std::string::npos) << shown;
  // ansilove prints the flags only when one is set.
  EXPECT_EQ(shown.find("Flags: 0b00000001") != std::string::npos, ice()) << shown;
  EXPECT_NE(shown.find("Tinfo1: 80"), std::string::npos) << shown;

  AnsiloveOptions options = ansiloveOptions(true);
  options.ice = false;  // only the record says iCE
  const AnsiloveRun theirs =
      renderWithAnsilove(dir_.file("out.ans"), options, dir_.file("ansilove.png"));
  ASSERT_TRUE(theirs.ok) << theirs.output;
  RgbImage ours;
  ASSERT_TRUE(vantoviewPng(ours));
  expectSameCells(theirs.image, ours, GetParam().cellWidth);
}

// The demo's welcome screen, drawn by an ANSI editor's means (SGR, ESC[nC
// over blanks, full rows wrapping, ESC[s ESC[H ESC[u) and shown in the README
// as vantoview's picture of it.
TEST(PngVsAnsiloveDemoTest, TheWelcomeScreenHasTheColoursAnsiloveDraws) {
  if (ansilovePath().empty()) GTEST_SKIP() << "ansilove is not installed (Debian package ansilove)";
  if (::access(viewer::vgaFontPath().c_str(), R_OK) != 0)
    GTEST_SKIP() << "no VGA font at " << viewer::vgaFontPath();
  TempDir dir;
  const std::string welcome = std::string(VANTOREL_SOURCE_DIR) + "/demo/WELCOME.ANS";
  AnsiloveOptions options;
  options.bits = 9;
  const AnsiloveRun theirs = renderWithAnsilove(welcome, options, dir.file("ansilove.png"));
  ASSERT_TRUE(theirs.ok) << theirs.output;
  const ChildResult result = runChild(
      VANTOVIEW_PATH, {"--png", dir.file("vantoview.png"), "--9px", welcome}, ChildOptions{});
  ASSERT_EQ(result.exitCode, 0) << result.output;
  RgbImage ours;
  ASSERT_TRUE(loadPng(dir.file("vantoview.png"), ours));
  EXPECT_EQ(theirs.image.height, 24 * CELL_HEIGHT);
  expectSameCells(theirs.image, ours, 9);
}

std::string caseName(const ::testing::TestParamInfo<Case>& info) {
  std::string name;
  bool upper = true;
  for (const char* p = info.param.what; *p != '\0'; ++p) {
    const char ch = *p;
    if ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9')) {
      name += upper && ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch;
      upper = false;
    } else {
      upper = true;
    }
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(Art, PngVsAnsiloveTest, ::testing::ValuesIn(CASES), caseName);

}  // namespace
}  // namespace vantorel::testing
