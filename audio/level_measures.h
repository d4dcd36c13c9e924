// Level measures of blocks of internal-scale samples, in signed decibel
// bytes: -127 .. 127, with -127 also standing for silence.
//
// Peak levels read 0 dB at a magnitude of 2^17 (a quarter of 16-bit full
// scale, so full scale reads +12); power levels read 0 dB at a mean square of
// 2^23 for samples first scaled down by 32.
#pragma once

#include <cstdint>

#include "audio/peak.h"
#include "audio/sample.h"

namespace quillo {

inline constexpr std::int8_t kSilenceDb = -127;

// A channel count followed by one level per channel (the recorder reports at
// most two).
struct LevelRecord {
  std::uint8_t channels = 0;
  std::int8_t levels[2] = {kSilenceDb, kSilenceDb};
};

// Mean of (s >> 5)^2 over `count` samples, summed without overflow.
std::uint32_t MeanSquare(const Sample* samples, int count);
std::uint32_t ChannelMeanSquare(int channel, const Sample* samples, int frames, int channels);

// A peak magnitude, or a mean square, in decibels.
std::int8_t PeakToDb(std::int32_t peak);
std::int8_t MeanSquareToDb(std::uint32_t meanSquare);

std::int8_t PeakDb(int channel, const Sample* samples, int frames, int channels);
std::int8_t PowerDb(const Sample* samples, int frames, int channels);
std::int8_t ChannelPowerDb(int channel, const Sample* samples, int frames, int channels);

// The louder of the first two levels (the only one for mono; -127 for none).
std::int8_t LouderOf(const LevelRecord& record);

}  // namespace quillo
