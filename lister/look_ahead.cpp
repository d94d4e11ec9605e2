#include "lister/look_ahead.h"

#include <bit>
#include <cstdint>

#include "lister/byte_scan.h"

namespace vantorel {
namespace {

using namespace bytes;

// The text is scanned SPAN bytes at a time for LFs and for starts of " on"
// or "PP". A marker starting at a span's last byte is matched using the next
// LOOKAHEAD bytes.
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
  // Unrolled so that each shift is a constant.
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

// A line is plain when it contains none of the markers. A NUL only shortens a
// line, and translating CR LF to LF changes neither the markers nor position
// 6, so the raw bytes give the classifier's answer. A line of at most maxChars
// bytes including its LF is one piece.
template <class Target>
VANTOREL_ALWAYS_INLINE void lookOver(std::string_view text, std::size_t maxChars, LookAhead& look) {
  const char* const p = text.data();
  const std::size_t size = text.size();
  look.lineCount = 0;
  std::size_t lineStart = 0;
  std::size_t plain = 0;
  bool marked = false;  // the current, unfinished line contains a marker
  // Each span starts at or after the current line's start, so its marker bits
  // belong to that line or later ones.
  bool over = false;
  for (std::size_t at = 0; !over && at + SPAN + LOOKAHEAD <= size; at += SPAN) {
    SpanMasks masks = spanMasks<Target>(p + at);
    // Fast path: no marker in the span and no line too long; its lines are
    // counted with popcount. (A line starting after an LF at bit i has its
    // position 6 at bit i + 7; the current line's star is checked directly.)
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
    // Stop at a current line already longer than a piece; the caller reads
    // it piece by piece.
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
