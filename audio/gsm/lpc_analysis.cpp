// LPC analysis of one 160-sample frame (clauses 4.2.4-4.2.7): autocorrelation,
// Schur recursion for the reflection coefficients, transformation to
// log-area ratios, and their quantisation.

#include <algorithm>

#include "audio/gsm/gsm_tables.h"
#include "audio/gsm/kernels.h"
#include "audio/gsm/sections.h"

namespace quillo::gsm {

namespace {

constexpr std::int32_t kAccumulatorLimit = 0x3fffffff;

}  // namespace

// Lags 0-8, each product shifted right by a scale that starts at 2 and grows
// whenever an accumulator would leave 30 bits; finished lags follow it.
void AutoCorrelation(const Word* s, std::int32_t acf[9]) { ActiveKernels().autoCorrelation(s, acf); }

bool AutoCorrelationFitsStartScale(const Word* s) {
  // Every partial sum is at most the sum of |s[i] x s[i - lag]| / 4 plus one
  // per term (the floor of a negative product), and that sum is at most the
  // frame's energy.
  std::int64_t energy = 0;
  for (int i = 0; i < kGsmFrameSamples; ++i) energy += std::int32_t{s[i]} * s[i];
  return energy / 4 + kGsmFrameSamples < kAccumulatorLimit;
}

void PortableAutoCorrelation(const Word* s, std::int32_t acf[9]) {
  int scale = 2;
  for (int lag = 0; lag <= 8; ++lag) {
    std::int32_t sum = 0;
    for (int i = lag; i < kGsmFrameSamples; ++i) {
      sum += (std::int32_t{s[i]} * s[i - lag]) >> scale;
      if (sum >= kAccumulatorLimit || sum <= -kAccumulatorLimit) {
        ++scale;
        sum >>= 1;
        for (int done = 0; done < lag; ++done) acf[done] >>= 1;
      }
    }
    acf[lag] = sum;
  }
}

void ReflectionCoefficients(const std::int32_t acf[9], Word r[8]) {
  std::fill_n(r, 8, 0);
  if (acf[0] <= 0) return;
  // Normalise lag 0 to just below 2^30 and keep the top 16 bits of each lag.
  std::int64_t normalised = acf[0];
  int shift = 0;
  while (normalised < 0x4000000) {
    normalised <<= 4;
    shift += 4;
  }
  while (normalised < 0x20000000) {
    normalised <<= 1;
    ++shift;
  }
  Word p[9];
  Word k[9];
  for (int i = 0; i <= 8; ++i) {
    p[i] = Saturate(static_cast<std::int32_t>((std::int64_t{acf[i]} << shift) >> 15));
    k[i] = p[i];
  }
  // Schur recursion.
  for (int n = 1; n <= 8; ++n) {
    const Word magnitude = AbsSat(p[1]);
    if (p[0] < magnitude) return;  // unstable: this and the remaining coefficients stay 0
    Word rn = DivideFraction(magnitude, p[0]);
    if (p[1] > 0) rn = static_cast<Word>(-rn);
    r[n - 1] = rn;
    if (n == 8) return;
    p[0] = AddSat(p[0], MultRound(p[1], rn));
    for (int m = 1; m <= 8 - n; ++m) {
      p[m] = AddSat(p[m + 1], MultRound(k[m], rn));
      k[m] = AddSat(k[m], MultRound(p[m + 1], rn));
    }
  }
}

namespace {

// Clause 4.2.6: the piecewise-linear approximation of the log-area ratio.
Word LogAreaRatio(Word r) {
  std::int32_t magnitude = AbsSat(r);
  if (magnitude < 22118) {
    magnitude >>= 1;
  } else if (magnitude < 31130) {
    magnitude -= 11059;
  } else {
    magnitude = (magnitude - 26112) << 2;
  }
  return static_cast<Word>(r < 0 ? -magnitude : magnitude);
}

}  // namespace

void AnalyseLpc(const Word* s, Word larc[8]) {
  std::int32_t acf[9];
  AutoCorrelation(s, acf);
  Word r[8];
  ReflectionCoefficients(acf, r);
  for (int i = 0; i < 8; ++i) {
    // Clause 4.2.7: LARc = round(A x LAR + B), limited to MIC..MAC, then made 0-based.
    Word coded = Mult(kLarA[i], LogAreaRatio(r[i]));
    coded = AddSat(coded, kLarB[i]);
    coded = AddSat(coded, 256);
    coded = static_cast<Word>(coded >> 9);
    larc[i] = static_cast<Word>(std::clamp(coded, kLarMin[i], kLarMax[i]) - kLarMin[i]);
  }
}

}  // namespace quillo::gsm
