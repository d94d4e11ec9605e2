// PC text attributes: foreground in bits 0-3, background in bits 4-6, blink
// in bit 7, with the PC's sixteen colours (0 black, 1 blue, 2 green, 3 cyan,
// 4 red, 5 magenta, 6 brown, 7 light grey, 8-15 their bright forms).
#pragma once

#include <cstdint>

namespace vantorel {
using TextAttr = std::uint8_t;
}

namespace vantorel::kit {

// What an attribute becomes on a display that has only normal, bright and
// reverse video: a background of green, cyan, brown or light grey gives
// reverse video (black on light grey), any other light grey on black; the
// intensity bit (shown bold) and the blink bit are kept in both. The kit's screen keeps the colours;
// a terminal port without colours shows them through this mapping.
TextAttr monochromeAttr(TextAttr attr);

}  // namespace vantorel::kit
