// Wildcat display files, read as the BBS hands them to a caller with an
// ANSI terminal.
//
// The file is DOS text in code page 437 (CR LF ends a line, Ctrl-Z ends the
// file) with two kinds of @-code in it:
//   @XY@   a colour: X the background character, Y the foreground
//          character, read as the editor previews them (colour_code.h): two
//          hexadecimal digits give the attribute 0xXY; any other printable
//          ASCII character but '@' and the lower-case letters stands too,
//          with the editor's attribute for it;
//   @CLS@  clears the caller's screen and homes the cursor.
// Anything else between two @ (@PAUSE@, @MORE@, @0f@, @@@@, a code cut by
// the end of its line or of the file) is text, byte for byte. The colours
// start as light grey on black (0x07) and hold across line ends and clears
// until a code changes them.
//
// Errors: readDisplayFile returns 0 or an errno value.
#pragma once

#include <cstddef>
#include <cstdint>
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
  explicit DisplayDecoder(DisplaySink& sink, TextAttr attr = START_ATTR) : sink_(sink), attr_(attr) {}

  void feed(std::string_view text);
  // The end of the file: a code still held back is text after all.
  void finish();

  TextAttr attr() const { return attr_; }
  // How many bytes of text fed so far stand before the end of the last
  // clear: during the sink's clearScreen(), where the new page begins.
  std::uint64_t clearEnd() const { return clearEnd_; }

 private:
  // Text without a line end; endsLine says whether a line end follows it.
  void feedSegment(std::string_view segment, bool endsLine);
  // Decides what the bytes held back are, taking more from text as needed;
  // returns how many bytes of text it used.
  std::size_t resolveHeld(std::string_view text, bool final);

  void clearAt(const char* end);

  DisplaySink& sink_;
  TextAttr attr_;
  const char* feedStart_ = nullptr;  // the text of the feed() under way
  std::uint64_t fedBefore_ = 0;      // bytes of text fed before it
  std::uint64_t clearEnd_ = 0;
  // The start of a code cut by the end of a piece: at most four bytes.
  char held_[8] = {};
  std::size_t heldLength_ = 0;
};

// Reads a whole display file from an open descriptor, as DOS text, into a
// sink. Returns 0, or the errno of a read that failed (what was read before
// it has been handed over).
int readDisplayFile(int fd, DisplaySink& sink);

}  // namespace vantorel::viewer
