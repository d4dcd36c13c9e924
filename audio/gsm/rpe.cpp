// Regular-pulse excitation: the weighting filter (clause 4.2.13), grid
// selection (4.2.14), APCM quantisation of the block maximum and the pulses
// (4.2.15) and their inverse (4.2.16-4.2.17, 4.3.1).

#include <algorithm>
#include <cstdlib>

#include "audio/gsm/gsm_tables.h"
#include "audio/gsm/kernels.h"
#include "audio/gsm/sections.h"

namespace quillo::gsm {

namespace {

constexpr int kPulses = 13;

}  // namespace

void WeightingFilter(const Word* e, Word* x) { ActiveKernels().weightingFilter(e, x); }

void PortableWeightingFilter(const Word* e, Word* x) {
  // The residual with five zeros on each side, so that every output sees 11 taps.
  Word padded[kGsmSubframeSamples + 10] = {};
  std::copy_n(e, kGsmSubframeSamples, padded + 5);
  for (int k = 0; k < kGsmSubframeSamples; ++k) {
    std::int32_t sum = 4096;  // rounding
    for (int i = 0; i < 11; ++i) sum += std::int32_t{kWeighting[i]} * padded[k + i];
    x[k] = Saturate(sum >> 13);
  }
}

int GridSelection(const Word* x, Word xm[13]) {
  int grid = 0;
  std::int32_t bestEnergy = -1;
  for (int m = 0; m < 4; ++m) {
    std::int32_t energy = 0;
    for (int i = 0; i < kPulses; ++i) {
      const std::int32_t v = x[m + 3 * i] >> 2;
      energy += v * v;
    }
    if (energy > bestEnergy) {
      bestEnergy = energy;
      grid = m;
    }
  }
  for (int i = 0; i < kPulses; ++i) xm[i] = x[grid + 3 * i];
  return grid;
}

void ExponentMantissa(Word blockMaxCode, int& exponent, int& mantissa) {
  exponent = blockMaxCode > 15 ? (blockMaxCode >> 3) - 1 : 0;
  mantissa = blockMaxCode - (exponent << 3);
  if (mantissa == 0) {
    exponent = -4;
    mantissa = 7;
    return;
  }
  while (mantissa <= 7) {
    mantissa = mantissa << 1 | 1;
    --exponent;
  }
  mantissa -= 8;
}

void QuantiseApcm(const Word xm[13], Word& blockMaxCode, Word pulses[13]) {
  std::int32_t largest = 0;
  // Saturating: -32768 counts as 32767, which keeps the code within its 6 bits.
  for (int i = 0; i < kPulses; ++i) largest = std::max(largest, std::int32_t{AbsSat(xm[i])});

  // The block maximum as a 3-bit exponent and 3-bit mantissa.
  int exponent = 0;
  std::int32_t rest = largest >> 9;
  bool done = false;
  for (int i = 0; i <= 5; ++i) {
    done = done || rest <= 0;
    rest >>= 1;
    if (!done) ++exponent;
  }
  blockMaxCode = Saturate((largest >> (exponent + 5)) + (exponent << 3));

  // The pulses, normalised by the decoded block maximum.
  int mantissa = 0;
  ExponentMantissa(blockMaxCode, exponent, mantissa);
  const int shift = 6 - exponent;
  const std::int32_t inverse = kInverseMantissa[mantissa];
  for (int i = 0; i < kPulses; ++i) {
    const std::int32_t normalised = ((std::int32_t{xm[i]} << shift) * inverse) >> 15;
    pulses[i] = static_cast<Word>(std::clamp((normalised >> 12) + 4, 0, 7));
  }
}

void DecodeRpe(Word blockMaxCode, Word grid, const Word pulses[13], Word* excitation) {
  int exponent = 0;
  int mantissa = 0;
  ExponentMantissa(static_cast<Word>(blockMaxCode & 63), exponent, mantissa);
  const std::int32_t factor = (kMantissaFactors[mantissa] >> (6 - exponent)) - 1;
  std::fill_n(excitation, kGsmSubframeSamples, 0);
  for (int i = 0; i < kPulses; ++i) {
    excitation[(grid & 3) + 3 * i] = static_cast<Word>((kPulseLevels[pulses[i] & 7] * factor + 16384) >> 15);
  }
}

void EncodeRpe(const Word* e, Word& grid, Word& blockMaxCode, Word pulses[13], Word* excitation) {
  Word x[kGsmSubframeSamples];
  WeightingFilter(e, x);
  Word xm[kPulses];
  grid = static_cast<Word>(GridSelection(x, xm));
  QuantiseApcm(xm, blockMaxCode, pulses);
  DecodeRpe(blockMaxCode, grid, pulses, excitation);
}

}  // namespace quillo::gsm
