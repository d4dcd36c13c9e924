#include "audio/level_measures.h"

#include <gtest/gtest.h>

#include <vector>

namespace quillo {
namespace {

TEST(LevelMeasuresTest, PeakLevels) {
  struct Case {
    Sample peak;
    int db;
  };
  const Case cases[] = {{0, -127}, {1, -102}, {0x20000, 0}, {0x1ffff, 0}, {0x8000, -12}, {kPcmFullScale, 12}, {0x10000, -6},
                        {0x7fffffff, 84}};
  for (const Case& c : cases) {
    const Sample block[] = {0, -c.peak / 2, c.peak, 0};
    EXPECT_EQ(PeakDb(0, block, 4, 1), c.db) << c.peak;
    const Sample negative[] = {-c.peak};
    EXPECT_EQ(PeakDb(0, negative, 1, 1), c.db) << -c.peak;
  }
}

TEST(LevelMeasuresTest, ChannelMeasuresIgnoreTheOtherChannel) {
  const Sample stereo[] = {kPcmFullScale, 0x20000, -kPcmFullScale, -0x100, 0, 0x400};
  EXPECT_EQ(ChannelPeak(1, stereo, 3, 2), 0x20000);
  EXPECT_EQ(PeakDb(1, stereo, 3, 2), 0);
  EXPECT_EQ(PeakDb(0, stereo, 3, 2), 12);
  EXPECT_EQ(PeakOf(stereo, 3, 2), kPcmFullScale);
  EXPECT_LT(ChannelPowerDb(1, stereo, 3, 2), ChannelPowerDb(0, stereo, 3, 2));
  EXPECT_EQ(ChannelMeanSquare(1, stereo, 3, 2), MeanSquare(std::vector<Sample>{0x20000, -0x100, 0x400}.data(), 3));
}

TEST(LevelMeasuresTest, PowerLevels) {
  // A full-scale square wave: samples scaled by 1/32 are 16383 and -16384.
  std::vector<Sample> square(800);
  for (std::size_t i = 0; i < square.size(); ++i) square[i] = (i / 20) % 2 ? -kPcmFullScale : kPcmFullScale;
  EXPECT_EQ(PowerDb(square.data(), 400, 2), 15);
  EXPECT_EQ(MeanSquare(square.data(), 800), (16383u * 16383u + 16384u * 16384u) / 2);

  const std::vector<Sample> silence(100, 0);
  EXPECT_EQ(PowerDb(silence.data(), 100, 1), -127);
  EXPECT_EQ(PowerDb(silence.data(), 0, 1), -127);
  // Below 32 a sample vanishes in the pre-scaling.
  const std::vector<Sample> tiny(100, 31);
  EXPECT_EQ(PowerDb(tiny.data(), 100, 1), -127);
  // 0 dB is a mean square of 2^23.
  const std::vector<Sample> reference(64, 2896 * 32);  // 2896^2 = 8386816, just below 2^23
  EXPECT_EQ(PowerDb(reference.data(), 64, 1), 0);
}

TEST(LevelMeasuresTest, MeanSquareOfLargeBlocksDoesNotOverflow) {
  // 8192 stereo frames of full scale: the plain sum of squares would need 41 bits.
  const std::vector<Sample> loud(2 * 8192, -kPcmFullScale);
  EXPECT_EQ(MeanSquare(loud.data(), 2 * 8192), 16384u * 16384u);
  // The widest block, 8192 frames of 255 channels, with a mean that leaves a
  // large remainder: the remainder times 8192 needs more than 32 bits.
  std::vector<Sample> wide(255 * 8192);
  std::uint64_t high = 0;
  std::uint64_t low = 0;
  for (std::size_t i = 0; i < wide.size(); ++i) {
    wide[i] = static_cast<Sample>((i * 7919) % 0x7fff0) - 0x3fff8;
    const auto square = static_cast<std::uint64_t>(std::int64_t{wide[i] >> 5} * (wide[i] >> 5));
    high += square >> 13;
    low += square & 8191;
  }
  high += low >> 13;
  const std::uint64_t exact = high * 8192 / wide.size();
  EXPECT_EQ(MeanSquare(wide.data(), static_cast<int>(wide.size())), exact);
}

TEST(LevelMeasuresTest, LouderOfTakesTheFirstTwoChannels) {
  EXPECT_EQ(LouderOf(LevelRecord{2, {-40, -12}}), -12);
  EXPECT_EQ(LouderOf(LevelRecord{1, {-40, 10}}), -40);
  EXPECT_EQ(LouderOf(LevelRecord{0, {5, 10}}), -127);
}

}  // namespace
}  // namespace quillo
