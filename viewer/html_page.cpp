#include "viewer/html_page.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "common/text/dos_colours.h"
#include "common/text/utf8.h"

namespace vantorel::viewer {

namespace {

constexpr char HEX_DIGITS[] = "0123456789ABCDEF";

// VGA blinks every 16 frames of its 70 Hz: on for 0.23 s, off for 0.23 s.
// Rows are as tall as the glyphs of the usual monospace fonts, so that box
// lines join from row to row; a run of colour is a block of a row's full
// height, so that its background leaves no gap between rows.
constexpr std::string_view STYLE_START =
    "html{background:#1c1c1c}\n"
    "body{margin:0;padding:16px}\n"
    ".screen{box-sizing:content-box;width:";
constexpr std::string_view STYLE_AFTER_WIDTH =
    "ch;min-height:28.75em;margin:0 auto 16px;padding:0;"
    "overflow:hidden;background:#000000;color:#AAAAAA;"
    "font:16px/1.15 \"DejaVu Sans Mono\",\"Liberation Mono\",Consolas,monospace;white-space:pre}\n"
    ".screen span{display:inline-block;vertical-align:top;height:1.15em}\n";
constexpr std::string_view STYLE_END =
    ".k{animation:vga-blink .46s step-end infinite}\n"
    "@keyframes vga-blink{50%{color:transparent}}\n"
    "@media (prefers-reduced-motion:reduce){.k{animation:none}}\n";

std::string hexColour(int dosColour) {
  char text[8];
  std::snprintf(text, sizeof text, "#%06X", static_cast<unsigned>(vgaRgbOfDos(dosColour)));
  return text;
}

// columns: the screen's width, 80 unless the file's SAUCE record says more.
std::string style(bool ice, int columns) {
  std::string s(STYLE_START);
  s += std::to_string(columns);
  s += STYLE_AFTER_WIDTH;
  for (int c = 0; c < 16; ++c) s += std::string(".f") + HEX_DIGITS[c] + "{color:" + hexColour(c) + "}\n";
  for (int c = 0; c < (ice ? 16 : 8); ++c)
    s += std::string(".b") + HEX_DIGITS[c] + "{background:" + hexColour(c) + "}\n";
  return s += STYLE_END;
}

// The longest tag of spanTags(), and the closing tag.
constexpr std::size_t MAX_SPAN_BYTES = sizeof "<span class=\"fF bF k\">" - 1;
constexpr std::string_view SPAN_END = "</span>";

// The <span> of each attribute; none for light grey on black, the screen's own.
std::array<std::string, 256> makeSpanTags(bool ice) {
    std::array<std::string, 256> t;
    for (int attr = 0; attr < 256; ++attr) {
      if (attr == START_ATTR) continue;
      std::string classes;
      const auto add = [&](std::string name) {
        if (!classes.empty()) classes += ' ';
        classes += name;
      };
      if ((attr & 0x0F) != 7) add(std::string("f") + HEX_DIGITS[attr & 0x0F]);
      const int background = (attr >> 4) & (ice ? 15 : 7);
      if (background != 0) add(std::string("b") + HEX_DIGITS[background]);
      if ((attr & 0x80) && !ice) add("k");
      t[static_cast<std::size_t>(attr)] = "<span class=\"" + classes + "\">";
    }
    return t;
}

const std::array<std::string, 256>& spanTags(bool ice) {
  static const std::array<std::string, 256> plain = makeSpanTags(false);
  static const std::array<std::string, 256> bright = makeSpanTags(true);
  return ice ? bright : plain;
}

}  // namespace

std::string htmlEscaped(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t length;
    char32_t cp = utf8::decodeReplacing(text.substr(i), length);
    i += length;
    if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0)) cp = utf8::REPLACEMENT_CHARACTER;
    switch (cp) {
      case U'&':
        out += "&amp;";
        break;
      case U'<':
        out += "&lt;";
        break;
      case U'>':
        out += "&gt;";
        break;
      case U'"':
        out += "&quot;";
        break;
      default:
        utf8::appendUtf8(out, cp);
    }
  }
  return out;
}

HtmlWriter::HtmlWriter(Output& out, std::string_view title, bool ice, int columns)
    : out_(out), spans_(spanTags(ice)) {
  out_.put(
      "<!DOCTYPE html>\n"
      "<html lang=\"en\">\n"
      "<head>\n"
      "<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<title>");
  out_.put(htmlEscaped(title));
  out_.put("</title>\n<style>\n");
  out_.put(style(ice, columns));
  out_.put("</style>\n</head>\n<body>\n<main>\n");
}

void HtmlWriter::openScreen() {
  // The parser drops one line feed right after <pre>: this one, so that a
  // first row that is empty stays.
  out_.put("<pre class=\"screen\">\n");
  screenOpen_ = true;
  rowBreakDue_ = false;
  ++screens_;
}

void HtmlWriter::closeScreen() {
  if (!screenOpen_) return;
  out_.put("</pre>\n");
  screenOpen_ = false;
}

void HtmlWriter::row(std::span<const kit::Cell> cells, int, RowEnd end) {
  if (!screenOpen_) openScreen();
  if (rowBreakDue_) out_.put("\n");
  const CellEncodingTable& glyphs = htmlGlyphs();
  constexpr std::size_t PER_CELL = MAX_CELL_BYTES + MAX_SPAN_BYTES + SPAN_END.size();
  constexpr std::size_t CHUNK = Output::MAX_RESERVE / PER_CELL - 1;
  int span = START_ATTR;  // a row's spans end with it
  while (!cells.empty()) {
    const std::span<const kit::Cell> part = cells.first(std::min(CHUNK, cells.size()));
    char* at = out_.reserve((part.size() + 1) * PER_CELL);
    const kit::Cell* cell = part.data();
    const kit::Cell* const stop = cell + part.size();
    while (cell < stop) {
      if (cell->attr != span) {
        if (span != START_ATTR) at = std::copy(SPAN_END.begin(), SPAN_END.end(), at);
        const std::string& tag = spans_[cell->attr];
        at = std::copy(tag.begin(), tag.end(), at);
        span = cell->attr;
      }
      const kit::Cell* const runEnd = attrRunEnd(cell, stop);
      at = encodeCells(glyphs, cell, runEnd, at);
      cell = runEnd;
    }
    out_.advance(at);
    cells = cells.subspan(part.size());
  }
  if (span != START_ATTR) out_.put(SPAN_END);
  if (end == RowEnd::LineEnd) out_.put("\n");
  rowBreakDue_ = end == RowEnd::Wrapped;
}

void HtmlWriter::pageEnd() { closeScreen(); }

void HtmlWriter::fileEnd() {
  closeScreen();
  if (screens_ == 0) {
    openScreen();
    closeScreen();
  }
  out_.put("</main>\n</body>\n</html>\n");
}

}  // namespace vantorel::viewer
