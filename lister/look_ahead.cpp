#include "lister/look_ahead.h"

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define VANTOREL_HAVE_AVX2 1
#endif

namespace vantorel {
namespace {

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

// Each scan reads p[0] to p[SPAN + LOOKAHEAD - 1].
struct PortableScan {
  static SpanMasks masks(const char* p) {
    SpanMasks m{0, 0, 0};
    for (std::size_t i = 0; i < SPAN; ++i) {
      if (p[i] == '\n') m.lfs |= std::uint64_t{1} << i;
      if (p[i] == '*') m.stars |= std::uint64_t{1} << i;
      if ((p[i] == ' ' && p[i + 1] == 'o' && p[i + 2] == 'n') || (p[i] == 'P' && p[i + 1] == 'P')) {
        m.words |= std::uint64_t{1} << i;
      }
    }
    return m;
  }
};

#if defined(__SSE2__)
struct Sse2Scan {
  static SpanMasks masks(const char* p) {
    SpanMasks m{0, 0, 0};
    for (std::size_t i = 0; i < SPAN; i += 16) {
      const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
      const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 1));
      const __m128i after = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 2));
      const __m128i on = _mm_and_si128(_mm_and_si128(_mm_cmpeq_epi8(here, _mm_set1_epi8(' ')),
                                                     _mm_cmpeq_epi8(next, _mm_set1_epi8('o'))),
                                       _mm_cmpeq_epi8(after, _mm_set1_epi8('n')));
      const __m128i pp = _mm_and_si128(_mm_cmpeq_epi8(here, _mm_set1_epi8('P')),
                                       _mm_cmpeq_epi8(next, _mm_set1_epi8('P')));
      const __m128i lf = _mm_cmpeq_epi8(here, _mm_set1_epi8('\n'));
      const __m128i star = _mm_cmpeq_epi8(here, _mm_set1_epi8('*'));
      m.lfs |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(lf))) << i;
      m.stars |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(star))) << i;
      m.words |=
          static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(on, pp))))
          << i;
    }
    return m;
  }
};
#endif

#if defined(VANTOREL_HAVE_AVX2)
struct Avx2Scan {
  __attribute__((target("avx2"))) static SpanMasks masks(const char* p) {
    SpanMasks m{0, 0, 0};
    for (std::size_t i = 0; i < SPAN; i += 32) {
      const __m256i here = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
      const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i + 1));
      const __m256i after = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i + 2));
      const __m256i on =
          _mm256_and_si256(_mm256_and_si256(_mm256_cmpeq_epi8(here, _mm256_set1_epi8(' ')),
                                            _mm256_cmpeq_epi8(next, _mm256_set1_epi8('o'))),
                           _mm256_cmpeq_epi8(after, _mm256_set1_epi8('n')));
      const __m256i pp = _mm256_and_si256(_mm256_cmpeq_epi8(here, _mm256_set1_epi8('P')),
                                          _mm256_cmpeq_epi8(next, _mm256_set1_epi8('P')));
      const __m256i lf = _mm256_cmpeq_epi8(here, _mm256_set1_epi8('\n'));
      const __m256i star = _mm256_cmpeq_epi8(here, _mm256_set1_epi8('*'));
      m.lfs |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm256_movemask_epi8(lf))) << i;
      m.stars |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm256_movemask_epi8(star))) << i;
      m.words |= static_cast<std::uint64_t>(
                     static_cast<unsigned>(_mm256_movemask_epi8(_mm256_or_si256(on, pp))))
                 << i;
    }
    return m;
  }
};
#endif

// A line is of no interest when nothing of the first look is in it. A NUL
// only ever cuts a line shorter, and CR LF becoming LF touches none of the
// words and not position 6, so the raw bytes answer for the line as the
// classifier would see it. A line of at most maxChars bytes with its LF is one
// piece.
template <class Scan>
void lookOver(std::string_view text, std::size_t maxChars, LookAhead& look) {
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
    SpanMasks masks = Scan::masks(p + at);
    // The usual span: nothing in it, and lines short enough. Its lines are
    // counted at once. (A line that starts in the span after an LF at bit i
    // has its position 6 at bit i + 7; the line under way is tested itself.)
    if (!marked && maxChars >= SPAN && (masks.words | (masks.stars & (masks.lfs << 7))) == 0) {
      if (masks.lfs == 0) {
        if (at + SPAN - lineStart > maxChars) break;
        continue;
      }
      const std::size_t firstEnd = at + static_cast<std::size_t>(__builtin_ctzll(masks.lfs)) + 1;
      const bool star = lineStart + STAR_POSITION < size && p[lineStart + STAR_POSITION] == '*';
      if (firstEnd - lineStart <= maxChars && !star) {
        plain += static_cast<std::size_t>(__builtin_popcountll(masks.lfs));
        lineStart = at + SPAN - static_cast<std::size_t>(__builtin_clzll(masks.lfs));
        continue;
      }
    }
    while (masks.lfs != 0) {
      const unsigned lf = static_cast<unsigned>(__builtin_ctzll(masks.lfs));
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

__attribute__((flatten)) void lookPortable(std::string_view text, std::size_t maxChars,
                                           LookAhead& look) {
  lookOver<PortableScan>(text, maxChars, look);
}

#if defined(__SSE2__)
__attribute__((flatten)) void lookSse2(std::string_view text, std::size_t maxChars,
                                       LookAhead& look) {
  lookOver<Sse2Scan>(text, maxChars, look);
}
#endif

#if defined(VANTOREL_HAVE_AVX2)
__attribute__((target("avx2,bmi,popcnt"), flatten)) void lookAvx2(std::string_view text,
                                                                  std::size_t maxChars,
                                                                  LookAhead& look) {
  lookOver<Avx2Scan>(text, maxChars, look);
}

bool haveAvx2() {
  static const bool have = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
                           __builtin_cpu_supports("popcnt");
  return have;
}
#endif

}  // namespace

bool lineScanAvailable(LineScan scan) {
  switch (scan) {
    case LineScan::Portable:
      return true;
    case LineScan::Sse2:
#if defined(__SSE2__)
      return true;
#else
      return false;
#endif
    case LineScan::Avx2:
#if defined(VANTOREL_HAVE_AVX2)
      return haveAvx2();
#else
      return false;
#endif
  }
  return false;
}

void lookAhead(std::string_view text, std::size_t maxChars, LookAhead& look, LineScan scan) {
  if (!lineScanAvailable(scan)) scan = LineScan::Portable;
  switch (scan) {
#if defined(VANTOREL_HAVE_AVX2)
    case LineScan::Avx2:
      return lookAvx2(text, maxChars, look);
#endif
#if defined(__SSE2__)
    case LineScan::Sse2:
      return lookSse2(text, maxChars, look);
#endif
    default:
      return lookPortable(text, maxChars, look);
  }
}

LineScan bestLineScan() {
  if (lineScanAvailable(LineScan::Avx2)) return LineScan::Avx2;
  if (lineScanAvailable(LineScan::Sse2)) return LineScan::Sse2;
  return LineScan::Portable;
}

}  // namespace vantorel
