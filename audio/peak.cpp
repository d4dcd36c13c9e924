#include "audio/peak.h"

#include <algorithm>
#include <limits>

namespace quillo {

namespace {

std::int32_t Magnitude(Sample largest, Sample smallest) {
  // -INT32_MIN does not exist; it is the one sample that cannot be negated.
  const std::int32_t negated =
      smallest == std::numeric_limits<Sample>::min() ? std::numeric_limits<std::int32_t>::max() : -smallest;
  return std::max(largest, negated);
}

std::int32_t PeakWithStride(const Sample* samples, std::int64_t count, int stride) {
  Sample largest = 0;
  Sample smallest = 0;
  for (std::int64_t i = 0; i < count; ++i) {
    const Sample s = samples[i * stride];
    largest = std::max(largest, s);
    smallest = std::min(smallest, s);
  }
  return Magnitude(largest, smallest);
}

}  // namespace

std::int32_t PeakOf(const Sample* samples, int frames, int channels) {
  // A loop of its own, so that it is vectorised.
  Sample largest = 0;
  Sample smallest = 0;
  const std::int64_t count = std::int64_t{frames} * channels;
  for (std::int64_t i = 0; i < count; ++i) {
    largest = std::max(largest, samples[i]);
    smallest = std::min(smallest, samples[i]);
  }
  return Magnitude(largest, smallest);
}

std::int32_t ChannelPeak(int channel, const Sample* samples, int frames, int channels) {
  return PeakWithStride(samples + channel, frames, channels);
}

}  // namespace quillo
