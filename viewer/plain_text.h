// A display file as plain text for a terminal that cannot be driven (TERM
// dumb, unknown or unset): no escape sequences and no control bytes but the
// LF that ends each line, every cell as its code page 437 glyph in the
// locale's character set, or as the nearest printable ASCII character where
// that set has no such glyph. Each of the screen's rows (screen_model.h) is
// a line, a full one too: what a caller saw row by row, for a file, a pipe
// or a terminal, whatever its width. A clear starts a new line, when the
// line it stands on holds anything.
//
// Errors: none; the output keeps its own.
#pragma once

#include <string_view>

#include "viewer/cell_encoding.h"
#include "viewer/display_file.h"
#include "viewer/output.h"
#include "viewer/screen_model.h"

namespace vantorel::viewer {

// The 256 glyphs in the character set of that name, as nl_langinfo(CODESET)
// gives it ("UTF-8", "ISO-8859-1", "ANSI_X3.4-1968"). An encoding iconv does
// not know gets the ASCII look-alikes.
CellEncodingTable localeGlyphs(std::string_view codeset);

class PlainTextWriter final : public RowSink {
 public:
  PlainTextWriter(Output& out, const CellEncodingTable& glyphs) : out_(out), glyphs_(glyphs) {}

  void row(std::span<const kit::Cell> cells, int lineEndAttr, RowEnd end) override;
  void pageEnd() override;
  void fileEnd() override {}

 private:
  Output& out_;
  const CellEncodingTable& glyphs_;
  bool lineBegun_ = false;
};

}  // namespace vantorel::viewer
