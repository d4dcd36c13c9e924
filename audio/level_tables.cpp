/*
 * Builds two 256-entry tables, on first call, of decibel-to-linear factors scaled by 2^24: one for
 * amplitude (level / 20) and one for power (level / 10). Lookups clamp the level into -128..127
 * before indexing. The entries for -128 and -127 are never filled and stay 0.
 */
#include "audio/level_tables.h"

#include <array>
#include <cmath>
#include <cstdint>

namespace quillo {

namespace {

constexpr int kEntries = kLevelTableMax - kLevelTableMin + 1;
constexpr int kFirstAudibleLevel = -126;

struct LevelTables {
  std::array<std::int32_t, kEntries> amplitude{};
  std::array<std::int32_t, kEntries> power{};

  LevelTables() {
    for (int level = kFirstAudibleLevel; level <= kLevelTableMax; ++level) {
      // For example, level 20 gives an amplitude of 10 x 2^24 = 167772160 and a power of 100 x
      // 2^24. Large levels overflow int32 and are saturated by Factor.
      amplitude[level - kLevelTableMin] = Factor(level / 20.0);
      power[level - kLevelTableMin] = Factor(level / 10.0);
    }
  }

  static std::int32_t Factor(double exponent) {
    const double value = std::round(std::pow(10.0, exponent) * kLevelTableUnity);
    // Values too large for int32 become INT32_MAX rather than wrapping.
    return value >= 2147483647.0 ? INT32_MAX : static_cast<std::int32_t>(value);
  }
};

const LevelTables& Tables() {
  static const LevelTables tables;
  return tables;
}

// Out-of-range levels use the end entries, so anything below -128 reads as silence.
int Index(int level) {
  if (level < kLevelTableMin) level = kLevelTableMin;
  if (level > kLevelTableMax) level = kLevelTableMax;
  return level - kLevelTableMin;
}

}  // namespace

std::int32_t AmplitudeFactor(int level) { return Tables().amplitude[Index(level)]; }

std::int32_t PowerFactor(int level) { return Tables().power[Index(level)]; }

}  // namespace quillo
