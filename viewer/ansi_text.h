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
// Lines end in CR LF. A clear is written as cursor home and erase display, on
// black (light grey on black first). Every byte is one cell: in UTF-8 its
// glyph; in code page 437 the byte itself, but for the control bytes a
// terminal acts on (see cp437Bytes()). After the last byte the terminal is
// reset (SGR 0), when any colour was set.
#pragma once

#include <string>

#include "viewer/display_file.h"
#include "viewer/cell_encoding.h"
#include "viewer/output.h"

namespace vantorel::viewer {

enum class TextCharset { Cp437, Utf8 };

inline constexpr std::string_view ANSI_CLEAR = "\033[H\033[2J";
inline constexpr std::string_view ANSI_RESET = "\033[0m";

// The SGR sequence that takes a terminal from the colours `from` (-1: not
// known) to `to`; "" when they are the same.
std::string sgrChange(int from, TextAttr to);

class AnsiWriter final : public DisplaySink {
 public:
  AnsiWriter(Output& out, TextCharset charset);

  void text(std::string_view cells, TextAttr attr) override;
  void lineEnd(TextAttr attr) override;
  void clearScreen(TextAttr attr) override;
  // Ends the text: the reset, when any colour was set.
  void finish();

 private:
  void show(TextAttr attr);

  Output& out_;
  const CellEncodingTable& glyphs_;
  int shown_ = -1;  // the colours the terminal is in; -1: not known yet
};

}  // namespace vantorel::viewer
