#include "audio/peak.h"

#include <algorithm>
#include <limits>

namespace quillo {

namespace {

std::int32_t PeakWithStride(const Sample* samples, std::int64_t count, int stride) {
  Sample largest = 0;
  Sample smallest = 0;
  for (std::int64_t i = 0; i < count; ++i) {
    const Sample s = samples[i * stride];
    largest = std::max(largest, s);
    smallest = std::min(smallest, s);
  }
  // -INT32_MIN does not exist; it is the one sample that cannot be negated.
  const std::int32_t negated =
      smallest == std::numeric_limits<Sample>::min() ? std::numeric_limits<std::int32_t>::max() : -smallest;
  return std::max(largest, negated);
}

}  // namespace

std::int32_t PeakOf(const Sample* samples, int frames, int channels) {
  return PeakWithStride(samples, std::int64_t{frames} * channels, 1);
}

std::int32_t ChannelPeak(int channel, const Sample* samples, int frames, int channels) {
  return PeakWithStride(samples + channel, frames, channels);
}

}  // namespace quillo
