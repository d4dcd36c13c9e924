// A fixed gain applied to every sample.
#pragma once

#include <cstdint>

#include "audio/stream.h"

namespace quillo {

// Gain factors are 8.24 fixed point: 0x1000000 is unity.
inline constexpr std::int32_t kUnityGain = 0x1000000;
// Factor per gain percent: 2^24 / 100, truncated (so 100 % is 16 below unity).
inline constexpr std::int32_t kGainFactorPerPercent = 167772;

// Always builds a GainStageSource, even for unity gain.
class GainStageFactory final : public StageFactory {
 public:
  explicit GainStageFactory(std::int32_t factor) : factor_(factor) {}
  void apply(SourceRef& out, const SourceRef& in) const override;

 private:
  std::int32_t factor_;  // 8.24
};

// Multiplies every sample by the gain, held with 9 fractional bits (512 = 1.0).
// A gain above unity raises the peak bound to 0x200000, so that Pump puts a
// limiter after it.
class GainStageSource final : public FilterSource {
 public:
  inline static constexpr std::int32_t kBoostedPeakBound = 0x200000;

  GainStageSource(SourceRef upstream, std::int32_t factor);
  void read(Sample* frames, int count) override;

  std::int32_t multiplier() const { return multiplier_; }

 private:
  std::int32_t multiplier_;  // gain factor >> 15
};

}  // namespace quillo
