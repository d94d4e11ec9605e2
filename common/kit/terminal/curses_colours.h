// How a PC text attribute looks on a terminal: DOS colour numbers become
// ANSI/curses colour numbers, intensity becomes colours 8-15 or bold, blink
// becomes blink. Used by the curses port for the screen and for the SGR text
// it leaves on the normal screen after an error end.
#pragma once

#include <cstdint>
#include <string>

#include "common/kit/screen.h"

namespace vantorel::kit {

enum class ColourDepth {
  None,     // monochrome: reverse video and bold only
  Eight,    // colours 0-7; intensity as bold
  Sixteen,  // colours 0-15
};

struct CellLook {
  int fg = 7;  // curses colour numbers (ignored without colours)
  int bg = 0;
  bool bold = false;
  bool blink = false;
  bool reverse = false;
  friend bool operator==(const CellLook&, const CellLook&) = default;
};

// The ANSI/curses number of a DOS colour 0-7: DOS counts blue as 1 and red
// as 4, ANSI the other way round; cyan and brown swap the same way.
int ansiColour(int dosColour);

// The look of an attribute at a colour depth. Without colours the attribute
// is taken as already mapped for a monochrome display: a light background
// shows as reverse video, an intense foreground as bold.
CellLook lookOf(TextAttr attr, ColourDepth depth);

// The SGR sequence that sets a look from the terminal's reset state
// ("\033[0;...m").
std::string sgrOf(const CellLook& look, ColourDepth depth);

// The VGA text palette, as 0-1000 curses intensities, by curses colour
// number 0-15.
struct Rgb1000 {
  short r, g, b;
};
Rgb1000 vgaColour(int cursesColour);

}  // namespace vantorel::kit
