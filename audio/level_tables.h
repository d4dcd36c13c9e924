// Decibel-to-linear tables for levels -128 .. 127 dB, in units of 2^-24
// (2^24 = unity), built once at start-up. Levels -128 and -127 stand for
// silence and give 0.
#pragma once

#include <cstdint>

namespace quillo {

inline constexpr int kLevelTableMin = -128;
inline constexpr int kLevelTableMax = 127;
inline constexpr std::int32_t kLevelTableUnity = 1 << 24;

// 10^(level/20) x 2^24, rounded, saturated at 2^31 - 1; levels outside the table are clamped.
std::int32_t AmplitudeFactor(int level);
// 10^(level/10) x 2^24, rounded, saturated at 2^31 - 1.
std::int32_t PowerFactor(int level);

}  // namespace quillo
