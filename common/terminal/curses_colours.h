// How a PC text attribute looks on a terminal: DOS colour numbers become
// ANSI/curses colour numbers, intensity becomes colours 8-15 or bold, blink
// becomes blink; and which of the terminal's colours show the sixteen PC
// colours, and through which colour pairs. Used by the curses port for the
// screen and for the SGR text it leaves on the normal screen after an error
// end.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "common/screen/screen.h"
#include "common/text/dos_colours.h"

namespace vantorel::kit {

enum class ColourDepth {
  None,     // monochrome: reverse video and bold only
  Eight,    // colours 0-7; intensity as bold
  Sixteen,  // colours 0-15
};

struct CellLook {
  int fg = 7;  // ANSI colour numbers 0-15 (ignored without colours)
  int bg = 0;
  bool bold = false;
  bool blink = false;
  bool reverse = false;
  friend bool operator==(const CellLook&, const CellLook&) = default;
};

// The look of an attribute at a colour depth. Without colours the attribute
// is taken as already mapped for a monochrome display: a light background
// shows as reverse video, an intense foreground as bold. With
// brightBackgrounds at depth Sixteen the blink bit makes the background
// colours 8-15 instead of blinking; at the other depths it is ignored.
CellLook lookOf(TextAttr attr, ColourDepth depth, bool brightBackgrounds = false);

// What a terminal description says about colours.
struct TerminalColours {
  int colours = 0;           // colors#
  int pairs = 0;             // pairs#
  bool canRedefine = false;  // ccc, with initc to do it
  bool canReset = false;     // oc: gives the terminal's own colours back
  bool direct = false;       // RGB: colour numbers are 24-bit RGB values
};
// The description of the terminal curses has set up.
TerminalColours terminalColours();

// Where the sixteen PC colours come from on a terminal.
enum class ColourSource {
  // The terminal's own colours 0-15 (or 0-7), as the sysop has them.
  Own,
  // Colours 0-15 (0-7) redefined to the VGA palette: only where the terminal
  // can give its own colours back, at the end and after a signal.
  VgaPalette,
  // The nearest of the fixed colours 16-255 (16-87) of a 256-colour
  // (88-colour) palette: for terminals that could redefine colours but have
  // no way to give them back.
  NearestFixed,
  // The VGA colours as 24-bit RGB values.
  DirectRgb,
};

// How the port shows colours on one terminal.
struct ColourPlan {
  ColourDepth depth = ColourDepth::None;
  ColourSource source = ColourSource::Own;
  // The terminal's colour number of each ANSI colour 0-15 (an RGB value
  // 0xRRGGBB for DirectRgb).
  std::array<int, 16> number{};
  int pairs = 0;  // colour pairs the terminal has, pair 0 included
  // With pairs to spare, pair 0 is left as the terminal's own default
  // colours (use_default_colors), so curses can clear the screen with one
  // short sequence even where the terminal does not erase in colour.
  bool pairZeroIsDefault = false;
};

// Decides how colours show on a terminal; monochrome when it has none or
// when noColour (NO_COLOR) asks for none.
ColourPlan planColours(const TerminalColours& terminal, bool noColour);

// The colour pair that shows ANSI colours fg on bg. Every combination the
// plan's depth uses has a pair of its own where the terminal has enough.
// Where pairs are few, pair 0, which curses then draws as colour 7 on colour
// 0, stands for that combination, so 64 pairs hold all 8 x 8. Past the
// terminal's pairs a combination falls back to pair 0.
// Bright backgrounds (8-15) take the pairs after those of the eight.
int pairOf(const ColourPlan& plan, int fg, int bg);
// True when the plan shows bright backgrounds: sixteen colours, and a pair
// for every one of the 16 x 16 combinations.
bool showsBrightBackgrounds(const ColourPlan& plan);

// The SGR sequence that sets a look from the terminal's reset state
// ("\033[0;...m"), in the plan's colours, or in the terminal's own colours
// 0-15 at a depth.
std::string sgrOf(const CellLook& look, const ColourPlan& plan);
std::string sgrOf(const CellLook& look, ColourDepth depth);

// The VGA text palette as 0-1000 curses intensities, by ANSI colour number
// 0-15 (dos_colours.h).
using vantorel::Rgb1000;
inline Rgb1000 vgaColour(int ansiColour) { return vgaRgb1000OfAnsi(ansiColour); }

}  // namespace vantorel::kit
