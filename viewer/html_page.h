// A display file as one self-contained HTML page, for the web: every page of
// the file (what stands between two clears) on an 80-column black screen of
// its own, in the colours of the VGA palette, blinking cells blinking (and
// still for readers who ask for reduced motion), lines longer than 80 cells
// wrapped as a terminal wraps them. The page needs nothing from outside: its
// style is in its head and it loads nothing.
//
// Each screen is a <pre class="screen">, a row a line of it; each run of
// cells of a row in one attribute other than light grey on black a <span>
// with the classes of its colours: fX the foreground (X a hexadecimal
// digit), bX the background (0-7), k blink. Text is escaped; every byte is
// its code page 437 glyph.
#pragma once

#include <string>
#include <string_view>

#include "viewer/display_file.h"
#include "viewer/cell_encoding.h"
#include "viewer/output.h"

namespace vantorel::viewer {

// Text for HTML: the UTF-8 of text (its invalid bytes as U+FFFD, control
// characters as U+FFFD too) with '&', '<', '>' and '"' as character
// references; for a title or an attribute value.
std::string htmlEscaped(std::string_view text);

class HtmlWriter final : public DisplaySink {
 public:
  // The title (the file's name, unescaped) goes into <title>.
  HtmlWriter(Output& out, std::string_view title);

  void text(std::string_view cells, TextAttr attr) override;
  void lineEnd(TextAttr attr) override;
  void clearScreen(TextAttr attr) override;
  // Closes the last screen and the page; a file that showed nothing still
  // gets one empty screen.
  void finish();

 private:
  void openScreen();
  void closeScreen();
  // A row's spans end with it.
  void endRow();
  void setSpan(TextAttr attr);

  Output& out_;
  bool screenOpen_ = false;
  int screens_ = 0;
  int column_ = 0;
  int span_ = -1;  // the attribute of the open <span>; -1: none
};

}  // namespace vantorel::viewer
