// A Wildcat display file, taken as the BBS hands it to a caller with an ANSI
// terminal.
//
// The file is DOS text in code page 437 (CR LF ends a line, a Ctrl-Z ends the
// file) with two kinds of @-code in it:
//   @XY@   a colour: X the background, Y the foreground, each an upper-case
//          hexadecimal digit 0-9 or A-F; the attribute byte is 0xXY, so a
//          background of 8-F blinks and a foreground of 8-F is bright;
//   @CLS@  clears the caller's screen (and puts the cursor home).
// Anything else between two @ (@PAUSE@, @MORE@, @0f@, @@, a code cut by the
// end of its line or of the file) is no code and stays text, byte for byte.
// The colours start as light grey on black (0x07) and hold across line ends
// and clears until a code changes them.
#pragma once

#include <cstddef>
#include <string_view>

#include "common/screen/screen.h"

namespace vantorel::viewer {

// The colours a caller's terminal starts in.
inline constexpr TextAttr START_ATTR = 0x07;

// What the file says, in order. The text handed over never holds a line end;
// every byte of it is one cell on the caller's screen. A line end and a
// clear come with the colours in force where they stand.
class DisplaySink {
 public:
  virtual ~DisplaySink() = default;
  virtual void text(std::string_view cells, TextAttr attr) = 0;
  virtual void lineEnd(TextAttr attr) = 0;
  virtual void clearScreen(TextAttr attr) = 0;
};

// Turns the file's text, with LF line ends (as the DOS text reader hands it
// out), into what it says. The text may come in pieces cut anywhere: a code
// cut by the end of a piece is held back until the next one tells whether it
// is a code.
class DisplayDecoder {
 public:
  explicit DisplayDecoder(DisplaySink& sink) : sink_(sink) {}

  void feed(std::string_view text);
  // The end of the file: a code still held back is text after all.
  void finish();

  TextAttr attr() const { return attr_; }

 private:
  // Text without a line end; endsLine says whether a line end follows it.
  void feedSegment(std::string_view segment, bool endsLine);
  // Decides what the bytes held back are, taking more from text as needed;
  // returns how many bytes of text it used.
  std::size_t resolveHeld(std::string_view text, bool final);

  DisplaySink& sink_;
  TextAttr attr_ = START_ATTR;
  // The start of a code cut by the end of a piece: at most four bytes.
  char held_[8] = {};
  std::size_t heldLength_ = 0;
};

// Reads a whole display file from an open descriptor, as DOS text, into a
// sink. Returns 0, or the errno of a read that failed (what was read before
// it has been handed over).
int readDisplayFile(int fd, DisplaySink& sink);

}  // namespace vantorel::viewer
