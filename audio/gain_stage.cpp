#include "audio/gain_stage.h"

namespace quillo {

void GainStageFactory::apply(SourceRef& out, const SourceRef& in) const {
  out = MakeStream<GainStageSource>(in, factor_);
}

GainStageSource::GainStageSource(SourceRef upstream, std::int32_t factor)
    : FilterSource(std::move(upstream)), multiplier_(factor >> 15) {
  if (factor > kUnityGain) set_peak_bound(kBoostedPeakBound);
}

void GainStageSource::read(Sample* frames, int count) {
  upstream().read(frames, count);
  const int total = count * channels();
  // A 32-bit product: with a multiplier up to 2047 and samples within twice
  // 16-bit full scale it cannot overflow; beyond that it wraps rather than trap.
  const auto multiplier = static_cast<std::uint32_t>(multiplier_);
  for (int i = 0; i < total; ++i) {
    frames[i] = static_cast<Sample>(static_cast<std::uint32_t>(frames[i]) * multiplier) >> 9;
  }
}

}  // namespace quillo
