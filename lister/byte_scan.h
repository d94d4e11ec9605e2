// Byte comparisons over 16 or 32 bytes at a time, written once with the
// compiler's vector types and built for each instruction set the read loop
// supports (SSE2, AVX2, or a plain loop on any target). Only turning a vector
// comparison into a bit mask has no portable form: each target's bitsOf()
// does that. forScan() picks the build of a routine for a LineScan at run time.
// The one-pass classifier and the first look use these.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#include "lister/line_scan.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif
#if defined(__x86_64__) && !defined(__clang__)
#include <sys/platform/x86.h>
#endif

// A 32-byte vector is only passed between functions built for AVX2. The
// pragma silences the warning on returning one; GCC's note on passing one as
// a parameter ignores it, so the helpers take their vectors by reference.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

namespace vantorel::bytes {

template <std::size_t N>
using Bytes __attribute__((vector_size(N))) = std::uint8_t;
// The result of comparing two Bytes: 0xFF where equal, 0 elsewhere.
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
VANTOREL_ALWAYS_INLINE Matches<N> is(const Bytes<N>& v, char c) {
  return reinterpret_cast<Matches<N>>(v == static_cast<std::uint8_t>(c));
}

// Bit i set where byte i matched, for any target.
template <std::size_t N>
VANTOREL_ALWAYS_INLINE std::uint64_t bitsOfAnyTarget(const Matches<N>& m) {
  static_assert(N <= 64);
  std::uint64_t bits = 0;
  for (std::size_t i = 0; i < N; ++i) bits |= static_cast<std::uint64_t>(m[i] & 1) << i;
  return bits;
}

// The targets. Each has WIDTH, the bytes compared at once, and bitsOf(m), the
// mask of a comparison. bitsOf takes a wide vector by reference because
// functions built for different targets pass vectors in different registers,
// and an unoptimised build may not inline the call.

// Portable; built everywhere so that the tests cover it on every machine.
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

// Clang does not pass a 32-byte vector into functions built without AVX, as
// the templates are; there the baseline is used.
#if defined(__x86_64__) && !defined(__clang__)
#define VANTOREL_HAVE_AVX2 1
#define VANTOREL_AVX2_TARGET __attribute__((target("avx2,bmi,popcnt")))
struct Avx2 {
  static constexpr std::size_t WIDTH = 32;
  VANTOREL_AVX2_TARGET static std::uint64_t bitsOf(const Matches<WIDTH>& m) {
    return static_cast<unsigned>(_mm256_movemask_epi8(reinterpret_cast<__m256i>(m)));
  }
  // glibc's feature bits, read once at load time; __builtin_cpu_supports
  // would run CPUID again, which is slow in a virtual machine.
  static bool available() {
    static const bool have =
        CPU_FEATURE_ACTIVE(AVX2) && CPU_FEATURE_ACTIVE(BMI1) && CPU_FEATURE_ACTIVE(POPCNT);
    return have;
  }
};
#endif

// Kernel::run<Target>(args...) built once per target, each build flattened so
// that the whole scan is compiled for that target.
template <class Kernel, class... Args>
__attribute__((flatten)) auto runPlain(Args&&... args) {
  return Kernel::template run<Plain>(std::forward<Args>(args)...);
}
template <class Kernel, class... Args>
__attribute__((flatten)) auto runBaseline(Args&&... args) {
  return Kernel::template run<Baseline>(std::forward<Args>(args)...);
}
#if defined(VANTOREL_HAVE_AVX2)
template <class Kernel, class... Args>
VANTOREL_AVX2_TARGET __attribute__((flatten)) auto runAvx2(Args&&... args) {
  return Kernel::template run<Avx2>(std::forward<Args>(args)...);
}
#endif

// Runs the build for scan; one the machine lacks runs as Baseline.
template <class Kernel, class... Args>
VANTOREL_ALWAYS_INLINE auto forScan(LineScan scan, Args&&... args) {
#if defined(VANTOREL_HAVE_AVX2)
  if (scan == LineScan::Avx2 && Avx2::available()) {
    return runAvx2<Kernel>(std::forward<Args>(args)...);
  }
#endif
  if (scan == LineScan::Plain) return runPlain<Kernel>(std::forward<Args>(args)...);
  return runBaseline<Kernel>(std::forward<Args>(args)...);
}

}  // namespace vantorel::bytes
