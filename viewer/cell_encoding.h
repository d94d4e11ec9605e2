// The bytes each code page 437 cell is written as, one table per kind of
// output, and the loop that writes a run of cells through one.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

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

// Writes the cells at out, which has room for MAX_CELL_BYTES a cell;
// returns the end of what was written.
inline char* encodeCells(const CellEncodingTable& table, std::string_view cells, char* out) {
  for (const char c : cells) {
    const EncodedCell& glyph = table[static_cast<unsigned char>(c)];
    std::memcpy(out, &glyph, sizeof glyph);  // whole entries: one fixed-size copy
    out += glyph.length;
  }
  return out;
}

}  // namespace vantorel::viewer
