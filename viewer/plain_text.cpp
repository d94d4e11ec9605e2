/*
 * Turns rows of cells into lines of bytes through a table of 256 encoded glyphs, one for each code
 * page 437 byte. The table is made beforehand for one character set, through iconv unless that set
 * is UTF-8, so writing a row needs no conversion. A row that is still open gets no line feed; the
 * writer remembers it and ends the line when the page ends.
 */
#include "viewer/plain_text.h"

#include <iconv.h>

#include <algorithm>
#include <string>

#include "common/text/cp437.h"

namespace vantorel::viewer {

namespace {

EncodedCell encoded(std::string_view bytes) {
  EncodedCell glyph;
  std::memcpy(glyph.bytes, bytes.data(), bytes.size());
  glyph.length = static_cast<std::uint8_t>(bytes.size());  // at most 7 bytes
  return glyph;
}

bool isUtf8(std::string_view codeset) { return codeset == "UTF-8" || codeset == "utf8"; }

// A glyph in a character set through iconv; "" when the set has no such
// character, or writes it with a control byte (as the escape sequences of
// the ISO 2022 sets do).
std::string converted(iconv_t cd, std::string_view utf8) {
  char in[8];
  std::memcpy(in, utf8.data(), utf8.size());
  char* from = in;
  std::size_t fromLeft = utf8.size();
  char out[sizeof(EncodedCell::bytes)];
  char* to = out;
  std::size_t toLeft = sizeof out;
  // One descriptor serves all 256 glyphs, so whatever state a failed conversion left has to be
  // cleared first.
  iconv(cd, nullptr, nullptr, nullptr, nullptr);  // the initial shift state
  if (iconv(cd, &from, &fromLeft, &to, &toLeft) == static_cast<std::size_t>(-1) || fromLeft != 0)
    return {};
  // Puts out what returns the set to its initial state, so that a glyph's bytes can stand in any
  // order in a line. Where this is an escape sequence, the control byte test below turns the glyph
  // down.
  if (iconv(cd, nullptr, nullptr, &to, &toLeft) == static_cast<std::size_t>(-1)) return {};
  const std::string bytes(out, static_cast<std::size_t>(to - out));
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) return {};
  }
  return bytes;
}

}  // namespace

CellEncodingTable localeGlyphs(std::string_view codeset) {
  if (isUtf8(codeset)) return utf8Glyphs();
  CellEncodingTable table;
  const iconv_t cd = iconv_open(std::string(codeset).c_str(), "UTF-8");
  for (std::size_t b = 0; b < 256; ++b) {
    const auto byte = static_cast<std::uint8_t>(b);  // b < 256
    std::string bytes;
    // If iconv_open failed, bytes stays empty for each glyph and the whole table becomes ASCII.
    if (cd != reinterpret_cast<iconv_t>(-1)) bytes = converted(cd, cp437::toUtf8(byte));
    if (bytes.empty()) bytes = std::string(1, cp437::nearestAscii(byte));
    table[b] = encoded(bytes);
  }
  if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
  return table;
}

void PlainTextWriter::row(std::span<const kit::Cell> cells, int, RowEnd end) {
  lineBegun_ = end == RowEnd::Open && !cells.empty();
  // Room is reserved for MAX_CELL_BYTES a cell, so a long row goes out in parts that keep each
  // request within Output::MAX_RESERVE.
  constexpr std::size_t CHUNK = Output::MAX_RESERVE / MAX_CELL_BYTES;
  while (!cells.empty()) {
    const std::span<const kit::Cell> part = cells.first(std::min(CHUNK, cells.size()));
    char* at = out_.reserve(part.size() * MAX_CELL_BYTES);
    out_.advance(encodeCells(glyphs_, part.data(), part.data() + part.size(), at));
    cells = cells.subspan(part.size());
  }
  if (end != RowEnd::Open) out_.put("\n");
}

void PlainTextWriter::pageEnd() {
  if (lineBegun_) out_.put("\n");
  lineBegun_ = false;
}

}  // namespace vantorel::viewer
