#include "viewer/display_file.h"

#include <algorithm>
#include <cstring>

#include "common/files/dos_text.h"
#include "common/text/colour_code.h"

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

}  // namespace

void DisplayDecoder::clearAt(const char* end) {
  clearEnd_ = fedBefore_ + static_cast<std::size_t>(end - feedStart_);
  sink_.clearScreen(attr_);
}

void DisplayDecoder::feed(std::string_view text) {
  feedStart_ = text.data();
  const std::size_t fed = text.size();
  while (!text.empty()) {
    const void* lf = std::memchr(text.data(), '\n', text.size());
    if (lf == nullptr) {
      feedSegment(text, false);
      break;
    }
    const std::size_t length = static_cast<std::size_t>(static_cast<const char*>(lf) - text.data());
    feedSegment(text.substr(0, length), true);
    sink_.lineEnd(attr_);
    text.remove_prefix(length + 1);
  }
  fedBefore_ += fed;
}

void DisplayDecoder::finish() {
  // Nothing follows: what was held back could not become a code.
  if (heldLength_ > 0) resolveHeld({}, true);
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
        attr_ = colourOf(joined);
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
    sink_.text(std::string_view(held_, textLength), attr_);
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
    if (at > run) sink_.text(std::string_view(run, static_cast<std::size_t>(at - run)), attr_);
    if (match == Match::Incomplete) {
      heldLength_ = static_cast<std::size_t>(end - at);
      std::memcpy(held_, at, heldLength_);
      return;
    }
    if (match == Match::Colour) {
      attr_ = colourOf(at);
      p = at + COLOUR_LENGTH;
    } else {
      p = at + CLEAR_CODE.size();
      clearAt(p);
    }
    run = p;
  }
  if (end > run) sink_.text(std::string_view(run, static_cast<std::size_t>(end - run)), attr_);
}

int readDisplayFile(int fd, DisplaySink& sink) {
  // Pieces of a long line are cut anywhere; the decoder joins a code cut
  // between two of them.
  constexpr std::size_t PIECE_CHARS = 64 * 1024;
  DosTextReader reader(fd);
  DisplayDecoder decoder(sink);
  std::string_view piece;
  while (reader.nextPiece(piece, PIECE_CHARS)) decoder.feed(piece);
  decoder.finish();
  return reader.errorNumber();
}

}  // namespace vantorel::viewer
