/*
 * Builds three 256-entry tables, indexed by a cell's byte, that give the bytes to write for it;
 * each is made on its accessor's first call and shared from then on.
 */
#include "viewer/glyph_table.h"

#include "common/text/cp437.h"

namespace vantorel::viewer {

namespace {

// Copies bytes without a bounds check, so they must fit glyph.bytes: "&amp;" needs 5.
EncodedGlyph encoded(std::string_view bytes) {
  EncodedGlyph glyph;
  std::memcpy(glyph.bytes, bytes.data(), bytes.size());
  glyph.length = static_cast<std::uint8_t>(bytes.size());
  return glyph;
}

GlyphTable makeUtf8(bool html) {
  GlyphTable table;
  for (int b = 0; b < 256; ++b) table[b] = encoded(cp437::toUtf8(static_cast<std::uint8_t>(b)));
  // Has to follow the loop, which would overwrite these entries with the plain characters.
  if (html) {
    table['<'] = encoded("&lt;");
    table['>'] = encoded("&gt;");
    table['&'] = encoded("&amp;");
  }
  return table;
}

GlyphTable makeCp437() {
  GlyphTable table;
  for (int b = 0; b < 256; ++b) {
    const char byte = static_cast<char>(b);
    // The view points at a local, which is fine because encoded() copies the byte before it goes.
    table[b] = encoded(std::string_view(&byte, 1));
  }
  table[0x00] = encoded(" ");
  // ESC, entry 0x1B, goes out as '?' and so starts no sequence on a terminal.
  for (const char acted : {'\a', '\b', '\t', '\n', '\v', '\f', '\r', '\033'}) {
    table[static_cast<unsigned char>(acted)] = encoded("?");
  }
  return table;
}

}  // namespace

const GlyphTable& utf8Glyphs() {
  static const GlyphTable table = makeUtf8(false);
  return table;
}

const GlyphTable& htmlGlyphs() {
  static const GlyphTable table = makeUtf8(true);
  return table;
}

const GlyphTable& cp437Bytes() {
  static const GlyphTable table = makeCp437();
  return table;
}

}  // namespace vantorel::viewer
