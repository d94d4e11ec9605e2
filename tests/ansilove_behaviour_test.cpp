// How ansilove draws ANSI art, pinned cell by cell: the later comparisons
// with it rely on each of these points (support/ansilove.h sums them up).
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "common/text/dos_colours.h"
#include "support/ansilove.h"
#include "support/temp_dir.h"
#include "viewer/sauce.h"

namespace vantorel::testing {
namespace {

using Colours = std::set<std::uint32_t>;

std::uint32_t ansi(int colour) { return vgaRgbOfAnsi(colour); }
// These are ANSI numbers, not DOS ones: red is 1 and blue is 4. Adding 8 gives the bright form, so
// BRIGHT_RED is 9 and DARK_GREY, the bright black, is 8.
const std::uint32_t BLACK = ansi(0), RED = ansi(1), BLUE = ansi(4), GREY = ansi(7), DARK_GREY = ansi(8),
                    BRIGHT_RED = ansi(9), BRIGHT_BLUE = ansi(12), WHITE = ansi(15);
// A letter in grey on black, a full block (0xDB) of one colour, an empty cell.
const Colours LETTER = {BLACK, GREY};
const Colours EMPTY = {BLACK};

// One cell to look at, counted from 0, with the exact set of colours its pixels must show. A set
// says nothing about shape: LETTER fits any glyph in grey on black, while a space or a full block
// gives a single colour.
struct CellIs {
  int row, col;
  Colours colours;
};

// One input and the image it must give. The cell size stands last and has defaults, so rows with
// 8x16 cells can leave it out. A row with another font or spacing must give it, or its cells would
// be read at the wrong pixels.
struct Case {
  const char* what;
  std::string ans;
  AnsiloveOptions options;
  int width, height;  // of the image, in pixels
  // Only the cells listed here are compared. The list may be empty, as for the image stretched to
  // 21 pixel rows, where the size alone is checked.
  std::vector<CellIs> cells;
  int cellWidth = 8;
  int cellHeight = 16;
};

const std::string ESC = "\x1b";
const std::string BLOCK = "\xdb";

std::string block(int n) {
  std::string blocks;
  for (int i = 0; i < n; ++i) blocks += BLOCK;
  return blocks;
}

// The record ansilove reads, after a Ctrl-Z.
std::string sauce(bool ice, std::uint16_t width = 80, std::uint64_t dataSize = 0) {
  // AnsiloveSauceTest looks for this title, this date and the default width in ansilove's text, so
  // they must change together with it. The case that passes a data size of 1 for a text of four
  // bytes expects all four to be drawn.
  viewer::SauceFields fields;
  fields.dataSize = dataSize;
  fields.title = "The Cave";
  fields.date = "19940606";
  fields.lines = 1;
  fields.width = width;
  fields.ice = ice;
  return viewer::sauceRecord(fields);
}

// A record with TFlags and TInfoS as given, after a Ctrl-Z.
std::string sauceWith(char flags, const char* font = "IBM VGA") {
  std::string record = sauce(false);
  // The 1 skips the leading Ctrl-Z; TFlags is at offset 105 of the record itself and TInfoS at
  // 106.
  record[1 + 105] = flags;
  // TInfoS has a fixed 22 bytes, so the name is filled up with NULs and the record keeps its
  // length: "IBM VGA" has 7 characters and gets 15 NULs. A name must not be longer than 22, since
  // the count is unsigned and would wrap round.
  record.replace(1 + 106, 22, std::string(font) + std::string(22 - std::string(font).size(), '\0'));
  return record;
}

// One comment line ("COMNT" and 64 bytes) and the record, after prefix.
std::string withComment(const std::string& prefix) {
  // With the Ctrl-Z cut off, offsets into the record are the plain ones: 104, the number of
  // comment lines, needs no 1 added as in sauceWith().
  std::string record = sauce(false).substr(1);
  record[104] = 1;
  // The prefix is a Ctrl-Z or nothing. After "AB", the 5 + 64 bytes of the comment block reach
  // column 70, so the case without a prefix, which expects letters at column 79 and in row 1,
  // expects part of the record to be drawn as text too.
  return prefix + "COMNT" + std::string(64, 'x') + record;
}

AnsiloveOptions withIce() {
  AnsiloveOptions options;
  options.ice = true;
  return options;
}
AnsiloveOptions withSauce(bool ice = false) {
  AnsiloveOptions options;
  options.useSauce = true;
  options.ice = ice;
  return options;
}
// Takes the options by value and hands them back changed, so that it can be put round another
// helper: withNineBits(withSauce()) has both settings.
AnsiloveOptions withNineBits(AnsiloveOptions options) {
  options.bits = 9;
  return options;
}
AnsiloveOptions withColumns(int columns) {
  AnsiloveOptions options;
  options.columns = columns;
  return options;
}
AnsiloveOptions withFont(const char* font) {
  AnsiloveOptions options;
  options.font = font;
  return options;
}

// Three blinking cells. The space on blue shows only its background: blue, or bright blue with
// iCE. The X is bold, so white, on grey; with iCE the grey becomes white as well and the cell has
// one colour. The last is a full block in black on red: it hides its background and stays black
// either way, which shows that blink does not brighten the foreground.
const std::string BLINK = ESC + "[5;44m " + ESC + "[1;5;47mX" + ESC + "[0;5;30;41m" + BLOCK;

// Cursor moves count from the column after the last character: "A" leaves it at 1, so ESC[78C
// reaches 79 and the block is drawn there, while ESC[79C gives 80 and the block wraps to row 1,
// column 0. In the music case the closing C also acts as a move by one, which leaves column 1
// empty. Heights are rows times the cell height: a block after ESC[30B is in row 30 and makes 31
// rows. The strings above must stay above, as they are initialised in the order they stand.
const Case CASES[] = {
    {"a row of text is 16 pixel rows of an 8 pixel cell", "A", {}, 640, 16, {{0, 0, LETTER}, {0, 1, EMPTY}}},
    {"the 80x50 font has 8x8 cells", "AB\r\nC", withFont("80x50"), 640, 16,
     {{0, 0, LETTER}, {0, 1, LETTER}, {0, 2, EMPTY}, {1, 0, LETTER}, {1, 1, EMPTY}}, 8, 8},
    // Blink and iCE.
    {"blink leaves the background dark", BLINK, {}, 640, 16,
     {{0, 0, {BLUE}}, {0, 1, {GREY, WHITE}}, {0, 2, {BLACK}}}},
    {"-i makes blink a bright background", BLINK, withIce(), 640, 16,
     {{0, 0, {BRIGHT_BLUE}}, {0, 1, {WHITE}}, {0, 2, {BLACK}}}},
    {"bold never brightens the background", ESC + "[1;44m ", {}, 640, 16, {{0, 0, {BLUE}}}},
    {"the SAUCE iCE flag is ignored without -S", ESC + "[5;44m " + sauce(true), {}, 640, 16, {{0, 0, {BLUE}}}},
    {"the SAUCE iCE flag counts with -S", ESC + "[5;44m " + sauce(true), withSauce(), 640, 16,
     {{0, 0, {BRIGHT_BLUE}}}},
    {"-i wins over a clear SAUCE flag", ESC + "[5;44m " + sauce(false), withSauce(true), 640, 16,
     {{0, 0, {BRIGHT_BLUE}}}},
    // SGR.
    {"SGR 7 swaps, 27 swaps back, bold brightens after the swap",
     ESC + "[31;44m" + BLOCK + ESC + "[7m" + BLOCK + ESC + "[0;7m" + BLOCK + ESC + "[27m" + BLOCK + ESC +
         "[0;1;7m" + BLOCK + " ",
     {}, 640, 16, {{0, 0, {RED}}, {0, 1, {BLUE}}, {0, 2, {BLACK}}, {0, 3, {GREY}}, {0, 4, {DARK_GREY}}, {0, 5, {GREY}}}},
    {"SGR 8 is ignored", ESC + "[31;44m" + BLOCK + ESC + "[8m" + BLOCK + " ", {}, 640, 16,
     {{0, 0, {RED}}, {0, 1, {RED}}, {0, 2, {BLUE}}}},
    {"SGR 22 is ignored", ESC + "[1;31m" + BLOCK + ESC + "[22m" + BLOCK, {}, 640, 16,
     {{0, 0, {BRIGHT_RED}}, {0, 1, {BRIGHT_RED}}}},
    {"ESC[m without a number is ignored", ESC + "[1;31m" + BLOCK + ESC + "[m" + BLOCK + ESC + "[0m" + BLOCK, {},
     640, 16, {{0, 0, {BRIGHT_RED}}, {0, 1, {BRIGHT_RED}}, {0, 2, {GREY}}}},
    // The 80th column and the height.
    {"80 cells and CR LF leave a blank row", block(80) + "\r\nB\r\n", {}, 640, 48,
     {{0, 79, {GREY}}, {1, 0, EMPTY}, {1, 79, EMPTY}, {2, 0, LETTER}}},
    {"80 cells and CR LF at the end add no row", block(80) + "\r\n", {}, 640, 16, {{0, 79, {GREY}}}},
    {"the 81st cell wraps", block(81), {}, 640, 32, {{0, 79, {GREY}}, {1, 0, {GREY}}, {1, 1, EMPTY}}},
    {"text after 80 cells starts the next row", block(80) + "B\r\n", {}, 640, 32, {{1, 0, LETTER}, {1, 1, EMPTY}}},
    {"line ends after the last character add no row", "A\r\n\r\n\r\n", {}, 640, 16, {{0, 0, LETTER}}},
    {"a drawn space counts for the height", "A\r\n\r\n ", {}, 640, 48, {{2, 0, EMPTY}}},
    {"a space in a colour is drawn", "A\r\n\r\n" + ESC + "[44m ", {}, 640, 48, {{1, 0, EMPTY}, {2, 0, {BLUE}}}},
    {"a cursor move after the last character adds no row", "A" + ESC + "[5B", {}, 640, 16, {{0, 0, LETTER}}},
    // Line ends and control bytes.
    {"LF alone starts the next row at column 0", "A\nB\n", {}, 640, 32, {{0, 0, LETTER}, {1, 0, LETTER}, {1, 1, EMPTY}}},
    {"CR is ignored", "AB\r" + BLOCK + "\r\nC\rD", {}, 640, 32,
     {{0, 0, LETTER}, {0, 1, LETTER}, {0, 2, {GREY}}, {1, 0, LETTER}, {1, 1, LETTER}}},
    {"TAB goes to column 8", "\tX", {}, 640, 16, {{0, 0, EMPTY}, {0, 7, EMPTY}, {0, 8, LETTER}, {0, 9, EMPTY}}},
    {"Ctrl-Z ends the drawing", "AB\x1a" "CD", {}, 640, 16, {{0, 1, LETTER}, {0, 2, EMPTY}, {0, 3, EMPTY}}},
    {"without a Ctrl-Z the byte before the SAUCE record is dropped", "ABCD" + sauce(false).substr(1), {}, 640,
     16, {{0, 2, LETTER}, {0, 3, EMPTY}}},
    {"the SAUCE file size is ignored", "ABCD" + sauce(false, 80, 1), {}, 640, 16, {{0, 3, LETTER}, {0, 4, EMPTY}}},
    {"a comment block after a Ctrl-Z is not drawn", "AB" + withComment("\x1a"), {}, 640, 16,
     {{0, 1, LETTER}, {0, 2, EMPTY}}},
    {"a comment block without a Ctrl-Z is drawn as text", "AB" + withComment(""), {}, 640, 32,
     {{0, 2, LETTER}, {0, 79, LETTER}, {1, 0, LETTER}}},
    // Clears.
    {"ESC[2J clears what was drawn and homes, keeping the colours",
     ESC + "[44mAB\r\nCD" + ESC + "[2J" + BLOCK, {}, 640, 16, {{0, 0, {GREY}}, {0, 1, EMPTY}}},
    {"ESC[K is ignored", ESC + "[44m" + block(4) + ESC + "[2D" + ESC + "[K" + ESC + "[0m\r\n", {}, 640, 16,
     {{0, 2, {GREY}}, {0, 3, {GREY}}, {0, 4, EMPTY}}},
    {"ESC[1J is ignored", "AB" + ESC + "[1JC", {}, 640, 16, {{0, 0, LETTER}, {0, 1, LETTER}, {0, 2, LETTER}}},
    // Cursor moves.
    {"ESC[r;cH, ESC[H and ESC[r;cf",
     ESC + "[3;5H" + BLOCK + ESC + "[H" + BLOCK + ESC + "[2;2f" + BLOCK, {}, 640, 48,
     {{2, 4, {GREY}}, {0, 0, {GREY}}, {1, 1, {GREY}}, {0, 1, EMPTY}, {2, 3, EMPTY}}},
    {"ESC[C, ESC[D and ESC[A", "AB" + ESC + "[3CX" + ESC + "[2DY\r\n\r\n" + ESC + "[AZ" + ESC + "[CW" + ESC + "[DQ",
     {}, 640, 32,
     {{0, 2, EMPTY}, {0, 3, EMPTY}, {0, 4, LETTER}, {0, 5, LETTER}, {0, 6, EMPTY}, {1, 0, LETTER}, {1, 1, EMPTY},
      {1, 2, LETTER}, {1, 3, EMPTY}}},
    {"ESC[s and ESC[u", "AB" + ESC + "[sCD\r\nEF" + ESC + "[u" + BLOCK, {}, 640, 32,
     {{0, 2, {GREY}}, {0, 3, LETTER}, {1, 1, LETTER}, {1, 2, EMPTY}}},
    {"ESC[D and ESC[A stop at 0", "AB" + ESC + "[9D" + BLOCK + ESC + "[9A" + BLOCK, {}, 640, 16,
     {{0, 0, {GREY}}, {0, 1, {GREY}}, {0, 2, EMPTY}}},
    {"ESC[C to column 79 stays on the row", "A" + ESC + "[78C" + BLOCK, {}, 640, 16, {{0, 79, {GREY}}}},
    {"ESC[C past column 79 wraps the next character", "A" + ESC + "[79C" + BLOCK, {}, 640, 32,
     {{0, 79, EMPTY}, {1, 0, {GREY}}}},
    {"ESC[C far past the row wraps the next character to column 0", "A" + ESC + "[100C" + BLOCK, {}, 640, 32,
     {{1, 0, {GREY}}, {1, 1, EMPTY}}},
    {"ESC[B has no bottom row", "A" + ESC + "[30B" + BLOCK, {}, 640, 31 * 16, {{30, 0, EMPTY}, {30, 1, {GREY}}}},
    {"ESC[r;cH past column 80 puts the character outside the image, the row still counts",
     ESC + "[40;90H" + BLOCK, {}, 640, 40 * 16, {{39, 0, EMPTY}, {39, 79, EMPTY}}},
    {"ESC[0;0H puts the character outside the image", "AB" + ESC + "[0;0H" + BLOCK, {}, 640, 16,
     {{0, 0, LETTER}, {0, 1, LETTER}, {0, 2, EMPTY}}},
    {"ESC[2;0H puts the character outside the image", "AB" + ESC + "[2;0H" + BLOCK, {}, 640, 32,
     {{1, 0, EMPTY}, {1, 1, EMPTY}}},
    {"ESC[;5H takes the empty row as row 1", "AB" + ESC + "[;5H" + BLOCK, {}, 640, 16,
     {{0, 2, EMPTY}, {0, 4, {GREY}}}},
    {"private modes are skipped", ESC + "[?7hA" + ESC + "[?33hB", {}, 640, 16,
     {{0, 0, LETTER}, {0, 1, LETTER}, {0, 2, EMPTY}}},
    {"ANSI music runs to the next final byte ansilove knows", "A" + ESC + "[MFT120O4C" + BLOCK, {}, 640, 16,
     {{0, 1, EMPTY}, {0, 2, {GREY}}, {0, 3, EMPTY}}},
    // Width.
    {"-c sets the width and the wrap column", block(41), withColumns(40), 320, 32,
     {{0, 39, {GREY}}, {1, 0, {GREY}}, {1, 1, EMPTY}}},
    {"with -S the SAUCE width sets both", block(41) + sauce(false, 40), withSauce(), 320, 32,
     {{0, 39, {GREY}}, {1, 0, {GREY}}, {1, 1, EMPTY}}},
    // Letter spacing, font and aspect ratio.
    {"with -S the SAUCE 9-pixel spacing gives 9-pixel cells", "\xc4" + sauceWith(0x04), withSauce(), 720, 16,
     {{0, 0, LETTER}, {0, 1, EMPTY}}, 9},
    {"without -S the SAUCE spacing is ignored", "\xc4" + sauceWith(0x04), {}, 640, 16, {{0, 0, LETTER}}},
    {"-b 9 wins over an 8-pixel SAUCE spacing", "\xc4" + sauceWith(0x02), withNineBits(withSauce()), 720, 16,
     {{0, 0, LETTER}, {0, 1, EMPTY}}, 9},
    {"with -S the SAUCE font IBM VGA50 gives 8x8 cells", "A\r\nB" + sauceWith(0, "IBM VGA50"), withSauce(), 640,
     16, {{0, 0, LETTER}, {1, 0, LETTER}, {1, 1, EMPTY}}, 8, 8},
    {"with -S a legacy aspect ratio stretches 16 pixel rows to 21", "A" + sauceWith(0x08), withSauce(), 640, 21,
     {}},
    {"without -S the SAUCE width is ignored", block(41) + sauce(false, 40), {}, 640, 16,
     {{0, 40, {GREY}}, {0, 41, EMPTY}}},
};

// GoogleTest finds this through the type's namespace and uses it to show the parameter; without it
// a failure would show the raw bytes of the struct.
void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

class AnsiloveBehaviourTest : public ::testing::TestWithParam<Case> {};

TEST_P(AnsiloveBehaviourTest, DrawsTheCells) {
  // Where ansilove is missing the case is skipped, not failed, so a run without failures says
  // something about ansilove only where it is installed.
  if (ansilovePath().empty()) GTEST_SKIP() << "ansilove is not installed";
  const Case& c = GetParam();
  const AnsiloveRun run = renderAnsiBytes(c.ans, c.options);
  // Without an image there is nothing to compare, so this check ends the case. The checks below
  // carry on after a mismatch, so one run reports each wrong cell.
  ASSERT_TRUE(run.ok) << run.output;
  EXPECT_EQ(run.image.width, c.width);
  EXPECT_EQ(run.image.height, c.height);
  for (const CellIs& cell : c.cells) {
    EXPECT_EQ(cellColours(run.image, c.cellWidth, c.cellHeight, cell.row, cell.col), cell.colours)
        << "row " << cell.row << " column " << cell.col;
  }
}

// Builds a test name from the description, as GoogleTest accepts only letters, digits and
// underscores there. Other characters are dropped and the next letter becomes a capital: the first
// case is named ARowOfTextIs16PixelRowsOfAn8PixelCell_0.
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
  // Names must be unique within the suite; the index keeps them so even if two descriptions differ
  // only in punctuation.
  return name + "_" + std::to_string(info.index);
}

INSTANTIATE_TEST_SUITE_P(Cases, AnsiloveBehaviourTest, ::testing::ValuesIn(CASES), caseName);

TEST(AnsilovePaletteTest, IsTheVgaTextPalette) {
  if (ansilovePath().empty()) GTEST_SKIP() << "ansilove is not installed";
  std::string ans;
  for (int colour = 0; colour < 16; ++colour) {
    // Colours 8 to 15 are bold plus the number less 8: 9 is written as 1;31. The leading 0 clears
    // bold for the first eight. The blocks fill columns 0 to 15 of row 0.
    ans += ESC + "[" + (colour < 8 ? "0" : "1") + ";3" + std::to_string(colour % 8) + "m" + BLOCK;
  }
  ans += ESC + "[0m";
  for (int colour = 0; colour < 8; ++colour) ans += ESC + "[4" + std::to_string(colour) + "m ";
  const AnsiloveRun run = renderAnsiBytes(ans);
  ASSERT_TRUE(run.ok) << run.output;
  for (int colour = 0; colour < 16; ++colour) {
    EXPECT_EQ(cellColours(run.image, 8, 16, 0, colour), Colours{vgaRgbOfAnsi(colour)}) << "foreground " << colour;
    // Checks the project's two colour tables against each other. The red and blue bits swap places
    // between the numberings, so one function converts both ways: ANSI 12 is 4 + 8, 4 becomes 1,
    // and DOS colour 9 is the same bright blue.
    EXPECT_EQ(vgaRgbOfAnsi(colour), vgaRgbOfDos(ansiOfDosColour(colour % 8) + colour / 8 * 8));
  }
  for (int colour = 0; colour < 8; ++colour) {
    // The spaces on coloured backgrounds follow the sixteen blocks, so background 0 is in column
    // 16.
    EXPECT_EQ(cellColours(run.image, 8, 16, 0, 16 + colour), Colours{vgaRgbOfAnsi(colour)})
        << "background " << colour;
  }
}

TEST(AnsiloveNineBitsTest, RepeatsTheEighthColumnOfLineDrawingOnly) {
  if (ansilovePath().empty()) GTEST_SKIP() << "ansilove is not installed";
  AnsiloveOptions options;
  options.bits = 9;
  // A horizontal line (0xC4), a shade (0xB1, outside 0xC0-0xDF, with pixels
  // in its 8th column), a full block.
  const AnsiloveRun run = renderAnsiBytes("\xc4\xb1" + BLOCK, options);
  ASSERT_TRUE(run.ok) << run.output;
  EXPECT_EQ(run.image.width, 720);
  EXPECT_EQ(run.image.height, 16);
  for (int y = 0; y < 16; ++y) {
    // Cells are 9 pixels wide and start at x = 0, 9 and 18, so their ninth columns are at 8, 17
    // and 26. The line's must equal its eighth column, the shade's must be blank and the block's
    // filled.
    EXPECT_EQ(run.image.at(8, y), run.image.at(7, y)) << "line, pixel row " << y;
    EXPECT_EQ(run.image.at(9 + 8, y), BLACK) << "shade, pixel row " << y;
    EXPECT_EQ(run.image.at(18 + 8, y), GREY) << "block, pixel row " << y;
  }
  // These two keep the loop from passing for the wrong reason: the line's ninth column must hold
  // both colours, not just match an empty one, and the shade's eighth must have grey pixels that
  // could have been repeated.
  EXPECT_EQ(blockColours(run.image, 8, 0, 1, 16), LETTER);
  EXPECT_EQ(blockColours(run.image, 9 + 7, 0, 1, 16), LETTER);
}

TEST(AnsiloveSauceTest, PrintsTheTitleButKeepsItOutOfThePng) {
  if (ansilovePath().empty()) GTEST_SKIP() << "ansilove is not installed";
  TempDir dir;
  dir.write("art.ans", "AB" + sauce(true));
  const std::string shown = ansiloveSauceText(dir.file("art.ans"));
  EXPECT_NE(shown.find("Title: The Cave"), std::string::npos) << shown;
  EXPECT_NE(shown.find("Date: 19940606"), std::string::npos) << shown;
  // The single bit set is the iCE flag that sauce(true) asks for.
  EXPECT_NE(shown.find("Flags: 0b00000001"), std::string::npos) << shown;
  EXPECT_NE(shown.find("Tinfo1: 80"), std::string::npos) << shown;
  EXPECT_NE(shown.find("Tinfos: IBM VGA"), std::string::npos) << shown;

  const AnsiloveRun run = renderWithAnsilove(dir.file("art.ans"), withSauce(), dir.file("art.png"));
  ASSERT_TRUE(run.ok) << run.output;
  const std::string png = dir.read("art.png");
  EXPECT_EQ(png.find("The Cave"), std::string::npos);
  // These are the types of PNG text chunks. Chunk types are never compressed, so a plain search
  // finds them even where the text inside is compressed and the search for the title would miss
  // it.
  EXPECT_EQ(png.find("tEXt"), std::string::npos);
  EXPECT_EQ(png.find("iTXt"), std::string::npos);
}

}  // namespace
}  // namespace vantorel::testing
