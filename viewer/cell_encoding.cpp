#include "viewer/cell_encoding.h"

#include "common/text/cp437.h"

namespace vantorel::viewer {

namespace {

EncodedCell encoded(std::string_view bytes) {
  EncodedCell glyph;
  std::memcpy(glyph.bytes, bytes.data(), bytes.size());
  glyph.length = static_cast<std::uint8_t>(bytes.size());
  return glyph;
}

CellEncodingTable makeUtf8(bool html) {
  CellEncodingTable table;
  for (std::size_t b = 0; b < 256; ++b) table[b] = encoded(cp437::toUtf8(static_cast<std::uint8_t>(b)));
  if (html) {
    table['<'] = encoded("&lt;");
    table['>'] = encoded("&gt;");
    table['&'] = encoded("&amp;");
  }
  return table;
}

CellEncodingTable makeCp437() {
  CellEncodingTable table;
  for (std::size_t b = 0; b < 256; ++b) {
    const char byte = static_cast<char>(b);  // b < 256: one byte
    table[b] = encoded(std::string_view(&byte, 1));
  }
  // Terminals act on C0 bytes and DEL (SO and SI switch character sets,
  // CAN ends a sequence, ENQ asks for an answer back): none goes out raw.
  for (std::size_t b = 0x01; b < 0x20; ++b) table[b] = encoded("?");
  table[0x7F] = encoded("?");
  table[0x00] = encoded(" ");
  return table;
}

}  // namespace

const CellEncodingTable& utf8Glyphs() {
  static const CellEncodingTable table = makeUtf8(false);
  return table;
}

const CellEncodingTable& htmlGlyphs() {
  static const CellEncodingTable table = makeUtf8(true);
  return table;
}

const CellEncodingTable& cp437Bytes() {
  static const CellEncodingTable table = makeCp437();
  return table;
}

}  // namespace vantorel::viewer
