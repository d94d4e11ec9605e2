#include "lister/look_ahead.h"

#include <bit>
#include <cstdint>

#include "lister/byte_scan.h"

namespace vantorel {
namespace {

using namespace bytes;

// The text is looked at SPAN positions at a time: where its LFs are, and where
// " on" or "PP" starts. A word start at a span's last position is seen through
// the next LOOKAHEAD bytes.
constexpr std::size_t SPAN = 64;
constexpr std::size_t LOOKAHEAD = 2;
// Where a connect-details line has its "*".
constexpr std::size_t STAR_POSITION = 6;

struct SpanMasks {
  std::uint64_t lfs;    // bit i: an LF at position i
  std::uint64_t words;  // bit i: " on" or "PP" starts at position i
  std::uint64_t stars;  // bit i: a "*" at position i
};

// Reads p[0] to p[SPAN + LOOKAHEAD - 1], Target::WIDTH bytes at a time.
template <class Target>
VANTOREL_ALWAYS_INLINE SpanMasks spanMasks(const char* p) {
  constexpr std::size_t W = Target::WIDTH;
  SpanMasks m{0, 0, 0};
  // Unrolled, so that each part's bits go to their places by a fixed shift.
#pragma GCC unroll 4
  for (std::size_t i = 0; i < SPAN; i += W) {
    const Bytes<W> here = load<W>(p + i);
    const Bytes<W> next = load<W>(p + i + 1);
    const Bytes<W> after = load<W>(p + i + 2);
    const Matches<W> on = is<W>(here, ' ') & is<W>(next, 'o') & is<W>(after, 'n');
    const Matches<W> pp = is<W>(here, 'P') & is<W>(next, 'P');
    m.lfs |= Target::bitsOf(is<W>(here, '\n')) << i;
    m.stars |= Target::bitsOf(is<W>(here, '*')) << i;
    m.words |= Target::bitsOf(on | pp) << i;
  }
  return m;
}

// A line is of no interest when nothing of the first look is in it. A NUL
// only ever cuts a line shorter, and CR LF becoming LF touches none of the
// words and not position 6, so the raw bytes answer for the line as the
// classifier would see it. A line of at most maxChars bytes with its LF is one
// piece.
template <class Target>
VANTOREL_ALWAYS_INLINE void lookOver(std::string_view text, std::size_t maxChars, LookAhead& look) {
  const char* const p = text.data();
  const std::size_t size = text.size();
  look.lineCount = 0;
  std::size_t lineStart = 0;
  std::size_t plain = 0;
  bool marked = false;  // a word lies in the line under way
  // Each span starts at or after the start of the line under way, so its word
  // bits are all that line's or later lines'.
  bool over = false;
  for (std::size_t at = 0; !over && at + SPAN + LOOKAHEAD <= size; at += SPAN) {
    SpanMasks masks = spanMasks<Target>(p + at);
    // The usual span: nothing in it, and lines short enough. Its lines are
    // counted at once. (A line that starts in the span after an LF at bit i
    // has its position 6 at bit i + 7; the line under way is tested itself.)
    if (!marked && maxChars >= SPAN && (masks.words | (masks.stars & (masks.lfs << 7))) == 0) {
      if (masks.lfs == 0) {
        if (at + SPAN - lineStart > maxChars) break;
        continue;
      }
      const std::size_t firstEnd = at + static_cast<std::size_t>(std::countr_zero(masks.lfs)) + 1;
      const bool star = lineStart + STAR_POSITION < size && p[lineStart + STAR_POSITION] == '*';
      if (firstEnd - lineStart <= maxChars && !star) {
        plain += static_cast<std::size_t>(std::popcount(masks.lfs));
        lineStart = at + SPAN - static_cast<std::size_t>(std::countl_zero(masks.lfs));
        continue;
      }
    }
    while (masks.lfs != 0) {
      const auto lf = static_cast<unsigned>(std::countr_zero(masks.lfs));
      masks.lfs &= masks.lfs - 1;
      const std::uint64_t throughLf = (std::uint64_t{2} << lf) - 1;  // all bits for 63
      const std::size_t end = at + lf + 1;
      if (end - lineStart > maxChars) {
        over = true;
        break;
      }
      const bool star = lineStart + STAR_POSITION < size && p[lineStart + STAR_POSITION] == '*';
      if (marked || (masks.words & throughLf) != 0 || star) {
        look.lines[look.lineCount++] = {plain, lineStart, end};
        plain = 0;
        marked = false;
      } else {
        ++plain;
      }
      masks.words &= ~throughLf;
      lineStart = end;
      if (look.lineCount == LookAhead::MAX_LINES) {
        over = true;
        break;
      }
    }
    marked = marked || masks.words != 0;
    // A line under way that is already longer than a piece is left whole.
    if (at + SPAN - lineStart > maxChars) over = true;
  }
  look.plainAfter = plain;
  look.end = lineStart;
}

struct LookOver {
  template <class Target>
  static VANTOREL_ALWAYS_INLINE void run(std::string_view text, std::size_t maxChars,
                                         LookAhead& look) {
    lookOver<Target>(text, maxChars, look);
  }
};

}  // namespace

void lookAhead(std::string_view text, std::size_t maxChars, LookAhead& look, LineScan scan) {
  forScan<LookOver>(scan, text, maxChars, look);
}

}  // namespace vantorel
