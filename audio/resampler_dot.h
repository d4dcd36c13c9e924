// The resampler's inner product on 16-bit samples and coefficients, the form
// that SIMD runs eight or more products per instruction on.
#pragma once

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quillo {

// Taps of a 16-bit row: the filter's 63, then a zero.
inline constexpr int kNarrowTaps = 64;

// The two half sums of window[t] x row[t], over t < 32 and over 32 <= t < 64,
// each wrapping in 32 bits, then halved and added: the plain form, which
// other architectures run and the SIMD form is checked against.
inline std::int32_t PortableNarrowDot(const std::int16_t* window, const std::int16_t* row) {
  std::uint32_t first = 0;
  std::uint32_t second = 0;
  for (int t = 0; t < 32; ++t) {
    first += static_cast<std::uint32_t>(std::int32_t{window[t]} * row[t]);
    second += static_cast<std::uint32_t>(std::int32_t{window[t + 32]} * row[t + 32]);
  }
  return (static_cast<std::int32_t>(first) >> 1) + (static_cast<std::int32_t>(second) >> 1);
}

// The same sum; wrapping sums do not depend on the order of their terms, so
// the SIMD form gives the same result.
inline std::int32_t NarrowDot(const std::int16_t* window, const std::int16_t* row) {
#if defined(__SSE2__)
  const auto product = [window, row](int at) {
    return _mm_madd_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(window + at)),
                          _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + at)));
  };
  const __m128i first =
      _mm_add_epi32(_mm_add_epi32(product(0), product(8)), _mm_add_epi32(product(16), product(24)));
  const __m128i second =
      _mm_add_epi32(_mm_add_epi32(product(32), product(40)), _mm_add_epi32(product(48), product(56)));
  // {f0 + f2, f1 + f3, s0 + s2, s1 + s3}, then each pair added: {F, F, S, S}.
  __m128i sums = _mm_add_epi32(_mm_unpacklo_epi64(first, second), _mm_unpackhi_epi64(first, second));
  sums = _mm_add_epi32(sums, _mm_shuffle_epi32(sums, _MM_SHUFFLE(2, 3, 0, 1)));
  return (_mm_cvtsi128_si32(sums) >> 1) + (_mm_cvtsi128_si32(_mm_unpackhi_epi64(sums, sums)) >> 1);
#else
  return PortableNarrowDot(window, row);
#endif
}

}  // namespace quillo
