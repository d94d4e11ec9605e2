#include "common/text/text_attr.h"

namespace vantorel::kit {

TextAttr monochromeAttr(TextAttr attr) {
  constexpr TextAttr BLINK = 0x80;
  constexpr TextAttr INTENSITY = 0x08;
  const int background = (attr >> 4) & 0x07;
  TextAttr mapped;
  switch (background) {
    case 2:  // green
    case 3:  // cyan
    case 6:  // brown
    case 7:  // light grey
      // Reverse video; an intense foreground stays intense (shown bold), so
      // bright text on a light background stays apart from the normal.
      mapped = 0x70 | (attr & INTENSITY);
      break;
    default:
      mapped = (attr & INTENSITY) ? 0x0F : 0x07;
      break;
  }
  return static_cast<TextAttr>(mapped | (attr & BLINK));
}

}  // namespace vantorel::kit
