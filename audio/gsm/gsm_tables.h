// Constant tables of GSM 06.10.
#pragma once

#include <cstdint>

#include "audio/gsm/fixed_point.h"

namespace quillo::gsm {

// LAR quantisation (clause 4.2.7): LARc = A x LAR + B, within MIC..MAC.
inline constexpr Word kLarA[8] = {20480, 20480, 20480, 20480, 13964, 15360, 8534, 9036};
inline constexpr Word kLarB[8] = {0, 0, 2048, -2560, 94, -1792, -341, -1144};
inline constexpr Word kLarMin[8] = {-32, -32, -16, -16, -8, -8, -4, -4};
inline constexpr Word kLarMax[8] = {31, 31, 15, 15, 7, 7, 3, 3};

// Bits of each coded LAR, and of the sub-frame parameters.
inline constexpr int kLarBits[8] = {6, 6, 5, 5, 4, 4, 3, 3};
inline constexpr int kLagBits = 7;
inline constexpr int kGainBits = 2;
inline constexpr int kGridBits = 2;
inline constexpr int kBlockMaxBits = 6;
inline constexpr int kPulseBits = 3;

// Long-term predictor gains for bc = 0..3 (0.1, 0.35, 0.65, 1.0).
inline constexpr Word kLtpGains[4] = {3277, 11469, 21299, 32767};

// Weighting filter impulse response (clause 4.2.13), centred on tap 5.
inline constexpr Word kWeighting[11] = {-134, -374, 0, 2054, 5741, 8192, 5741, 2054, 0, -374, -134};

// Inverse mantissas for APCM quantisation (clause 4.2.15).
inline constexpr Word kInverseMantissa[8] = {29128, 26215, 23832, 21846, 20165, 18725, 17476, 16384};

// Inverse APCM: pulse levels (2 x xMc - 7) << 12, and mantissa factors.
inline constexpr std::int32_t kPulseLevels[8] = {-28672, -20480, -12288, -4096, 4096, 12288, 20480, 28672};
inline constexpr std::int32_t kMantissaFactors[8] = {18432, 20480, 22528, 24576, 26624, 28672, 30720, 32768};

}  // namespace quillo::gsm
