// ansilove (AnsiLove/C 4.1, Debian package ansilove), run as an outside
// reference for how ANSI art looks on a VGA text screen. Tests that use it
// skip when it is not on PATH.
//
// How ansilove 4.1.6 draws an .ans file (each point is checked in
// ansilove_behaviour_test.cpp):
// - Font "80x25" by default: code page 437 in 8x16 cells (9x16 with -b 9,
//   where the box-drawing characters 0xC0-0xDF repeat their 8th pixel
//   column in the 9th and the others leave it background). -f 80x50 gives
//   8x8 cells. One text row is 16 pixel rows; there is no gap between rows.
// - The image is 80 cells wide (-c N, or with -S the SAUCE TInfo1, sets the
//   width and the wrap column) and as high as the last row in which a
//   character was drawn: line ends and cursor moves after the last
//   character add nothing, a drawn space counts.
// - Palette: the 16 VGA text colours, exactly vgaRgbOfAnsi (levels 00, 55,
//   AA, FF; brown AA5500), written as a 4-bit colour map.
// - Wrap: a character written with the cursor at or past the last column
//   goes to column 0 of the next row. After exactly 80 cells the cursor
//   already stands on the next row, so a CR LF there leaves a blank row
//   (80 cells, CR LF, "B" puts B on the third row). ESC[nC moves past the
//   last column without a wrap; the next character wraps.
// - LF moves to column 0 of the next row; CR is ignored (so CR LF is one
//   line end, and "C CR D" draws CD). TAB at column 0 moves to column 8.
//   Ctrl-Z (0x1A) ends the drawing.
// - With a SAUCE record at the end, the record is not drawn, and neither is
//   the byte before it, Ctrl-Z or not ("ABCD" + record draws ABC). Its
//   FileSize is ignored. A comment block is not skipped: without a Ctrl-Z
//   before it, the comment lines and part of the record are drawn as text.
// - SGR: 0, 1 (bright foreground, never the background), 5, 30-37, 40-47.
//   7 swaps foreground and background (27 swaps back), and bold brightens
//   the foreground after the swap: ESC[0;1;7m draws dark grey (555555) on
//   light grey. 8 (concealed) and 22 (normal intensity) are ignored.
//   ESC[m without a number is ignored (the colours stay; ANSI.SYS would
//   reset them).
// - ESC[2J clears everything drawn so far to black (not to the current
//   background), drops those rows from the height and homes the cursor;
//   the colours stay. ESC[K and ESC[1J are ignored (the cells keep what they hold).
// - ESC[H / ESC[r;cH / ESC[r;cf, ESC[nA/B/C/D, ESC[s / ESC[u move as
//   ANSI.SYS does; A and D stop at row and column 0, but B has no bottom
//   row (ANSI.SYS stops at row 25) and H takes its numbers unchecked: an
//   explicit 0 (ESC[0;0H) or a column past 80 puts the next character
//   outside the image, where it is lost (its row still counts for the
//   height); an empty number (ESC[;5H) is 1. ESC[?7h and other private
//   modes are skipped. ANSI music is not known: the sequence runs to the
//   next final byte ansilove knows (ESC[MFT120O4C is read as ESC[C).
// - Blink (SGR 5) is drawn as nothing: the background stays dark. -i turns
//   it into a bright background (iCE). The SAUCE iCE flag counts only with
//   -S; -i turns iCE on even when the SAUCE flag is clear.
// - With -S the SAUCE letter spacing "9 pixel" gives 9-pixel cells (-b 9
//   still wins over "8 pixel"), TInfoS "IBM VGA50" the 8x8 font, and the
//   aspect ratio "legacy" stretches each 16-pixel row to 21 pixel rows,
//   blending colours. Without -S all three are ignored.
// - SAUCE: -s prints the record (title, author, group, date, types, flags,
//   TInfo1/2, TInfoS), with -S also the render hints it takes from it
//   (width, iCE); the title is printed, never written into the PNG (the PNG
//   holds IHDR, PLTE, pHYs, IDAT and IEND only).
#pragma once

#include <string>

#include "support/png_image.h"

namespace vantorel::testing {

// The ansilove on PATH, or "" when there is none.
std::string ansilovePath();

struct AnsiloveOptions {
  bool ice = false;       // -i
  int bits = 8;           // -b 8 or 9
  int columns = 0;        // -c N when above 0
  bool useSauce = false;  // -S
  std::string font;       // -f FONT when not empty
};

struct AnsiloveRun {
  bool ok = false;     // it exited with 0 and its PNG could be read
  std::string output;  // what it wrote to standard output and error
  RgbImage image;
};

// Renders an .ans file into pngPath (ansilove run without a shell).
AnsiloveRun renderWithAnsilove(const std::string& ansPath, const AnsiloveOptions& options,
                               const std::string& pngPath);
// Renders bytes written to a file of a temporary directory.
AnsiloveRun renderAnsiBytes(const std::string& bytes, const AnsiloveOptions& options = {});

// What `ansilove -s` prints about a file's SAUCE record.
std::string ansiloveSauceText(const std::string& ansPath);

}  // namespace vantorel::testing
