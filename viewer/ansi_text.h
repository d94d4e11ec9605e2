// A display file as ANSI text: what a caller's ANSI terminal receives, with
// SGR sequences for the colours, for an .ans file (code page 437 bytes) or
// for today's terminals, web pages and mail (UTF-8).
//
// Colours: DOS numbers them blue 1 and red 4, ANSI the other way round; a
// bright foreground (8-15) is written as bold on the dark colour, a blinking
// background (8-F) as blink (SGR 5) on the dark one. A sequence is written
// only where the colours change before a cell, a line end or a clear, and
// holds only what changes; turning bright or blink off takes a reset (SGR 0),
// after which both colours are set again. The first sequence starts from a
// reset, since the terminal's state is not known.
//
// With iCE colours the blink bit means a bright background: in UTF-8 a
// background 8-15 is written as SGR 100-107 and nothing blinks; code page
// 437 keeps the blink bit as SGR 5, for a reader that learns of iCE colours
// elsewhere.
//
// The text is the screen's rows (screen_model.h), each ended by CR LF but a
// full one in code page 437, which leaves the wrap to the terminal as
// ANSI.SYS and .ans readers do it. A terminal of today holds the cursor at
// the end of a full row until the next cell comes, so in UTF-8 a full row
// takes its CR LF too, and every row is a line. A clear is written
// as cursor home and erase display, on black (light grey on black first).
// Every byte is one cell: in UTF-8 its glyph; in code page 437 the byte
// itself, but for the control bytes a terminal acts on (see cp437Bytes()).
// After the last byte the terminal is reset (SGR 0), when any colour was
// set.
#pragma once

#include <string>

#include "viewer/cell_encoding.h"
#include "viewer/display_file.h"
#include "viewer/output.h"
#include "viewer/screen_model.h"

namespace vantorel::viewer {

enum class TextCharset { Cp437, Utf8 };

inline constexpr std::string_view ANSI_CLEAR = "\033[H\033[2J";
inline constexpr std::string_view ANSI_RESET = "\033[0m";

// The most bytes writeSgrChange() writes: "\033[0;1;5;37;107m" and more.
inline constexpr std::size_t MAX_SGR_BYTES = 16;

// Writes at out the SGR sequence that takes a terminal from the colours
// `from` (-1: not known) to `to`, nothing when they are the same; with
// brightBackgrounds the blink bit is a bright background (SGR 100-107).
// Returns the end of what was written.
char* writeSgrChange(char* out, int from, TextAttr to, bool brightBackgrounds = false);

// The same as a string.
std::string sgrChange(int from, TextAttr to, bool brightBackgrounds = false);

class AnsiWriter final : public RowSink {
 public:
  AnsiWriter(Output& out, TextCharset charset, bool ice = false);

  void row(std::span<const kit::Cell> cells, int lineEndAttr, RowEnd end) override;
  void pageEnd() override;
  // The reset, when any colour was set.
  void fileEnd() override;

 private:
  void show(TextAttr attr);
  void lineBreak(int attr);

  Output& out_;
  const CellEncodingTable& glyphs_;
  bool brightBackgrounds_;
  bool deferredWrap_;          // the terminal holds the cursor at a full row's end
  int shown_ = -1;  // the colours the terminal is in; -1: not known yet
};

}  // namespace vantorel::viewer
