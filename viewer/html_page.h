// A display file as one self-contained HTML page, for the web: every page of
// the file (what stands between two clears) on a black screen of its own,
// 80 columns wide (or as wide as its SAUCE record says), in the colours of
// the VGA palette, blinking cells blinking (and still for readers who ask
// for reduced motion), the rows as the screen (screen_model.h) leaves them.
// The page needs nothing from outside: its style is in its head and it
// loads nothing.
//
// Each screen is a <pre class="screen">, a row a line of it; each run of
// cells of a row in one attribute other than light grey on black a <span>
// with the classes of its colours: fX the foreground (X a hexadecimal
// digit), bX the background (0-7), k blink; with iCE colours the blink bit
// is a bright background instead (bX 8-F) and nothing blinks. Text is
// escaped; every byte is its code page 437 glyph.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "viewer/cell_encoding.h"
#include "viewer/display_file.h"
#include "viewer/output.h"
#include "viewer/screen_model.h"

namespace vantorel::viewer {

// Text for HTML: the UTF-8 of text (its invalid bytes as U+FFFD, control
// characters as U+FFFD too) with '&', '<', '>' and '"' as character
// references; for a title or an attribute value.
std::string htmlEscaped(std::string_view text);

class HtmlWriter final : public RowSink {
 public:
  // The title (the file's name, unescaped) goes into <title>.
  // columns: the width of each screen, in cells.
  HtmlWriter(Output& out, std::string_view title, bool ice = false, int columns = kit::SCREEN_COLS);

  void row(std::span<const kit::Cell> cells, int lineEndAttr, RowEnd end) override;
  void pageEnd() override;
  // Closes the last screen and the page; a file that showed nothing still
  // gets one empty screen.
  void fileEnd() override;

 private:
  void openScreen();
  void closeScreen();

  Output& out_;
  const std::array<std::string, 256>& spans_;
  bool screenOpen_ = false;
  bool rowBreakDue_ = false;  // a full row waits for its line break
  int screens_ = 0;
};

}  // namespace vantorel::viewer
