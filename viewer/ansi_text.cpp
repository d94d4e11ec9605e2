#include "viewer/ansi_text.h"

#include "common/terminal/curses_colours.h"

namespace vantorel::viewer {

namespace {

// Bright as bold, blink as blink, DOS colours in ANSI order.
constexpr kit::ColourDepth ANSI_DEPTH = kit::ColourDepth::Eight;

}  // namespace

std::string sgrChange(int from, TextAttr to) {
  const kit::CellLook next = kit::lookOf(to, ANSI_DEPTH);
  if (from < 0) return kit::sgrOf(next, ANSI_DEPTH);
  if (from == to) return "";
  const kit::CellLook now = kit::lookOf(static_cast<TextAttr>(from), ANSI_DEPTH);
  if ((now.bold && !next.bold) || (now.blink && !next.blink)) return kit::sgrOf(next, ANSI_DEPTH);
  std::string change = "\033[";
  const auto add = [&](char first, int digit) {
    if (change.size() > 2) change += ';';
    change += first;
    if (digit >= 0) change += static_cast<char>('0' + digit);
  };
  if (next.bold && !now.bold) add('1', -1);
  if (next.blink && !now.blink) add('5', -1);
  if (next.fg != now.fg) add('3', next.fg);
  if (next.bg != now.bg) add('4', next.bg);
  return change + 'm';
}

AnsiWriter::AnsiWriter(Output& out, TextCharset charset)
    : out_(out), glyphs_(charset == TextCharset::Utf8 ? utf8Glyphs() : cp437Bytes()) {}

void AnsiWriter::show(TextAttr attr) {
  if (shown_ == attr) return;
  out_.put(sgrChange(shown_, attr));
  shown_ = attr;
}

void AnsiWriter::text(std::string_view cells, TextAttr attr) {
  show(attr);
  constexpr std::size_t CHUNK = Output::MAX_ROOM / MAX_GLYPH_BYTES;
  while (!cells.empty()) {
    const std::string_view part = cells.substr(0, CHUNK);
    out_.advance(encodeCells(glyphs_, part, out_.room(part.size() * MAX_GLYPH_BYTES)));
    cells.remove_prefix(part.size());
  }
}

void AnsiWriter::lineEnd(TextAttr attr) {
  show(attr);
  out_.put("\r\n");
}

void AnsiWriter::clearScreen(TextAttr) {
  show(START_ATTR);
  out_.put(ANSI_CLEAR);
}

void AnsiWriter::finish() {
  if (shown_ >= 0) out_.put(ANSI_RESET);
}

}  // namespace vantorel::viewer
