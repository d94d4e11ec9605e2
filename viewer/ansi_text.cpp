#include "viewer/ansi_text.h"

#include "common/text/dos_colours.h"

namespace vantorel::viewer {

namespace {

// An attribute as an eight-colour ANSI terminal shows it: the ANSI numbers
// of the dark colours, intensity as bold, blink as blink.
struct AnsiLook {
  int fg, bg;
  bool bold, blink;
};

AnsiLook ansiLookOf(TextAttr attr) {
  return {ansiOfDosColour(attr & 0x07), ansiOfDosColour((attr >> 4) & 0x07), (attr & 0x08) != 0,
          (attr & 0x80) != 0};
}

// An ANSI colour 0-7 as its SGR digit; the cast keeps '0'-'7'.
char digitOf(int colour) { return static_cast<char>('0' + (colour & 7)); }

// The SGR that sets a look from a reset: "\033[0;...m".
std::string fullSgr(const AnsiLook& look) {
  std::string s = "\033[0";
  if (look.bold) s += ";1";
  if (look.blink) s += ";5";
  s += ";3";
  s += digitOf(look.fg);
  s += ";4";
  s += digitOf(look.bg);
  return s += 'm';
}

}  // namespace

std::string sgrChange(int from, TextAttr to) {
  const AnsiLook next = ansiLookOf(to);
  if (from < 0) return fullSgr(next);
  if (from == to) return "";
  // from is an attribute here: 0-255.
  const AnsiLook now = ansiLookOf(static_cast<TextAttr>(from));
  if ((now.bold && !next.bold) || (now.blink && !next.blink)) return fullSgr(next);
  std::string change = "\033[";
  const auto add = [&](const std::string& parameter) {
    if (change.size() > 2) change += ';';
    change += parameter;
  };
  if (next.bold && !now.bold) add("1");
  if (next.blink && !now.blink) add("5");
  if (next.fg != now.fg) add({'3', digitOf(next.fg)});
  if (next.bg != now.bg) add({'4', digitOf(next.bg)});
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
  constexpr std::size_t CHUNK = Output::MAX_RESERVE / MAX_CELL_BYTES;
  while (!cells.empty()) {
    const std::string_view part = cells.substr(0, CHUNK);
    out_.advance(encodeCells(glyphs_, part, out_.reserve(part.size() * MAX_CELL_BYTES)));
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
