// Long-term prediction: the lag and gain search of each 40-sample sub-frame
// (clause 4.2.11), the long-term analysis filter (4.2.12) and the decoder's
// long-term synthesis filter (4.3.2).

#include <algorithm>
#include <cstdlib>

#include "audio/gsm/gsm_tables.h"
#include "audio/gsm/kernels.h"
#include "audio/gsm/sections.h"

namespace quillo::gsm {

namespace {

constexpr int kMinLag = 40;
constexpr int kMaxLag = 120;

}  // namespace

void PortableCrossCorrelations(const Word* scaled, const Word* history, std::int32_t sums[kLtpLags]) {
  for (int n = 0; n < kLtpLags; ++n) {
    const Word* past = history - kMinLag - n;
    std::int32_t sum = 0;
    for (int k = 0; k < kGsmSubframeSamples; ++k) sum += std::int32_t{scaled[k]} * past[k];
    sums[n] = sum;
  }
}

void LtpParameters(const Word* d, const Word* history, Word& lag, Word& gain) {
  std::int32_t largest = 0;
  for (int k = 0; k < kGsmSubframeSamples; ++k) largest = std::max(largest, std::abs(std::int32_t{d[k]}));
  // Scale the residual down far enough that 40 products with the history stay
  // within 31 bits.
  int scale = 0;
  while (((largest * 120) >> scale) >= 65536) ++scale;
  Word scaled[kGsmSubframeSamples];
  for (int k = 0; k < kGsmSubframeSamples; ++k) scaled[k] = static_cast<Word>(d[k] >> scale);

  // The first lag with the largest correlation.
  std::int32_t sums[kLtpLags];
  ActiveKernels().crossCorrelations(scaled, history, sums);
  // Two passes, which keep the unpredictable comparisons out of branches.
  std::int32_t best = sums[0];
  for (int n = 1; n < kLtpLags; ++n) best = std::max(best, sums[n]);
  int bestLag = kMinLag;
  while (sums[bestLag - kMinLag] != best) ++bestLag;
  lag = static_cast<Word>(bestLag);

  // Gain class from the correlation against the power of the lagged history.
  const std::int32_t correlation = best >> (6 - scale);
  std::int32_t power = 0;
  for (int k = 0; k < kGsmSubframeSamples; ++k) {
    const std::int32_t past = history[k - bestLag] >> 3;
    power += past * past;
  }
  const auto fifth = static_cast<std::int32_t>((std::int64_t{power} * 0x66666667) >> 32) >> 1;
  if (correlation <= fifth) {
    gain = 0;
  } else if (correlation <= power >> 1) {
    gain = 1;
  } else if (correlation <= power - fifth) {
    gain = 2;
  } else {
    gain = 3;
  }
}

void LongTermAnalysis(Word lag, Word gain, const Word* d, const Word* history, Word* e, Word* predicted) {
  ActiveKernels().longTermAnalysis(kLtpGains[gain], history - lag, d, e, predicted);
}

void PortableLongTermAnalysis(Word factor, const Word* past, const Word* d, Word* e, Word* predicted) {
  for (int k = 0; k < kGsmSubframeSamples; ++k) {
    predicted[k] = MultRound(factor, past[k]);
    e[k] = SubSat(d[k], predicted[k]);
  }
}

void LongTermSynthesis(GsmDecoder& decoder, Word lag, Word gain, const Word* excitation, Word* history) {
  // A lag outside 40..120 cannot come from a valid encoder: keep the last one.
  if (lag < kMinLag || lag > kMaxLag) lag = decoder.previousLag;
  decoder.previousLag = lag;
  ActiveKernels().longTermSynthesis(kLtpGains[gain & 3], history - lag, excitation, history);
}

void PortableLongTermSynthesis(Word factor, const Word* past, const Word* excitation, Word* out) {
  for (int k = 0; k < kGsmSubframeSamples; ++k) out[k] = AddSat(excitation[k], MultRound(factor, past[k]));
}

}  // namespace quillo::gsm
