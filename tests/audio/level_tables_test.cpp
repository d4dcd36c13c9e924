/*
 * Checks the two lookups that turn a level in dB into a factor scaled by 2^24: the amplitude
 * factor is round(10^(level/20) · 2^24) and, by the fixed cases, the power factor is
 * round(10^(level/10) · 2^24). Both saturate at INT32_MAX and give 0 at -127 and below.
 */
#include "audio/level_tables.h"

#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

namespace quillo {
namespace {

TEST(LevelTablesTest, FactorsAreRoundedPowersOfTen) {
  struct Case {
    int level;
    std::int32_t amplitude;
    std::int32_t power;
  };
  const Case cases[] = {
      {0, 16777216, 16777216},
      {-6, 8408526, 4214246},      // 10^-0.3 and 10^-0.6 of 2^24
      {6, 33474947, 66791300},
      {20, 167772160, 1677721600},
      {-126, 8, 0},                // 10^-6.3 x 2^24 = 8.4; the power factor underflows to 0
      {21, 188243460, 2112126356},
      {22, 211212636, 2147483647},  // the power factor saturates
      {127, 2147483647, 2147483647},
      {-127, 0, 0},                 // silence
      {-128, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AmplitudeFactor(c.level), c.amplitude) << c.level;
    EXPECT_EQ(PowerFactor(c.level), c.power) << c.level;
  }
}

TEST(LevelTablesTest, EveryAudibleLevelMatchesTheFormula) {
  // The sweep starts at -126 because -127 and lower are silence and map to 0, as the fixed cases
  // show.
  for (int level = -126; level <= 127; ++level) {
    const double amplitude = std::min(std::round(std::pow(10.0, level / 20.0) * 16777216.0), 2147483647.0);
    EXPECT_EQ(AmplitudeFactor(level), static_cast<std::int32_t>(amplitude)) << level;
  }
  // Levels above 127 read the last table entry rather than running past the table.
  EXPECT_EQ(AmplitudeFactor(500), AmplitudeFactor(127));  // clamped to the table
}

}  // namespace
}  // namespace quillo
