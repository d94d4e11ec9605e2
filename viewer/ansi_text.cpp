/*
 * Turns rows of coloured cells into a terminal byte stream, writing a colour sequence only where
 * the colours differ from those last sent. The stateless writeSgrChange() works out the shortest
 * step between two attributes. AnsiWriter remembers the last attribute in shown_ across rows and
 * pages, so each sequence it sends must be matched by an update of shown_, or later steps start
 * from the wrong colours.
 */
#include "viewer/ansi_text.h"

#include <algorithm>
#include <cstring>

namespace vantorel::viewer {

namespace {

// An ANSI colour digit '0'-'7' for each DOS colour 0-7.
constexpr char ANSI_DIGIT[8] = {'0', '4', '2', '6', '1', '5', '3', '7'};

char fgDigit(TextAttr attr) { return ANSI_DIGIT[attr & 0x07]; }
char bgDigit(TextAttr attr) { return ANSI_DIGIT[(attr >> 4) & 0x07]; }

}  // namespace

char* writeSgrChange(char* out, int from, TextAttr to, bool brightBackgrounds) {
  if (from == to) return out;
  // The bits that only a reset turns off: intensity, and blink where it
  // blinks.
  const int resetBits = brightBackgrounds ? 0x08 : 0x88;
  *out++ = '\033';
  *out++ = '[';
  const auto background = [&](char* at) {
    if (brightBackgrounds && (to & 0x80)) {
      *at++ = '1';
      *at++ = '0';
    } else {
      *at++ = '4';
    }
    *at++ = bgDigit(to);
    return at;
  };
  // An unknown state or a bit going off needs the reset. From 0x1F to 0x17 bit 0x08 goes off,
  // giving "0;37;44".
  if (from < 0 || (from & ~to & resetBits) != 0) {
    *out++ = '0';
    if (to & 0x08) *out++ = ';', *out++ = '1';
    if (to & 0x80 & resetBits) *out++ = ';', *out++ = '5';
    *out++ = ';';
    *out++ = '3';
    *out++ = fgDigit(to);
    *out++ = ';';
    out = background(out);
  } else {
    // Here bits 0x08 and 0x80 can only have come on, or the reset branch would have run. From 0x07
    // to 0x1F changed is 0x18, giving "1;44".
    const int changed = from ^ to;
    bool first = true;
    const auto separate = [&] {
      if (!first) *out++ = ';';
      first = false;
    };
    if (changed & to & 0x08) separate(), *out++ = '1';
    if (changed & to & 0x80 & resetBits) separate(), *out++ = '5';
    if (changed & 0x07) separate(), *out++ = '3', *out++ = fgDigit(to);
    // With bright backgrounds bit 0x80 selects the background code itself, so its change alone
    // rewrites the background.
    if (changed & (brightBackgrounds ? 0xF0 : 0x70)) separate(), out = background(out);
  }
  *out++ = 'm';
  return out;
}

std::string sgrChange(int from, TextAttr to, bool brightBackgrounds) {
  char sequence[MAX_SGR_BYTES];
  // The buffer gets no terminating NUL, so the length comes from the returned end.
  const char* end = writeSgrChange(sequence, from, to, brightBackgrounds);
  return std::string(sequence, static_cast<std::size_t>(end - sequence));
}

AnsiWriter::AnsiWriter(Output& out, TextCharset charset, bool ice)
    : out_(out),
      glyphs_(charset == TextCharset::Utf8 ? utf8Glyphs() : cp437Bytes()),
      brightBackgrounds_(ice && charset == TextCharset::Utf8),
      deferredWrap_(charset == TextCharset::Utf8) {}

void AnsiWriter::show(TextAttr attr) {
  if (shown_ == attr) return;
  char* at = out_.reserve(MAX_SGR_BYTES);
  out_.advance(writeSgrChange(at, shown_, attr, brightBackgrounds_));
  shown_ = attr;
}

void AnsiWriter::lineBreak(int attr) {
  if (attr >= 0) show(static_cast<TextAttr>(attr));  // an attribute: 0-255
  out_.put("\r\n");
}

void AnsiWriter::row(std::span<const kit::Cell> cells, int lineEndAttr, RowEnd end) {
  // Sized for the worst case, a colour change before every cell, so that one reservation stays
  // within MAX_RESERVE.
  constexpr std::size_t CHUNK = Output::MAX_RESERVE / (MAX_CELL_BYTES + MAX_SGR_BYTES);
  while (!cells.empty()) {
    const std::span<const kit::Cell> part = cells.first(std::min(CHUNK, cells.size()));
    char* at = out_.reserve(part.size() * (MAX_CELL_BYTES + MAX_SGR_BYTES));
    const kit::Cell* cell = part.data();
    const kit::Cell* const stop = cell + part.size();
    while (cell < stop) {
      // At -1 shown_ matches no attribute, so the first cell always writes a sequence.
      if (cell->attr != shown_) {
        at = writeSgrChange(at, shown_, cell->attr, brightBackgrounds_);
        shown_ = cell->attr;
      }
      const kit::Cell* const runEnd = attrRunEnd(cell, stop);
      at = encodeCells(glyphs_, cell, runEnd, at);
      cell = runEnd;
    }
    out_.advance(at);
    cells = cells.subspan(part.size());
  }
  if (end == RowEnd::LineEnd) {
    lineBreak(lineEndAttr);
  } else if (end == RowEnd::Wrapped && deferredWrap_) {
    // Today's terminals hold the cursor at the end of a full row: the line
    // end ANSI.SYS's wrap stood for, so that every row is a line.
    lineBreak(-1);
  }
}

void AnsiWriter::pageEnd() {
  // The colours go first because many terminals erase with the current background.
  show(START_ATTR);
  out_.put(ANSI_CLEAR);
}

void AnsiWriter::fileEnd() {
  if (shown_ >= 0) out_.put(ANSI_RESET);
}

}  // namespace vantorel::viewer
