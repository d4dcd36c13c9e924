/*
 * Measures blocks of interleaved samples: mean squares of samples first scaled down by 32, and
 * conversion of peaks and mean squares to decibel bytes clamped to -127..127. All mean-square work
 * goes through one strided routine: whole blocks use a stride of 1, while a single channel starts
 * at its offset and steps by the channel count. Each decibel result is rounded to nearest and then
 * clamped.
 */
#include "audio/level_measures.h"

#include <algorithm>
#include <cmath>

namespace quillo {

namespace {

std::uint32_t MeanSquareWithStride(const Sample* samples, int count, int stride) {
  if (count <= 0) return 0;
  // Squares reach about 2^28, summed as their high and low parts. 32-bit sums
  // would do for the recorder's blocks (up to 2^17 samples) but not for the
  // widest a stream allows (8192 frames of 255 channels), so they are 64-bit.
  std::uint64_t high = 0;
  std::uint64_t low = 0;
  for (int i = 0; i < count; ++i) {
    // The shift by 5 comes before squaring, and the square is kept in 32 bits.
    const std::int64_t scaled = samples[static_cast<std::ptrdiff_t>(i) * stride] >> 5;
    const auto square = static_cast<std::uint32_t>(scaled * scaled);
    // Each square is split into its quotient by 8192 and its remainder. The remainders' carry is
    // folded into high after the loop.
    high += square >> 13;
    low += square & 8191;
  }
  high += low >> 13;
  const auto n = static_cast<std::uint64_t>(count);
  // The mean is taken as quotient and remainder parts so that high x 8192 is never formed. For
  // example, high 5 and n 2 give 2 x 8192 + 8192 / 2 = 20480, which is 5 x 8192 / 2.
  return static_cast<std::uint32_t>((high / n) * 8192 + ((high % n) * 8192) / n);
}

std::int8_t ClampDb(double db) {
  // Truncation toward zero comes before the clamp, so callers pass values already offset by 0.5 to
  // round them.
  return static_cast<std::int8_t>(std::clamp(std::trunc(db), -127.0, 127.0));
}

}  // namespace

std::uint32_t MeanSquare(const Sample* samples, int count) { return MeanSquareWithStride(samples, count, 1); }

std::uint32_t ChannelMeanSquare(int channel, const Sample* samples, int frames, int channels) {
  return MeanSquareWithStride(samples + channel, frames, channels);
}

std::int8_t PeakToDb(std::int32_t peak) {
  if (peak <= 0) return kSilenceDb;
  const double db = 20 * std::log10(peak * 0x1p-17);
  // Adding or subtracting 0.5 before truncation rounds to nearest on both sides of 0 dB. Peak
  // 0x40000 gives 6.02 + 0.5, which truncates to 6, and 0x10000 gives -6.02 - 0.5, which truncates
  // to -6.
  return ClampDb(peak >= 0x20000 ? db + 0.5 : db - 0.5);
}

std::int8_t MeanSquareToDb(std::uint32_t meanSquare) {
  if (meanSquare == 0) return kSilenceDb;
  const double db = 10 * std::log10(meanSquare * 0x1p-23);
  // Same rounding, split at 0x800012. For example, a mean square of 2^24 gives 3.01 + 0.5, which
  // truncates to 3.
  return ClampDb(meanSquare >= 0x800012 ? db + 0.5 : db - 0.5);
}

std::int8_t PeakDb(int channel, const Sample* samples, int frames, int channels) {
  return PeakToDb(ChannelPeak(channel, samples, frames, channels));
}

std::int8_t PowerDb(const Sample* samples, int frames, int channels) {
  return MeanSquareToDb(MeanSquare(samples, frames * channels));
}

std::int8_t ChannelPowerDb(int channel, const Sample* samples, int frames, int channels) {
  return MeanSquareToDb(ChannelMeanSquare(channel, samples, frames, channels));
}

std::int8_t LouderOf(const LevelRecord& record) {
  // No channels reads as silence. Mono has only one level to compare.
  if (record.channels == 0) return kSilenceDb;
  if (record.channels == 1) return record.levels[0];
  return std::max(record.levels[0], record.levels[1]);
}

}  // namespace quillo
