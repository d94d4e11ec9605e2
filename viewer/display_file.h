// Wildcat display files, read as the BBS hands them to a caller with an
// ANSI terminal (MS-DOS ANSI.SYS on an 80 x 25 VGA text screen).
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
// The ANSI escape sequences such files hold act as ANSI.SYS acts on them,
// in the order they come among the @-codes. ESC [ params final (params
// decimal numbers split by ';', an empty one 0):
//   m      SGR: 0 light grey on black, reverse and concealed off; 1 the
//          intensity bit; 5 the blink bit; 7 reverse; 8 concealed; 30-37
//          the foreground, 40-47 the background (the intensity and blink
//          bits stay); several in one sequence, in order; others ignored
//   A B C D  the cursor up, down, right, left (a count of 0 or none is 1)
//   H f    the cursor to row;column (1-based, 1 where left out)
//   s u    save and restore the cursor
//   J      with 2 a clear, as @CLS@; other J are ignored
//   K      with 0 (or none) erase to the end of the row; others ignored
// Reverse shows the foreground colour as background and the other way
// round, the intensity and blink bits where they are; concealed shows the
// foreground in the background's colour, without intensity. An @XY@ code
// sets the colours and turns reverse and concealed off.
// Skipped without a trace: sequences with a private marker ('<' '=' '>' '?',
// as ESC[?7h) or an intermediate byte, other final bytes, and ANSI music:
// ESC[M or ESC[N without params, then the music up to and including SO
// (0x0E); a LF or an ESC ends music early, as does its 1024th byte. A
// sequence longer than 64 bytes is dropped as far as it got; a byte that
// cannot stand in a sequence (a control byte) ends it unfinished and is read
// as usual. An ESC not followed by '[' is a cell, as is every byte that is
// no code, no sequence and no line end; a CR moves to column 0. Sequences
// and codes cut by the end of a piece of text are held back until the next
// piece tells; memory stays flat whatever the input.
//
// Errors: readDisplayFile returns 0 or an errno value.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "common/screen/screen.h"

namespace vantorel::viewer {

// The colours a caller's terminal starts in.
inline constexpr TextAttr START_ATTR = 0x07;

class RowSink;
class ScreenModel;

// The state of a caller's terminal that outlasts a clear: the colours, the
// SGR flags and the saved cursor (row and column from the screen's top
// left, 0-based; 16 bits keep a page mark as small as before).
struct TerminalState {
  TextAttr attr = START_ATTR;
  bool reverse = false;
  bool concealed = false;
  std::int16_t savedRow = 0;
  std::int16_t savedColumn = 0;
  friend bool operator==(const TerminalState&, const TerminalState&) = default;
};

enum class CursorMove { Up, Down, Right, Left };

// What the file says, in order. The text handed over never holds a line end;
// every byte of it is one cell on the caller's screen. A line end, a clear
// and an erase come with the colours in force where they stand (reverse and
// concealed applied). The cursor's calls do nothing unless a sink cares.
class DisplaySink {
 public:
  virtual ~DisplaySink() = default;
  virtual void text(std::string_view cells, TextAttr attr) = 0;
  virtual void lineEnd(TextAttr attr) = 0;
  virtual void clearScreen(TextAttr attr) = 0;
  virtual void carriageReturn() {}
  // count >= 1.
  virtual void moveCursor(CursorMove, int) {}
  // 0-based, not yet clamped to the screen (but never negative).
  virtual void setCursor(int, int) {}
  virtual void saveCursor() {}
  virtual void restoreCursor() {}
  virtual void eraseToRowEnd(TextAttr) {}
  // Nothing follows.
  virtual void endOfFile() {}
};

// Turns the file's text, with LF line ends (as the DOS text reader hands it
// out), into what it says. The text may come in pieces cut anywhere: a code
// cut by the end of a piece is held back until the next one tells whether it
// is a code.
class DisplayDecoder {
 public:
  explicit DisplayDecoder(DisplaySink& sink, TextAttr attr = START_ATTR)
      : DisplayDecoder(sink, TerminalState{attr}) {}
  DisplayDecoder(DisplaySink& sink, const TerminalState& start);
  // Through a screen of its own (screen_model.h), width columns wide, that
  // hands its rows to rows.
  explicit DisplayDecoder(RowSink& rows, const TerminalState& start = {}, int width = kit::SCREEN_COLS);
  ~DisplayDecoder();
  DisplayDecoder(const DisplayDecoder&) = delete;
  DisplayDecoder& operator=(const DisplayDecoder&) = delete;

  void feed(std::string_view text);
  // The end of the file: a code still held back is text after all, an ESC
  // held back a cell; the sink hears endOfFile().
  void finish();

  TextAttr attr() const { return attr_; }
  // The colours and flags, and the saved cursor of the decoder's own screen
  // (of the start state without one).
  TerminalState state() const;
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
  // Takes bytes of an escape sequence from p; returns where it stopped.
  const char* feedSequence(const char* p, const char* end);
  void endSequence();
  void selectGraphicRendition();
  void setShown();
  // An @XY@ code.
  void setColour(TextAttr attr) {
    attr_ = attr;
    reverse_ = concealed_ = false;
    shown_ = attr;
  }

  std::unique_ptr<ScreenModel> screen_;  // with the RowSink constructor
  DisplaySink& sink_;
  TextAttr attr_;
  bool reverse_ = false;
  bool concealed_ = false;
  TextAttr shown_ = START_ATTR;  // attr_ with reverse and concealed applied
  std::int16_t savedRow_ = 0;  // the start state's, for state()
  std::int16_t savedColumn_ = 0;
  // The escape sequence under way.
  enum class Escape : std::uint8_t { None, Esc, Csi, Music };
  Escape escape_ = Escape::None;
  bool privateMarker_ = false;
  bool intermediate_ = false;
  std::size_t sequenceLength_ = 0;
  std::size_t paramCount_ = 0;  // the params begun so far
  std::array<int, 16> params_ = {};
  const char* feedStart_ = nullptr;  // the text of the feed() under way
  std::uint64_t fedBefore_ = 0;      // bytes of text fed before it
  std::uint64_t clearEnd_ = 0;
  // The start of a code cut by the end of a piece: at most four bytes.
  char held_[8] = {};
  std::size_t heldLength_ = 0;
};

// Reads a whole display file from an open descriptor, as DOS text, into a
// sink, or through a screen width columns wide into a row sink, from the
// descriptor's offset and for at most length bytes (the data before a SAUCE
// record). Returns 0, or the errno of a read that failed (what was read
// before it has been handed over).
int readDisplayFile(int fd, DisplaySink& sink);
int readDisplayFile(int fd, RowSink& rows, int width = kit::SCREEN_COLS,
                    std::uint64_t length = UINT64_MAX);

}  // namespace vantorel::viewer
