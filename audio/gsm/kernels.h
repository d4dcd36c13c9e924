// The codec's hot loops in interchangeable forms: plain C++ for every
// architecture, SSE2 (always present on x86-64) and AVX2 (chosen at run time).
// Every form gives bit for bit the same results; one is chosen once per
// process, and QUILLO_GSM_PATH=portable|sse2|avx2 forces one (for tests and
// comparisons; a path the processor lacks is ignored).
#pragma once

#include <cstdint>

#include "audio/gsm/fixed_point.h"
#include "audio/sample.h"

namespace quillo::gsm {

inline constexpr int kLtpLags = 81;  // lags 40..120

enum class KernelPath { kPortable, kSse2, kAvx2 };

struct Kernels {
  KernelPath path;
  const char* name;
  // Lags 0-8 of the autocorrelation of 160 samples (see AutoCorrelation).
  void (*autoCorrelation)(const Word* s, std::int32_t acf[9]);
  // The reflection coefficients of the four interpolation segments from the
  // previous and the current frame's decoded LARs (see SegmentCoefficients).
  void (*segmentCoefficients)(const Word previous[8], const Word current[8], Word rp[4][8]);
  // The short-term analysis lattice over 160 samples in place; u is the
  // 8-value state, rp the reflection coefficients of the four segments, in
  // -32767..32767 as ReflectionOf gives them (never -32768).
  void (*shortTermAnalysis)(Word u[8], const Word rp[4][8], Word* s);
  // sums[n] = sum over k < 40 of scaled[k] x history[k - 40 - n], n = 0..80.
  void (*crossCorrelations)(const Word* scaled, const Word* history, std::int32_t sums[kLtpLags]);
  // The RPE weighting filter of one 40-sample sub-frame (see WeightingFilter).
  void (*weightingFilter)(const Word* e, Word* x);
  // The long-term predictor over one 40-sample sub-frame, `factor` being one
  // of the gains kLtpGains and `past` the history at the lag (all before
  // `out`): synthesis out[k] = excitation[k] + factor x past[k] ...
  void (*longTermSynthesis)(Word factor, const Word* past, const Word* excitation, Word* out);
  // ... and analysis predicted[k] = factor x past[k], e[k] = d[k] - predicted[k].
  void (*longTermAnalysis)(Word factor, const Word* past, const Word* d, Word* e, Word* predicted);
  // The short-term synthesis lattice over 160 samples, v being its 9-value
  // state, then de-emphasis (state `emphasis`) into internal-scale samples.
  void (*shortTermSynthesis)(Word v[9], const Word rrp[4][8], const Word* residual, std::int32_t& emphasis,
                             Sample* output);
};

// The forms in use.
const Kernels& ActiveKernels();
// Test hook: makes `path` the form in use; false (and no change) when this
// processor or build lacks it.
bool UseKernels(KernelPath path);
// The forms this processor can run, portable first.
int AvailableKernels(const Kernels* out[3]);

// The plain forms, which the others are checked against.
void PortableAutoCorrelation(const Word* s, std::int32_t acf[9]);
void PortableSegmentCoefficients(const Word previous[8], const Word current[8], Word rp[4][8]);
void PortableShortTermAnalysis(Word u[8], const Word rp[4][8], Word* s);
void PortableCrossCorrelations(const Word* scaled, const Word* history, std::int32_t sums[kLtpLags]);
void PortableWeightingFilter(const Word* e, Word* x);
void PortableLongTermSynthesis(Word factor, const Word* past, const Word* excitation, Word* out);
void PortableLongTermAnalysis(Word factor, const Word* past, const Word* d, Word* e, Word* predicted);
void PortableShortTermSynthesis(Word v[9], const Word rrp[4][8], const Word* residual, std::int32_t& emphasis,
                                Sample* output);

// One step of de-emphasis (coefficient 880/1024) back to internal scale.
inline std::int64_t DeEmphasised(std::int64_t previous, Word sample) {
  return std::int64_t{sample} * 32 + ((previous * 880 + 512) >> 10);
}

// The first sample of each interpolation segment, and the end of the frame.
inline constexpr int kSegmentStart[5] = {0, 13, 27, 40, 160};

// Whether every partial sum of the autocorrelation stays below the rescaling
// limit at the starting scale, so that lags can be summed in any order.
bool AutoCorrelationFitsStartScale(const Word* s);

}  // namespace quillo::gsm
