// The bytes each code page 437 cell is written as, one table per kind of
// output, and the loop that writes a run of cells through one.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "common/screen/screen.h"

namespace vantorel::viewer {

struct EncodedCell {
  char bytes[7] = {};
  std::uint8_t length = 0;
};
static_assert(sizeof(EncodedCell) == 8);
using CellEncodingTable = std::array<EncodedCell, 256>;

// Each byte's glyph in UTF-8.
const CellEncodingTable& utf8Glyphs();
// The same for HTML text: '<', '>' and '&' as character references.
const CellEncodingTable& htmlGlyphs();
// Code page 437 kept byte for byte, but for the bytes a terminal may act on
// instead of showing (the C0 controls 0x01-0x1F and DEL), each written as
// '?', and NUL, which a terminal drops, written as the blank the PC shows.
const CellEncodingTable& cp437Bytes();

// The most bytes one cell takes in any table: the space to reserve for each cell.
inline constexpr std::size_t MAX_CELL_BYTES = sizeof(EncodedCell);

// Writes the glyphs of the cells from `from` to `end` at out, which has room
// for MAX_CELL_BYTES a cell; returns the end of what was written.
inline char* encodeCells(const CellEncodingTable& table, const kit::Cell* from, const kit::Cell* end,
                         char* out) {
  for (; from < end; ++from) {
    const EncodedCell& glyph = table[from->ch];
    std::memcpy(out, &glyph, sizeof glyph);  // whole entries: one fixed-size copy
    out += glyph.length;
  }
  return out;
}

// The end of the run of cells from `from` in from's attribute. With SSE2
// eight cells are compared at a time: --utf8 runs 2 % and --html 6 % fewer
// instructions on a bulletin.
inline const kit::Cell* attrRunEnd(const kit::Cell* from, const kit::Cell* end) {
  const TextAttr attr = from->attr;
  const kit::Cell* p = from + 1;
#if defined(__SSE2__)
  static_assert(sizeof(kit::Cell) == 2 && offsetof(kit::Cell, attr) == 1);
  const __m128i want = _mm_set1_epi16(static_cast<short>(attr << 8));
  const __m128i mask = _mm_set1_epi16(static_cast<short>(0xFF00));
  for (; end - p >= 8; p += 8) {
    const __m128i cells = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const int same = _mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(cells, mask), want));
    if (same != 0xFFFF) return p + std::countr_one(static_cast<unsigned>(same)) / 2;
  }
#endif
  while (p < end && p->attr == attr) ++p;
  return p;
}

}  // namespace vantorel::viewer
