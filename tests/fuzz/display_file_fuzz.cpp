// Decodes arbitrary text as a Wildcat display file: whole, cut in two at a
// point the input chooses, and a byte at a time, and checks that all three
// say the same; for text without ESC or CR, also what a plain reading that
// looks for a code at every '@' of each line says. Then runs the screen, the
// page builder and the writers over it, checking that the pages do not
// depend on the cuts and that no row passes the 80th column.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "common/text/colour_code.h"
#include "viewer/ansi_text.h"
#include "viewer/display_file.h"
#include "viewer/html_page.h"
#include "viewer/pages.h"

namespace {

using namespace vantorel;
using namespace vantorel::viewer;

struct Trace final : DisplaySink {
  std::string events;  // c attr byte for each cell, n attr for a line end, k for a clear
  void text(std::string_view cells, TextAttr attr) override {
    if (cells.empty() || cells.find('\n') != std::string_view::npos) std::abort();
    for (char c : cells) {
      events += 'c';
      events += static_cast<char>(attr);
      events += c;
    }
  }
  void lineEnd(TextAttr attr) override {
    events += 'n';
    events += static_cast<char>(attr);
  }
  void clearScreen(TextAttr) override { events += 'k'; }
  void carriageReturn() override { events += 'r'; }
  void moveCursor(CursorMove move, int count) override {
    if (count < 1) std::abort();
    events += 'm' + std::to_string(static_cast<int>(move)) + ',' + std::to_string(count);
  }
  void setCursor(int row, int column) override {
    if (row < 0 || column < 0) std::abort();
    events += 'h' + std::to_string(row) + ',' + std::to_string(column);
  }
  void saveCursor() override { events += 's'; }
  void restoreCursor() override { events += 'u'; }
  void eraseToRowEnd(TextAttr attr) override {
    events += 'K';
    events += static_cast<char>(attr);
  }
};

// X and Y of a colour code: printable ASCII but lower-case letters and '@'.
bool isCodeCharacter(char c) { return c >= ' ' && c <= '~' && !(c >= 'a' && c <= 'z') && c != '@'; }

std::string plainReading(std::string_view text) {
  std::string events;
  TextAttr attr = START_ATTR;
  for (std::size_t i = 0; i < text.size();) {
    const std::string_view rest = text.substr(i);
    if (rest[0] == '\n') {
      events += 'n';
      events += static_cast<char>(attr);
      ++i;
    } else if (rest.size() >= 4 && rest[0] == '@' && isCodeCharacter(rest[1]) &&
               isCodeCharacter(rest[2]) && rest[3] == '@') {
      attr = colour_code::colourAttr(rest[1], rest[2]);
      i += 4;
    } else if (rest.starts_with("@CLS@")) {
      events += 'k';
      i += 5;
    } else {
      events += 'c';
      events += static_cast<char>(attr);
      events += rest[0];
      ++i;
    }
  }
  return events;
}

std::string decoded(std::string_view text, std::size_t cut, bool byteByByte) {
  Trace trace;
  DisplayDecoder decoder(trace);
  if (byteByByte) {
    for (std::size_t i = 0; i < text.size(); ++i) decoder.feed(text.substr(i, 1));
  } else {
    decoder.feed(text.substr(0, cut));
    decoder.feed(text.substr(cut));
  }
  decoder.finish();
  return trace.events;
}

// The pages as rows of cells, for comparing.
std::string pagesText(const std::vector<Page>& pages) {
  std::string text;
  for (const Page& page : pages) {
    for (int row = 0; row < page.rows(); ++row) {
      const auto cells = page.row(row);
      if (cells.size() > 80) std::abort();
      for (const kit::Cell& cell : cells) {
        text += static_cast<char>(cell.ch);
        text += static_cast<char>(cell.attr);
      }
      text += '|';
    }
    text += '#';
  }
  return text;
}

std::string paged(std::string_view text, std::size_t cut) {
  PageBuilder builder;
  DisplayDecoder decoder(builder);
  decoder.feed(text.substr(0, cut));
  decoder.feed(text.substr(cut));
  decoder.finish();
  return pagesText(builder.takePages());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::size_t cut = text.empty() ? 0 : data[0] % (text.size() + 1);
  const std::string whole = decoded(text, text.size(), false);
  if (text.find_first_of("\x1B\r") == std::string_view::npos && whole != plainReading(text)) std::abort();
  if (decoded(text, cut, false) != whole) std::abort();
  if (decoded(text, 0, true) != whole) std::abort();

  if (paged(text, cut) != paged(text, text.size())) std::abort();

  static const int devNull = ::open("/dev/null", O_WRONLY);
  Output out(devNull);
  HtmlWriter html(out, text.substr(0, 16));
  DisplayDecoder toHtml(html);
  toHtml.feed(text);
  toHtml.finish();
  AnsiWriter ansi(out, data[0] & 1 ? TextCharset::Utf8 : TextCharset::Cp437, (data[0] & 2) != 0);
  DisplayDecoder toAnsi(ansi);
  toAnsi.feed(text);
  toAnsi.finish();
  out.flush();
  return 0;
}
