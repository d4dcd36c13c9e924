// The SSE2 and AVX2 forms of the codec's hot loops (see kernels.h). The
// short-term analysis lattice has no feedback, so it runs one stage at a time
// over all 160 samples; the lag search and the autocorrelation are sums of
// products whose order does not matter once they cannot overflow.

#if defined(__x86_64__)

#include <immintrin.h>

#include <algorithm>

#include "audio/gsm/gsm_tables.h"
#include "audio/gsm/kernels.h"

namespace quillo::gsm {

namespace {

// The lambdas that make up one step are inlined, so that the wavefront's
// registers stay registers.
#define QUILLO_INLINE __attribute__((always_inline))
#define QUILLO_INLINE_AVX2 __attribute__((always_inline, target("avx2")))

constexpr int kFrame = 160;
constexpr int kSub = 40;

// ---- SSE2 ----

// MultRound of eight pairs, a coefficient (never -32768) by a sample:
// (a x b + 2^14) >> 15 from the two halves of the product. Without -32768 x
// -32768 the result cannot leave 16 bits.
inline __m128i MultRound8(__m128i a, __m128i b) {
  const __m128i hi = _mm_mulhi_epi16(a, b);
  const __m128i lo = _mm_mullo_epi16(a, b);
  const __m128i r = _mm_or_si128(_mm_slli_epi16(hi, 1), _mm_srli_epi16(lo, 15));
  return _mm_add_epi16(r, _mm_and_si128(_mm_srli_epi16(lo, 14), _mm_set1_epi16(1)));
}

inline __m128i Select8(__m128i mask, __m128i yes, __m128i no) {
  return _mm_or_si128(_mm_and_si128(mask, yes), _mm_andnot_si128(mask, no));
}

inline std::int32_t Sum4(__m128i v) {
  v = _mm_add_epi32(v, _mm_shuffle_epi32(v, 0x4e));
  v = _mm_add_epi32(v, _mm_shuffle_epi32(v, 0xb1));
  return _mm_cvtsi128_si32(v);
}

// The eight coefficients of a segment are one register: the interpolated
// LARs, then the piecewise-linear map back to reflection coefficients.
inline __m128i ReflectionOf8(__m128i lar) {
  const __m128i magnitude = _mm_max_epi16(lar, _mm_subs_epi16(_mm_setzero_si128(), lar));  // -32768 gives 32767
  const __m128i low = _mm_slli_epi16(magnitude, 1);
  const __m128i middle = _mm_add_epi16(magnitude, _mm_set1_epi16(11059));
  const __m128i high = _mm_adds_epi16(_mm_srai_epi16(magnitude, 2), _mm_set1_epi16(26112));
  __m128i r = Select8(_mm_cmplt_epi16(magnitude, _mm_set1_epi16(20070)), middle, high);
  r = Select8(_mm_cmplt_epi16(magnitude, _mm_set1_epi16(11059)), low, r);
  return Select8(_mm_cmplt_epi16(lar, _mm_setzero_si128()), _mm_sub_epi16(_mm_setzero_si128(), r), r);
}

// SSE2 is enough for eight coefficients: the AVX2 forms use this one too.
void Sse2SegmentCoefficients(const Word previous[8], const Word current[8], Word rp[4][8]) {
  const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(previous));
  const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(current));
  const __m128i quarters = _mm_adds_epi16(_mm_srai_epi16(p, 2), _mm_srai_epi16(c, 2));
  const __m128i lars[4] = {
      _mm_adds_epi16(quarters, _mm_srai_epi16(p, 1)),             // 3/4 previous + 1/4 current
      _mm_adds_epi16(_mm_srai_epi16(p, 1), _mm_srai_epi16(c, 1)),  // halfway
      _mm_adds_epi16(quarters, _mm_srai_epi16(c, 1)),             // 1/4 previous + 3/4 current
      c,
  };
  for (int segment = 0; segment < 4; ++segment) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(rp[segment]), ReflectionOf8(lars[segment]));
  }
}

void Sse2ShortTermAnalysis(Word u[8], const Word rp[4][8], Word* s) {
  // sav of the stage's input for sample k at [8 + k]; [7] holds the state.
  alignas(16) Word savA[8 + kFrame];
  alignas(16) Word savB[8 + kFrame];
  std::copy_n(s, kFrame, savA + 8);
  Word* in = savA;
  Word* out = savB;
  const __m128i lanes = _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7);
  for (int i = 0; i < 8; ++i) {
    in[7] = u[i];
    const __m128i c0 = _mm_set1_epi16(rp[0][i]);
    const __m128i c1 = _mm_set1_epi16(rp[1][i]);
    const __m128i c2 = _mm_set1_epi16(rp[2][i]);
    const __m128i c3 = _mm_set1_epi16(rp[3][i]);
    for (int k = 0; k < kFrame; k += 8) {
      __m128i coefficient = c3;
      if (k < kSegmentStart[3]) {
        const __m128i index = _mm_add_epi16(lanes, _mm_set1_epi16(static_cast<short>(k)));
        coefficient = Select8(_mm_cmplt_epi16(index, _mm_set1_epi16(kSegmentStart[3])), c2, coefficient);
        coefficient = Select8(_mm_cmplt_epi16(index, _mm_set1_epi16(kSegmentStart[2])), c1, coefficient);
        coefficient = Select8(_mm_cmplt_epi16(index, _mm_set1_epi16(kSegmentStart[1])), c0, coefficient);
      }
      const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + k));
      const __m128i ui = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 7 + k));
      _mm_store_si128(reinterpret_cast<__m128i*>(out + 8 + k), _mm_adds_epi16(ui, MultRound8(coefficient, d)));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(s + k), _mm_adds_epi16(d, MultRound8(coefficient, ui)));
    }
    u[i] = in[8 + kFrame - 1];
    std::swap(in, out);
  }
}

// The products of one lag, still in four partial sums.
inline __m128i Sse2LagProducts(const __m128i x[5], const Word* past) {
  __m128i sum = _mm_madd_epi16(x[0], _mm_loadu_si128(reinterpret_cast<const __m128i*>(past)));
  for (int j = 1; j < 5; ++j) {
    sum = _mm_add_epi32(sum, _mm_madd_epi16(x[j], _mm_loadu_si128(reinterpret_cast<const __m128i*>(past + 8 * j))));
  }
  return sum;
}

// Four lags at a time, their partial sums added across in one transposition.
void Sse2CrossCorrelations(const Word* scaled, const Word* history, std::int32_t sums[kLtpLags]) {
  __m128i x[5];
  for (int j = 0; j < 5; ++j) x[j] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(scaled + 8 * j));
  int n = 0;
  for (; n + 4 <= kLtpLags; n += 4) {
    const Word* past = history - kSub - n;
    const __m128i a0 = Sse2LagProducts(x, past);
    const __m128i a1 = Sse2LagProducts(x, past - 1);
    const __m128i a2 = Sse2LagProducts(x, past - 2);
    const __m128i a3 = Sse2LagProducts(x, past - 3);
    const __m128i t0 = _mm_add_epi32(_mm_unpacklo_epi32(a0, a1), _mm_unpackhi_epi32(a0, a1));
    const __m128i t1 = _mm_add_epi32(_mm_unpacklo_epi32(a2, a3), _mm_unpackhi_epi32(a2, a3));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(sums + n),
                     _mm_add_epi32(_mm_unpacklo_epi64(t0, t1), _mm_unpackhi_epi64(t0, t1)));
  }
  for (; n < kLtpLags; ++n) sums[n] = Sum4(Sse2LagProducts(x, history - kSub - n));
}

void Sse2AutoCorrelation(const Word* s, std::int32_t acf[9]) {
  if (!AutoCorrelationFitsStartScale(s)) {
    PortableAutoCorrelation(s, acf);
    return;
  }
  // Zeros before the frame stand for the products a lag does not have.
  alignas(16) Word padded[16 + kFrame] = {};
  std::copy_n(s, kFrame, padded + 16);
  for (int lag = 0; lag <= 8; ++lag) {
    __m128i sum = _mm_setzero_si128();
    for (int i = 0; i < kFrame; i += 8) {
      const __m128i a = _mm_load_si128(reinterpret_cast<const __m128i*>(padded + 16 + i));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(padded + 16 + i - lag));
      const __m128i lo = _mm_mullo_epi16(a, b);
      const __m128i hi = _mm_mulhi_epi16(a, b);
      sum = _mm_add_epi32(sum, _mm_srai_epi32(_mm_unpacklo_epi16(lo, hi), 2));
      sum = _mm_add_epi32(sum, _mm_srai_epi32(_mm_unpackhi_epi16(lo, hi), 2));
    }
    acf[lag] = Sum4(sum);
  }
}

// The synthesis lattice feeds back, so it runs as a wavefront: lane i is
// stage i, and at step t it works on sample (t - 7 + i) / 2 when that is a
// whole number within the frame. Stage i then has the output of stage i + 1
// for the same sample from the step before, and v[i] of the previous sample,
// which stage i - 1 wrote the step before too.
constexpr int kSynthesisSteps = 2 * (kFrame - 1) + 8;

// Twice the sample each lane works on at step t (odd: none at this step).
inline __m128i WavefrontSamples(int t) {
  return _mm_add_epi16(_mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7), _mm_set1_epi16(static_cast<short>(t - 7)));
}
// The lanes with a sample of this frame at this step.
inline __m128i WavefrontActive(__m128i doubled) {
  const __m128i even = _mm_cmpeq_epi16(_mm_and_si128(doubled, _mm_set1_epi16(1)), _mm_setzero_si128());
  const __m128i inside = _mm_andnot_si128(_mm_cmplt_epi16(doubled, _mm_setzero_si128()),
                                          _mm_cmplt_epi16(doubled, _mm_set1_epi16(2 * kFrame - 1)));
  return _mm_and_si128(even, inside);
}
// Each lane's reflection coefficient for the segment of its sample.
inline __m128i WavefrontCoefficients(__m128i doubled, const __m128i c[4]) {
  const __m128i k = _mm_srai_epi16(doubled, 1);
  __m128i r = c[3];
  r = Select8(_mm_cmplt_epi16(k, _mm_set1_epi16(kSegmentStart[3])), c[2], r);
  r = Select8(_mm_cmplt_epi16(k, _mm_set1_epi16(kSegmentStart[2])), c[1], r);
  return Select8(_mm_cmplt_epi16(k, _mm_set1_epi16(kSegmentStart[1])), c[0], r);
}

// Select8 with the arguments in the order of _mm_blendv_epi8.
inline __m128i Select8Blend(__m128i no, __m128i yes, __m128i mask) { return Select8(mask, yes, no); }

void Sse2ShortTermSynthesis(Word v[9], const Word rrp[4][8], const Word* residual, std::int32_t& emphasis,
                            Sample* output) {
  __m128i c[4];
  for (int segment = 0; segment < 4; ++segment) c[segment] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rrp[segment]));
  const __m128i lane0 = _mm_setr_epi16(-1, 0, 0, 0, 0, 0, 0, 0);
  __m128i state = _mm_loadu_si128(reinterpret_cast<const __m128i*>(v));  // lane i: v[i]
  __m128i sri = _mm_setzero_si128();  // lane i: stage i's output at the step before
  __m128i next = _mm_setzero_si128();  // lane i: v[i + 1] from stage i at the step before
  // De-emphasis rides along: its own chain fills the wavefront's waits.
  std::int64_t previous = emphasis;
  const auto finish = [&](int k) QUILLO_INLINE {
    previous = DeEmphasised(previous, static_cast<Word>(_mm_extract_epi16(sri, 0)));
    output[k] = static_cast<Sample>(previous);
  };
  const auto step = [&](int t, __m128i r, __m128i writes) QUILLO_INLINE {
    __m128i in = _mm_srli_si128(sri, 2);
    if (t % 2 == 0 && t / 2 < kFrame) in = _mm_insert_epi16(in, residual[t / 2], 7);
    sri = _mm_subs_epi16(in, MultRound8(r, state));
    next = _mm_adds_epi16(state, MultRound8(r, sri));
    state = Select8Blend(state, Select8Blend(_mm_slli_si128(next, 2), sri, lane0), writes);
    if (t % 2 == 1 && t >= 7) finish((t - 7) / 2);
  };
  const auto generic = [&](int t) QUILLO_INLINE {
    const __m128i doubled = WavefrontSamples(t);
    const __m128i active = WavefrontActive(doubled);
    const __m128i writes = _mm_or_si128(_mm_slli_si128(active, 2), _mm_and_si128(active, lane0));
    step(t, WavefrontCoefficients(doubled, c), writes);
  };
  int t = 0;
  for (; t < 2 * kSegmentStart[3] + 7; ++t) generic(t);  // the first steps, and lanes straddling segments
  // Steps 87-318: every lane in the last segment; the odd steps have the even
  // lanes active (lane 0 finishes a sample), the even steps the odd lanes
  // (lane 7 takes a new one). The lanes an active lane reads were all written
  // the step before, so v comes straight from `next`, with v[0] kept aside.
  const __m128i r = c[3];
  __m128i v0 = _mm_setzero_si128();
  for (; t < 2 * (kFrame - 1); t += 2) {
    sri = _mm_subs_epi16(_mm_srli_si128(sri, 2), MultRound8(r, state));
    next = _mm_adds_epi16(state, MultRound8(r, sri));
    finish((t - 7) / 2);
    v0 = _mm_and_si128(sri, lane0);
    state = _mm_slli_si128(next, 2);
    sri = _mm_subs_epi16(_mm_insert_epi16(_mm_srli_si128(sri, 2), residual[(t + 1) / 2], 7), MultRound8(r, state));
    next = _mm_adds_epi16(state, MultRound8(r, sri));
    state = _mm_or_si128(_mm_slli_si128(next, 2), v0);
  }
  const Word last = static_cast<Word>(_mm_extract_epi16(next, 7));  // v[8] from lane 7's last sample
  for (; t < kSynthesisSteps; ++t) generic(t);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(v), state);
  v[8] = last;
  emphasis = static_cast<std::int32_t>(previous);
}

// The weighting filter's taps in pairs for _mm_madd_epi16: (H[i], H[i + 1])
// for i = 0, 2, .., 10, with a zero after the last.
inline std::int32_t WeightingPair(int i) {
  const int next = i + 1 < 11 ? kWeighting[i + 1] : 0;
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint16_t>(kWeighting[i])) |
                                   static_cast<std::uint32_t>(static_cast<std::uint16_t>(next)) << 16);
}

// The sub-frame with five zeros before and enough after for the widest load.
inline void PadSubframe(const Word* e, Word* padded) {
  std::fill_n(padded, 5, 0);
  std::copy_n(e, kSub, padded + 5);
  std::fill_n(padded + 5 + kSub, 11 + 16 - 5, 0);
}

void Sse2WeightingFilter(const Word* e, Word* x) {
  Word padded[kSub + 11 + 16];
  PadSubframe(e, padded);
  for (int k = 0; k < kSub; k += 8) {
    __m128i low = _mm_set1_epi32(4096);  // rounding
    __m128i high = low;
    for (int i = 0; i < 11; i += 2) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(padded + k + i));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(padded + k + i + 1));
      const __m128i taps = _mm_set1_epi32(WeightingPair(i));
      low = _mm_add_epi32(low, _mm_madd_epi16(_mm_unpacklo_epi16(a, b), taps));
      high = _mm_add_epi32(high, _mm_madd_epi16(_mm_unpackhi_epi16(a, b), taps));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(x + k), _mm_packs_epi32(_mm_srai_epi32(low, 13), _mm_srai_epi32(high, 13)));
  }
}

void Sse2LongTermSynthesis(Word factor, const Word* past, const Word* excitation, Word* out) {
  const __m128i f = _mm_set1_epi16(factor);
  for (int k = 0; k < kSub; k += 8) {
    const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(past + k));
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(excitation + k));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), _mm_adds_epi16(x, MultRound8(f, p)));
  }
}

void Sse2LongTermAnalysis(Word factor, const Word* past, const Word* d, Word* e, Word* predicted) {
  const __m128i f = _mm_set1_epi16(factor);
  for (int k = 0; k < kSub; k += 8) {
    const __m128i p = MultRound8(f, _mm_loadu_si128(reinterpret_cast<const __m128i*>(past + k)));
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + k));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(predicted + k), p);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(e + k), _mm_subs_epi16(x, p));
  }
}

// ---- AVX2 ----

#define QUILLO_AVX2 __attribute__((target("avx2")))

// The same with the instruction that rounds: (a x b + 2^14) >> 15.
QUILLO_AVX2 inline __m256i MultRound16(__m256i a, __m256i b) { return _mm256_mulhrs_epi16(a, b); }

QUILLO_AVX2 inline std::int32_t Sum8(__m256i v) {
  return Sum4(_mm_add_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1)));
}

QUILLO_AVX2 void Avx2ShortTermAnalysis(Word u[8], const Word rp[4][8], Word* s) {
  alignas(32) Word savA[16 + kFrame];
  alignas(32) Word savB[16 + kFrame];
  std::copy_n(s, kFrame, savA + 16);
  Word* in = savA;
  Word* out = savB;
  const __m256i lanes = _mm256_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  for (int i = 0; i < 8; ++i) {
    in[15] = u[i];
    const __m256i c0 = _mm256_set1_epi16(rp[0][i]);
    const __m256i c1 = _mm256_set1_epi16(rp[1][i]);
    const __m256i c2 = _mm256_set1_epi16(rp[2][i]);
    const __m256i c3 = _mm256_set1_epi16(rp[3][i]);
    for (int k = 0; k < kFrame; k += 16) {
      __m256i coefficient = c3;
      if (k < kSegmentStart[3]) {
        const __m256i index = _mm256_add_epi16(lanes, _mm256_set1_epi16(static_cast<short>(k)));
        coefficient = _mm256_blendv_epi8(coefficient, c2, _mm256_cmpgt_epi16(_mm256_set1_epi16(kSegmentStart[3]), index));
        coefficient = _mm256_blendv_epi8(coefficient, c1, _mm256_cmpgt_epi16(_mm256_set1_epi16(kSegmentStart[2]), index));
        coefficient = _mm256_blendv_epi8(coefficient, c0, _mm256_cmpgt_epi16(_mm256_set1_epi16(kSegmentStart[1]), index));
      }
      const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + k));
      const __m256i ui = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + 15 + k));
      _mm256_store_si256(reinterpret_cast<__m256i*>(out + 16 + k), _mm256_adds_epi16(ui, MultRound16(coefficient, d)));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(s + k), _mm256_adds_epi16(d, MultRound16(coefficient, ui)));
    }
    u[i] = in[16 + kFrame - 1];
    std::swap(in, out);
  }
}

// The products of one lag in eight partial sums.
QUILLO_AVX2 inline __m256i Avx2LagProducts(__m256i x0, __m256i x1, __m128i x2, const Word* past) {
  const __m256i sum = _mm256_add_epi32(
      _mm256_madd_epi16(x0, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(past))),
      _mm256_madd_epi16(x1, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(past + 16))));
  const __m128i tail = _mm_madd_epi16(x2, _mm_loadu_si128(reinterpret_cast<const __m128i*>(past + 32)));
  return _mm256_add_epi32(sum, _mm256_zextsi128_si256(tail));
}

// Eight lags at a time, added across by three rounds of horizontal adds.
QUILLO_AVX2 void Avx2CrossCorrelations(const Word* scaled, const Word* history, std::int32_t sums[kLtpLags]) {
  const __m256i x0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(scaled));
  const __m256i x1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(scaled + 16));
  const __m128i x2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(scaled + 32));
  int n = 0;
  for (; n + 8 <= kLtpLags; n += 8) {
    const Word* past = history - kSub - n;
    __m256i a[8];
    for (int j = 0; j < 8; ++j) a[j] = Avx2LagProducts(x0, x1, x2, past - j);
    const __m256i h01 = _mm256_hadd_epi32(a[0], a[1]);
    const __m256i h23 = _mm256_hadd_epi32(a[2], a[3]);
    const __m256i h45 = _mm256_hadd_epi32(a[4], a[5]);
    const __m256i h67 = _mm256_hadd_epi32(a[6], a[7]);
    const __m256i low = _mm256_hadd_epi32(h01, h23);   // lags 0-3: first halves | second halves
    const __m256i high = _mm256_hadd_epi32(h45, h67);  // lags 4-7 likewise
    const __m256i total = _mm256_add_epi32(_mm256_permute2x128_si256(low, high, 0x20),
                                           _mm256_permute2x128_si256(low, high, 0x31));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(sums + n), total);
  }
  for (; n < kLtpLags; ++n) sums[n] = Sum8(Avx2LagProducts(x0, x1, x2, history - kSub - n));
}

QUILLO_AVX2 void Avx2AutoCorrelation(const Word* s, std::int32_t acf[9]) {
  if (!AutoCorrelationFitsStartScale(s)) {
    PortableAutoCorrelation(s, acf);
    return;
  }
  alignas(32) Word padded[16 + kFrame] = {};
  std::copy_n(s, kFrame, padded + 16);
  for (int lag = 0; lag <= 8; ++lag) {
    __m256i sum = _mm256_setzero_si256();
    for (int i = 0; i < kFrame; i += 16) {
      const __m256i a = _mm256_load_si256(reinterpret_cast<const __m256i*>(padded + 16 + i));
      const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(padded + 16 + i - lag));
      const __m256i lo = _mm256_mullo_epi16(a, b);
      const __m256i hi = _mm256_mulhi_epi16(a, b);
      sum = _mm256_add_epi32(sum, _mm256_srai_epi32(_mm256_unpacklo_epi16(lo, hi), 2));
      sum = _mm256_add_epi32(sum, _mm256_srai_epi32(_mm256_unpackhi_epi16(lo, hi), 2));
    }
    acf[lag] = Sum8(sum);
  }
}

// Sixteen outputs per register; the third covers samples 24-39 (24-31 twice,
// with the same values). Within each half of a register, unpacking and
// packing keep the samples in order.
QUILLO_AVX2 void Avx2WeightingFilter(const Word* e, Word* x) {
  Word padded[kSub + 11 + 16];
  PadSubframe(e, padded);
  for (int j = 0; j < 3; ++j) {
    const int k = j < 2 ? 16 * j : kSub - 16;
    __m256i low = _mm256_set1_epi32(4096);
    __m256i high = low;
    for (int i = 0; i < 11; i += 2) {
      const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(padded + k + i));
      const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(padded + k + i + 1));
      const __m256i taps = _mm256_set1_epi32(WeightingPair(i));
      low = _mm256_add_epi32(low, _mm256_madd_epi16(_mm256_unpacklo_epi16(a, b), taps));
      high = _mm256_add_epi32(high, _mm256_madd_epi16(_mm256_unpackhi_epi16(a, b), taps));
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(x + k),
                        _mm256_packs_epi32(_mm256_srai_epi32(low, 13), _mm256_srai_epi32(high, 13)));
  }
}

// Forty samples are two and a half registers of sixteen: the third register
// covers samples 24-39, storing 24-31 a second time with the same values.
QUILLO_AVX2 void Avx2LongTermSynthesis(Word factor, const Word* past, const Word* excitation, Word* out) {
  const __m256i f = _mm256_set1_epi16(factor);
  __m256i result[3];
  for (int j = 0; j < 3; ++j) {
    const int k = j < 2 ? 16 * j : kSub - 16;
    const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(past + k));
    const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(excitation + k));
    result[j] = _mm256_adds_epi16(x, MultRound16(f, p));
  }
  for (int j = 0; j < 3; ++j) _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + (j < 2 ? 16 * j : kSub - 16)), result[j]);
}

QUILLO_AVX2 void Avx2LongTermAnalysis(Word factor, const Word* past, const Word* d, Word* e, Word* predicted) {
  const __m256i f = _mm256_set1_epi16(factor);
  for (int j = 0; j < 3; ++j) {
    const int k = j < 2 ? 16 * j : kSub - 16;
    const __m256i p = MultRound16(f, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(past + k)));
    const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + k));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(predicted + k), p);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(e + k), _mm256_subs_epi16(x, p));
  }
}

// The wavefront of Sse2ShortTermSynthesis with the rounding multiply and the
// blend that processors with AVX2 have.
QUILLO_AVX2 void Avx2ShortTermSynthesis(Word v[9], const Word rrp[4][8], const Word* residual, std::int32_t& emphasis,
                            Sample* output) {
  __m128i c[4];
  for (int segment = 0; segment < 4; ++segment) c[segment] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rrp[segment]));
  const __m128i lane0 = _mm_setr_epi16(-1, 0, 0, 0, 0, 0, 0, 0);
  __m128i state = _mm_loadu_si128(reinterpret_cast<const __m128i*>(v));  // lane i: v[i]
  __m128i sri = _mm_setzero_si128();  // lane i: stage i's output at the step before
  __m128i next = _mm_setzero_si128();  // lane i: v[i + 1] from stage i at the step before
  // De-emphasis rides along: its own chain fills the wavefront's waits.
  std::int64_t previous = emphasis;
  const auto finish = [&](int k) QUILLO_INLINE {
    previous = DeEmphasised(previous, static_cast<Word>(_mm_extract_epi16(sri, 0)));
    output[k] = static_cast<Sample>(previous);
  };
  const auto step = [&](int t, __m128i r, __m128i writes) QUILLO_INLINE_AVX2 {
    __m128i in = _mm_srli_si128(sri, 2);
    if (t % 2 == 0 && t / 2 < kFrame) in = _mm_insert_epi16(in, residual[t / 2], 7);
    sri = _mm_subs_epi16(in, _mm_mulhrs_epi16(r, state));
    next = _mm_adds_epi16(state, _mm_mulhrs_epi16(r, sri));
    state = _mm_blendv_epi8(state, _mm_blendv_epi8(_mm_slli_si128(next, 2), sri, lane0), writes);
    if (t % 2 == 1 && t >= 7) finish((t - 7) / 2);
  };
  const auto generic = [&](int t) QUILLO_INLINE_AVX2 {
    const __m128i doubled = WavefrontSamples(t);
    const __m128i active = WavefrontActive(doubled);
    const __m128i writes = _mm_or_si128(_mm_slli_si128(active, 2), _mm_and_si128(active, lane0));
    step(t, WavefrontCoefficients(doubled, c), writes);
  };
  int t = 0;
  for (; t < 2 * kSegmentStart[3] + 7; ++t) generic(t);  // the first steps, and lanes straddling segments
  // Steps 87-318: every lane in the last segment; the odd steps have the even
  // lanes active (lane 0 finishes a sample), the even steps the odd lanes
  // (lane 7 takes a new one). The lanes an active lane reads were all written
  // the step before, so v comes straight from `next`, with v[0] kept aside.
  const __m128i r = c[3];
  __m128i v0 = _mm_setzero_si128();
  for (; t < 2 * (kFrame - 1); t += 2) {
    sri = _mm_subs_epi16(_mm_srli_si128(sri, 2), _mm_mulhrs_epi16(r, state));
    next = _mm_adds_epi16(state, _mm_mulhrs_epi16(r, sri));
    finish((t - 7) / 2);
    v0 = _mm_and_si128(sri, lane0);
    state = _mm_slli_si128(next, 2);
    sri = _mm_subs_epi16(_mm_insert_epi16(_mm_srli_si128(sri, 2), residual[(t + 1) / 2], 7), _mm_mulhrs_epi16(r, state));
    next = _mm_adds_epi16(state, _mm_mulhrs_epi16(r, sri));
    state = _mm_or_si128(_mm_slli_si128(next, 2), v0);
  }
  const Word last = static_cast<Word>(_mm_extract_epi16(next, 7));  // v[8] from lane 7's last sample
  for (; t < kSynthesisSteps; ++t) generic(t);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(v), state);
  v[8] = last;
  emphasis = static_cast<std::int32_t>(previous);
}

}  // namespace

extern const Kernels kSse2Kernels{KernelPath::kSse2,     "sse2",
                                  Sse2AutoCorrelation,    Sse2SegmentCoefficients,
                                  Sse2ShortTermAnalysis,
                                  Sse2CrossCorrelations,  Sse2WeightingFilter,
                                  Sse2LongTermSynthesis,
                                  Sse2LongTermAnalysis,   Sse2ShortTermSynthesis};
extern const Kernels kAvx2Kernels{KernelPath::kAvx2,     "avx2",
                                  Avx2AutoCorrelation,    Sse2SegmentCoefficients,
                                  Avx2ShortTermAnalysis,
                                  Avx2CrossCorrelations,  Avx2WeightingFilter,
                                  Avx2LongTermSynthesis,
                                  Avx2LongTermAnalysis,   Avx2ShortTermSynthesis};

}  // namespace quillo::gsm

#endif  // __x86_64__
