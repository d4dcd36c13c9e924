// The peak finder shared by levelling, limiting and the level measures.
#pragma once

#include <cstdint>

#include "audio/sample.h"

namespace quillo {

// The largest magnitude among frames x channels samples: max(M, -m) with M the
// largest and m the smallest sample, both starting at 0.
std::int32_t PeakOf(const Sample* samples, int frames, int channels);

// The same over one channel of an interleaved block.
std::int32_t ChannelPeak(int channel, const Sample* samples, int frames, int channels);

}  // namespace quillo
