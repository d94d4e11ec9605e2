// Bytes looked at many at a time, written once for every instruction set.
//
// The scans of the read loop and the classifier compare a stretch of text
// with a byte, or two neighbouring stretches with two bytes, and want the
// places that match as the bits of a number. They are written with the
// compiler's vector types, which it builds for whatever the target has (two
// SSE2 registers for 32 bytes, one AVX2 register, NEON, or plain bytes). Only
// turning a comparison into bits has no portable form; bitsOf() does that for
// each instruction set, the one place where an instruction set is named.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif
#if defined(__x86_64__) && !defined(__clang__)
#include <sys/platform/x86.h>
#endif

// Vectors wider than the baseline's registers are only ever used inside code
// built for an instruction set that has them.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

namespace vantorel::bytes {

template <std::size_t N>
using Bytes __attribute__((vector_size(N))) = std::uint8_t;
// What comparing two of them gives: 0xFF where they match, 0 elsewhere.
template <std::size_t N>
using Matches __attribute__((vector_size(N))) = std::int8_t;

#define VANTOREL_ALWAYS_INLINE inline __attribute__((always_inline))

template <std::size_t N>
VANTOREL_ALWAYS_INLINE Bytes<N> load(const char* p) {
  Bytes<N> v;
  std::memcpy(&v, p, N);
  return v;
}

template <std::size_t N>
VANTOREL_ALWAYS_INLINE Matches<N> is(Bytes<N> v, char c) {
  return reinterpret_cast<Matches<N>>(v == static_cast<std::uint8_t>(c));
}

// Copies n bytes, at most MAX (32 at most), as pieces of a fixed size that
// may overlap: two of 4 or 8 bytes, or four of 8 bytes for 16 and more. The
// compiler turns each into a load and a store: no loop over the bytes and no
// library call, for the short texts of a line. Copies wider than MAX are not
// even built. Each piece passes through a register on its way, and seen(piece)
// is called with it as a number (one narrower than 8 bytes zero-extended), so
// that a caller can look at the bytes without reading them back from where
// they were just stored.
struct NothingSeen {
  VANTOREL_ALWAYS_INLINE void operator()(std::uint64_t) const {}
};

template <class Word, class Seen>
VANTOREL_ALWAYS_INLINE void copyWord(char* to, const char* from, Seen& seen) {
  Word word;
  std::memcpy(&word, from, sizeof word);
  std::memcpy(to, &word, sizeof word);
  seen(std::uint64_t{word});
}

template <std::size_t MAX, class Seen = NothingSeen>
VANTOREL_ALWAYS_INLINE void copyShort(char* to, const char* from, std::size_t n,
                                      Seen&& seen = {}) {
  static_assert(MAX <= 32);
  if constexpr (MAX >= 16) {
    if (n >= 16) {
      copyWord<std::uint64_t>(to, from, seen);
      copyWord<std::uint64_t>(to + 8, from + 8, seen);
      copyWord<std::uint64_t>(to + n - 16, from + n - 16, seen);
      copyWord<std::uint64_t>(to + n - 8, from + n - 8, seen);
      return;
    }
  }
  if constexpr (MAX >= 8) {
    if (n >= 8) {
      copyWord<std::uint64_t>(to, from, seen);
      copyWord<std::uint64_t>(to + n - 8, from + n - 8, seen);
      return;
    }
  }
  if constexpr (MAX >= 4) {
    if (n >= 4) {
      copyWord<std::uint32_t>(to, from, seen);
      copyWord<std::uint32_t>(to + n - 4, from + n - 4, seen);
      return;
    }
  }
  if (n > 0) {
    const auto first = static_cast<std::uint8_t>(from[0]);
    const auto middle = static_cast<std::uint8_t>(from[n / 2]);
    const auto last = static_cast<std::uint8_t>(from[n - 1]);
    to[0] = static_cast<char>(first);
    to[n / 2] = static_cast<char>(middle);
    to[n - 1] = static_cast<char>(last);
    seen(first | std::uint64_t{middle} << 8 | std::uint64_t{last} << 16);
  }
}

// The plain form, for any target: bit i for byte i.
template <std::size_t N>
VANTOREL_ALWAYS_INLINE std::uint64_t bitsOfAnyTarget(const Matches<N>& m) {
  static_assert(N <= 64);
  std::uint64_t bits = 0;
  for (std::size_t i = 0; i < N; ++i) bits |= static_cast<std::uint64_t>(m[i] & 1) << i;
  return bits;
}

// The instruction sets the scans are built for. Each names how it turns the
// matches of its WIDTH bytes into bits; scans take it as a template argument,
// and their entry points are built with its target attribute. A wide vector
// is handed to bitsOf() by reference: code built for different instruction
// sets passes vectors in different registers, and a call between them that
// the compiler does not inline (an unoptimised build) must still agree.
//   WIDTH       bytes compared at once: the width of its vector registers
//   bitsOf(m)   the matches of WIDTH bytes as bits

// The form every machine can run, bits gathered one by one; what Baseline is
// where no vector unit is known. Built everywhere, so that tests cover it.
struct Plain {
  static constexpr std::size_t WIDTH = 16;
  static VANTOREL_ALWAYS_INLINE std::uint64_t bitsOf(const Matches<WIDTH>& m) {
    return bitsOfAnyTarget<WIDTH>(m);
  }
};

// What every machine of the architecture has: SSE2 on x86-64.
struct Baseline {
  static constexpr std::size_t WIDTH = 16;
  static VANTOREL_ALWAYS_INLINE std::uint64_t bitsOf(const Matches<WIDTH>& m) {
#if defined(__SSE2__)
    return static_cast<unsigned>(_mm_movemask_epi8(reinterpret_cast<__m128i>(m)));
#else
    return bitsOfAnyTarget<WIDTH>(m);
#endif
  }
};

// (Clang will not pass a 32-byte vector into code built without AVX, as the
// scans' templates are; with it the baseline serves.)
#if defined(__x86_64__) && !defined(__clang__)
#define VANTOREL_HAVE_AVX2 1
#define VANTOREL_AVX2_TARGET __attribute__((target("avx2,bmi,popcnt")))
struct Avx2 {
  static constexpr std::size_t WIDTH = 32;
  VANTOREL_AVX2_TARGET static std::uint64_t bitsOf(const Matches<WIDTH>& m) {
    return static_cast<unsigned>(_mm256_movemask_epi8(reinterpret_cast<__m256i>(m)));
  }
  // Asked of the C library, which found the processor's features as the
  // program was loaded (the compiler's own check would ask the processor
  // again at every start, and each question costs microseconds in a virtual
  // machine).
  static bool available() {
    static const bool have =
        CPU_FEATURE_ACTIVE(AVX2) && CPU_FEATURE_ACTIVE(BMI1) && CPU_FEATURE_ACTIVE(POPCNT);
    return have;
  }
};
#endif

// The length of the text in a field of N bytes, as strnlen(field, N) gives
// it: for the fields of a caller, found with at most two overlapping loads of
// sixteen bytes instead of a library call.
template <std::size_t N>
VANTOREL_ALWAYS_INLINE std::size_t textLength(const char (&field)[N]) {
  constexpr std::size_t W = Baseline::WIDTH;
  if constexpr (N < W) {
    std::size_t length = 0;
    while (length < N && field[length] != '\0') ++length;
    return length;
  } else {
    static_assert(N <= 2 * W);
    const std::uint64_t nuls = Baseline::bitsOf(is<W>(load<W>(field), '\0')) |
                               Baseline::bitsOf(is<W>(load<W>(field + N - W), '\0')) << (N - W) |
                               std::uint64_t{1} << N;
    return static_cast<std::size_t>(__builtin_ctzll(nuls));
  }
}

}  // namespace vantorel::bytes
