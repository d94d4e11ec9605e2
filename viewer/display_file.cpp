#include "viewer/display_file.h"

#include <algorithm>
#include <cstring>

#include "common/files/dos_text.h"
#include "common/text/colour_code.h"
#include "common/text/dos_colours.h"
#include "viewer/screen_model.h"

namespace vantorel::viewer {

namespace {

enum class Match {
  None,        // no code starts here: the '@' is text
  Colour,      // @XY@
  Clear,       // @CLS@
  Incomplete,  // could still become a code once more text comes
};

constexpr std::size_t COLOUR_LENGTH = colour_code::CODE_LENGTH;
constexpr std::string_view CLEAR_CODE = "@CLS@";
// The longest code: how much text ever decides what an '@' starts.
constexpr std::size_t LONGEST_CODE = CLEAR_CODE.size();

// What the n bytes from p, an '@', start. With final set no more text
// follows them on their line.
Match matchAt(const char* p, std::size_t n, bool final) {
  bool colour = true;
  for (std::size_t i = 1; i < std::min(n, COLOUR_LENGTH); ++i) {
    if (i == COLOUR_LENGTH - 1 ? p[i] != colour_code::DELIMITER
                               : !colour_code::isDisplayCodeCharacter(p[i])) {
      colour = false;
      break;
    }
  }
  if (colour && n >= COLOUR_LENGTH) return Match::Colour;
  bool clear = true;
  for (std::size_t i = 1; i < std::min(n, CLEAR_CODE.size()); ++i) {
    if (p[i] != CLEAR_CODE[i]) {
      clear = false;
      break;
    }
  }
  if (clear && n >= CLEAR_CODE.size()) return Match::Clear;
  return (colour || clear) && !final ? Match::Incomplete : Match::None;
}

TextAttr colourOf(const char* code) { return colour_code::colourAttr(code[1], code[2]); }

constexpr char ESC = '\x1B';
constexpr char MUSIC_END = '\x0E';  // SO
// Beyond these a sequence (or music) is taken to be broken and dropped.
constexpr std::size_t MAX_SEQUENCE = 64;
constexpr std::size_t MAX_MUSIC = 1024;
constexpr int MAX_PARAM = 9999;

// Where c next stands in [p, end), or end.
const char* next(const char* p, const char* end, char c) {
  const void* found = std::memchr(p, c, static_cast<std::size_t>(end - p));
  return found ? static_cast<const char*>(found) : end;
}

// The DOS colour of SGR 30-37 or 40-47 less its base, 0-7 (the mapping
// is its own inverse).
TextAttr dosColourOfSgr(int n) { return static_cast<TextAttr>(ansiOfDosColour(n) & 7); }

}  // namespace

DisplayDecoder::DisplayDecoder(DisplaySink& sink, const TerminalState& start)
    : sink_(sink),
      attr_(start.attr),
      reverse_(start.reverse),
      concealed_(start.concealed),
      savedRow_(start.savedRow),
      savedColumn_(start.savedColumn) {
  setShown();
}

DisplayDecoder::DisplayDecoder(RowSink& rows, const TerminalState& start, int width)
    : screen_(std::make_unique<ScreenModel>(rows, width, start.savedRow, start.savedColumn)),
      sink_(*screen_),
      attr_(start.attr),
      reverse_(start.reverse),
      concealed_(start.concealed),
      savedRow_(start.savedRow),
      savedColumn_(start.savedColumn) {
  setShown();
}

DisplayDecoder::~DisplayDecoder() = default;

TerminalState DisplayDecoder::state() const {
  TerminalState s{attr_, reverse_, concealed_, savedRow_, savedColumn_};
  if (screen_) {
    // On the screen: below ROWS and MAX_WIDTH.
    s.savedRow = static_cast<std::int16_t>(screen_->savedRow());
    s.savedColumn = static_cast<std::int16_t>(screen_->savedColumn());
  }
  return s;
}

void DisplayDecoder::setShown() {
  TextAttr a = attr_;
  if (reverse_) a = static_cast<TextAttr>((a & 0x88) | ((a & 0x07) << 4) | ((a >> 4) & 0x07));
  if (concealed_) a = static_cast<TextAttr>((a & 0xF0) | ((a >> 4) & 0x07));
  shown_ = a;
}

void DisplayDecoder::clearAt(const char* end) {
  clearEnd_ = fedBefore_ + static_cast<std::size_t>(end - feedStart_);
  sink_.clearScreen(shown_);
}

void DisplayDecoder::feed(std::string_view text) {
  feedStart_ = text.data();
  const char* p = text.data();
  const char* const end = p + text.size();
  // The next of each byte that ends a run of text, found once each and
  // looked for again only when passed.
  const char* lf = next(p, end, '\n');
  const char* cr = next(p, end, '\r');
  const char* esc = next(p, end, ESC);
  while (p < end) {
    if (escape_ != Escape::None) {
      p = feedSequence(p, end);
      continue;
    }
    if (lf < p) lf = next(p, end, '\n');
    if (cr < p) cr = next(p, end, '\r');
    if (esc < p) esc = next(p, end, ESC);
    const char* stop = std::min({lf, cr, esc});
    // None of the three is a code's character: a code held back is decided
    // before one of them.
    feedSegment(std::string_view(p, static_cast<std::size_t>(stop - p)), stop != end);
    if (stop == end) break;
    p = stop + 1;
    if (stop == lf) {
      sink_.lineEnd(shown_);
    } else if (stop == cr) {
      sink_.carriageReturn();
    } else {
      escape_ = Escape::Esc;
    }
  }
  fedBefore_ += text.size();
}

void DisplayDecoder::finish() {
  // Nothing follows: what was held back could not become a code.
  if (heldLength_ > 0) resolveHeld({}, true);
  if (escape_ == Escape::Esc) sink_.text(std::string_view(&ESC, 1), shown_);
  escape_ = Escape::None;
  sink_.endOfFile();
}

void DisplayDecoder::endSequence() {
  escape_ = Escape::None;
  sequenceLength_ = 0;
}

const char* DisplayDecoder::feedSequence(const char* p, const char* end) {
  if (escape_ == Escape::Esc) {
    if (*p != '[') {
      // A lone ESC is a cell; the byte after it is read as usual.
      escape_ = Escape::None;
      sink_.text(std::string_view(&ESC, 1), shown_);
      return p;
    }
    escape_ = Escape::Csi;
    privateMarker_ = intermediate_ = false;
    paramCount_ = 0;
    params_.fill(0);
    sequenceLength_ = 2;
    return p + 1;
  }
  if (escape_ == Escape::Music) {
    for (; p < end; ++p) {
      if (*p == '\n' || *p == ESC) {
        endSequence();
        return p;
      }
      if (*p == MUSIC_END || ++sequenceLength_ > MAX_MUSIC) {
        endSequence();
        return p + 1;
      }
    }
    return p;
  }
  for (; p < end; ++p) {
    const auto c = static_cast<unsigned char>(*p);
    if (c < 0x20 || c > 0x7E) {
      // Cannot stand in a sequence: the sequence is dropped unfinished.
      endSequence();
      return p;
    }
    if (++sequenceLength_ > MAX_SEQUENCE) {
      endSequence();
      return p + 1;
    }
    if (c >= '0' && c <= '9') {
      if (paramCount_ == 0) paramCount_ = 1;
      if (paramCount_ <= params_.size()) {
        int& param = params_[paramCount_ - 1];
        param = std::min(MAX_PARAM, param * 10 + (c - '0'));
      }
    } else if (c == ';') {
      if (paramCount_ == 0) paramCount_ = 1;
      ++paramCount_;
    } else if (c >= 0x3C && c <= 0x3F) {
      privateMarker_ = true;
    } else if (c < 0x30) {
      intermediate_ = true;
    } else if (c >= 0x40) {
      endSequence();
      const char* after = p + 1;
      if (privateMarker_ || intermediate_) return after;
      paramCount_ = std::min(paramCount_, params_.size());
      const int first = params_[0];
      const int count = first > 0 ? first : 1;
      switch (c) {
        case 'm':
          selectGraphicRendition();
          break;
        case 'A':
          sink_.moveCursor(CursorMove::Up, count);
          break;
        case 'B':
          sink_.moveCursor(CursorMove::Down, count);
          break;
        case 'C':
          sink_.moveCursor(CursorMove::Right, count);
          break;
        case 'D':
          sink_.moveCursor(CursorMove::Left, count);
          break;
        case 'H':
        case 'f':
          sink_.setCursor(count - 1, params_[1] > 0 ? params_[1] - 1 : 0);
          break;
        case 's':
          sink_.saveCursor();
          break;
        case 'u':
          sink_.restoreCursor();
          break;
        case 'J':
          if (first == 2) clearAt(after);
          break;
        case 'K':
          if (first == 0) sink_.eraseToRowEnd(shown_);
          break;
        case 'M':
        case 'N':
          if (paramCount_ == 0) {
            escape_ = Escape::Music;
            sequenceLength_ = 0;
          }
          break;
        default:
          break;
      }
      return after;
    }
  }
  return p;
}

void DisplayDecoder::selectGraphicRendition() {
  const std::size_t count = paramCount_ > 0 ? paramCount_ : 1;
  for (std::size_t i = 0; i < count; ++i) {
    const int n = params_[i];
    if (n == 0) {
      attr_ = START_ATTR;
      reverse_ = concealed_ = false;
    } else if (n == 1) {
      attr_ |= 0x08;
    } else if (n == 5) {
      attr_ |= 0x80;
    } else if (n == 7) {
      reverse_ = true;
    } else if (n == 8) {
      concealed_ = true;
    } else if (n >= 30 && n <= 37) {
      attr_ = static_cast<TextAttr>((attr_ & 0xF8) | dosColourOfSgr(n - 30));
    } else if (n >= 40 && n <= 47) {
      attr_ = static_cast<TextAttr>((attr_ & 0x8F) | (dosColourOfSgr(n - 40) << 4));
    }
  }
  setShown();
}

std::size_t DisplayDecoder::resolveHeld(std::string_view text, bool final) {
  std::size_t used = 0;
  while (heldLength_ > 0) {
    char joined[LONGEST_CODE];
    std::memcpy(joined, held_, heldLength_);
    const std::size_t taken = std::min(LONGEST_CODE - heldLength_, text.size() - used);
    if (taken > 0) std::memcpy(joined + heldLength_, text.data() + used, taken);
    const std::size_t length = heldLength_ + taken;
    const Match match = matchAt(joined, length, final);
    if (match == Match::Incomplete) {
      // Only when the text is used up: five bytes always decide.
      std::memcpy(held_, joined, length);
      heldLength_ = length;
      return text.size();
    }
    if (match != Match::None) {
      const std::size_t codeLength = match == Match::Colour ? COLOUR_LENGTH : CLEAR_CODE.size();
      used += codeLength - heldLength_;
      heldLength_ = 0;
      if (match == Match::Colour) {
        setColour(colourOf(joined));
      } else {
        clearAt(text.data() + used);
      }
      return used;
    }
    // The held '@' is text, and so is all up to the next '@' held, which is
    // looked at afresh.
    const void* next = std::memchr(held_ + 1, '@', heldLength_ - 1);
    const std::size_t textLength =
        next ? static_cast<std::size_t>(static_cast<const char*>(next) - held_) : heldLength_;
    sink_.text(std::string_view(held_, textLength), shown_);
    std::memmove(held_, held_ + textLength, heldLength_ - textLength);
    heldLength_ -= textLength;
  }
  return used;
}

void DisplayDecoder::feedSegment(std::string_view segment, bool endsLine) {
  if (heldLength_ > 0) {
    segment.remove_prefix(resolveHeld(segment, endsLine));
    if (heldLength_ > 0) return;  // still undecided: the segment is used up
  }
  const char* p = segment.data();
  const char* const end = p + segment.size();
  const char* run = p;  // start of the text not yet handed over
  while (const void* found = std::memchr(p, '@', static_cast<std::size_t>(end - p))) {
    const char* at = static_cast<const char*>(found);
    const Match match = matchAt(at, static_cast<std::size_t>(end - at), endsLine);
    if (match == Match::None) {
      p = at + 1;
      continue;
    }
    if (at > run) sink_.text(std::string_view(run, static_cast<std::size_t>(at - run)), shown_);
    if (match == Match::Incomplete) {
      heldLength_ = static_cast<std::size_t>(end - at);
      std::memcpy(held_, at, heldLength_);
      return;
    }
    if (match == Match::Colour) {
      setColour(colourOf(at));
      p = at + COLOUR_LENGTH;
    } else {
      p = at + CLEAR_CODE.size();
      clearAt(p);
    }
    run = p;
  }
  if (end > run) sink_.text(std::string_view(run, static_cast<std::size_t>(end - run)), shown_);
}

namespace {

int readInto(int fd, DisplayDecoder& decoder, std::uint64_t length = UINT64_MAX) {
  // Pieces of a long line are cut anywhere; the decoder joins a code cut
  // between two of them.
  constexpr std::size_t PIECE_CHARS = 64 * 1024;
  DosTextReader reader(fd);
  reader.stopAt(length);
  std::string_view piece;
  while (reader.nextPiece(piece, PIECE_CHARS)) decoder.feed(piece);
  decoder.finish();
  return reader.errorNumber();
}

}  // namespace

int readDisplayFile(int fd, DisplaySink& sink) {
  DisplayDecoder decoder(sink);
  return readInto(fd, decoder);
}

int readDisplayFile(int fd, RowSink& rows, int width, std::uint64_t length) {
  DisplayDecoder decoder(rows, TerminalState{}, width);
  return readInto(fd, decoder, length);
}

}  // namespace vantorel::viewer
