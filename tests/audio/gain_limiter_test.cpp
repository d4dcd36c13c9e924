/*
 * Tests the level and peak stages. MeasureGain scans a source to pick a gain percent within a cap,
 * and LevelSource adds a fixed-point gain stage only when that gain differs from 100. The peak
 * limiter is also checked: its per-rate block length, when the factory inserts it, how it holds
 * loud bursts to full scale with a smoothly ramped gain, and how it follows reads and seeks.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "audio/gain_stage.h"
#include "audio/measure_gain.h"
#include "audio/peak.h"
#include "audio/peak_limiter.h"
#include "tests/audio/audio_test_support.h"

namespace quillo {
namespace {

using test::VectorSource;

SourceRef Constant(Sample value, int frames, std::int32_t rate = 8000, int channels = 1) {
  std::vector<Sample> samples(static_cast<std::size_t>(frames) * channels, 0);
  // Only this one sample is non-zero, so the peak search has to scan the whole run to find it.
  samples[samples.size() / 2] = value;  // one peak in the middle of a long run
  return MakeStream<VectorSource>(samples, rate, channels);
}

TEST(MeasureGainTest, PeakDecidesTheGainWithinTheCap) {
  struct Case {
    Sample peak;
    std::int32_t gain;
  };
  // A peak of 0x3fff8 keeps unity gain. The other expected gains fall roughly in inverse
  // proportion to the peak, truncated: 0x10000 gives 399 and 0x20000 gives 199. 0x8000 would need
  // more, so it stays at the cap of 400. A full-scale peak of either sign gives 50, and silence
  // keeps 100.
  const Case cases[] = {{kPcmFullScale, 50}, {-kPcmFullScale, 50}, {0x3fff8, 100}, {0x8000, 400},
                        {0x10000, 399}, {0x20000, 199}, {0, 100}};
  for (const Case& c : cases) {
    const SourceRef source = Constant(c.peak, 20000, 8000, 2);
    std::int32_t gain = 100;
    EXPECT_EQ(MeasureGain(nullptr, kLevelTargetPercent, source, gain), kJobDone);
    EXPECT_EQ(gain, c.gain) << c.peak;
    // The scan must seek back to frame 0 so that the stream can then be read from the start.
    EXPECT_EQ(source->position(), 0) << "sought back to the start";
  }
}

TEST(MeasureGainTest, UnusableOrStoppedScansKeepTheGain) {
  std::int32_t gain = 100;
  EXPECT_EQ(MeasureGain(nullptr, 50, MakeStream<SilentSource>(kStreamCannotOpen), gain), kJobFailed);
  EXPECT_EQ(gain, 100);
  Event stop(true);
  // The stop event is set beforehand, so the scan stops and the incoming gain is left as it was.
  EXPECT_EQ(MeasureGain(&stop, 50, Constant(0x8000, 100), gain), kJobStopped);
  EXPECT_EQ(gain, 100);
}

TEST(MeasureGainTest, LevellingAddsAGainStageOnlyWhenNeeded) {
  SourceRef unity = Constant(0x3fff8, 100);
  const AudioSource* original = unity.get();
  std::int32_t gain = 0;
  EXPECT_EQ(LevelSource(nullptr, unity, gain), kJobDone);
  EXPECT_EQ(gain, 100);
  // Unity gain adds no stage, so the handle still holds the original source.
  EXPECT_EQ(unity.get(), original);

  SourceRef silent = Constant(0, 100);
  LevelSource(nullptr, silent, gain);
  EXPECT_EQ(gain, 100);
  // Silence has no peak to level, so the gain stays 100 and the handle still holds the bare
  // VectorSource.
  EXPECT_NE(dynamic_cast<VectorSource*>(silent.get()), nullptr);

  SourceRef quiet = Constant(0x8000, 100);
  LevelSource(nullptr, quiet, gain);
  EXPECT_EQ(gain, 400);
  auto* stage = dynamic_cast<GainStageSource*>(quiet.get());
  ASSERT_NE(stage, nullptr);
  EXPECT_EQ(stage->multiplier(), 2047);  // 400 x 167772 = 67108800, >> 15
  // Gain above 100 lets samples exceed full scale, so the stage declares the higher bound.
  EXPECT_EQ(stage->peak_bound(), 0x200000);
}

TEST(GainStageTest, MultipliesWithNineFractionalBits) {
  struct Case {
    std::int32_t percent;
    std::int32_t multiplier;
    std::int32_t bound;
  };
  // The multiplier is taken over 512, so 511 is just below unity. The peak bound rises from full
  // scale to 0x200000 only when the percent is above 100.
  const Case cases[] = {{50, 255, kPcmFullScale}, {100, 511, kPcmFullScale}, {101, 517, 0x200000},
                        {400, 2047, 0x200000}};
  for (const Case& c : cases) {
    SourceRef source = MakeStream<VectorSource>(std::vector<Sample>{1024, -1024, kPcmFullScale, -kPcmFullScale}, 8000, 1);
    GainStageFactory(c.percent * kGainFactorPerPercent).apply(source, source);
    auto* stage = dynamic_cast<GainStageSource*>(source.get());
    ASSERT_NE(stage, nullptr) << c.percent;
    EXPECT_EQ(stage->multiplier(), c.multiplier) << c.percent;
    EXPECT_EQ(stage->peak_bound(), c.bound) << c.percent;
    Sample out[4];
    source->read(out, 4);
    EXPECT_EQ(out[0], (1024 * c.multiplier) >> 9);
    EXPECT_EQ(out[1], (-1024 * c.multiplier) >> 9);
    EXPECT_EQ(out[3], (-kPcmFullScale * c.multiplier) >> 9) << "no overflow at four-fold gain";
  }
}

TEST(PeakLimiterTest, BlockLengthFollowsTheRate) {
  // The expected values match the rate divided by 35 and truncated, with 20 as a floor: 8000 / 35
  // gives 228, and 100 Hz would give 2, raised to 20.
  EXPECT_EQ(PeakLimiterSource::BlockFramesFor(44100), 1260);
  EXPECT_EQ(PeakLimiterSource::BlockFramesFor(8000), 228);
  EXPECT_EQ(PeakLimiterSource::BlockFramesFor(100), 20);
  EXPECT_EQ(PeakLimiterSource::BlockFramesFor(196000), 5600);
}

TEST(PeakLimiterTest, FactoryAddsAStageOnlyAboveTheBound) {
  SourceRef within = MakeStream<VectorSource>(std::vector<Sample>{}, 8000, 1, kPcmFullScale);
  SourceRef same;
  LimiterStageFactory(kPcmFullScale).apply(same, within);
  EXPECT_EQ(same.get(), within.get());
  SourceRef above = MakeStream<VectorSource>(std::vector<Sample>{}, 8000, 1, 0x7fffffff);
  // A requested bound of 0x500000 is expected to come out as kMaxBound on the limiter.
  LimiterStageFactory(0x500000).apply(above, above);
  auto* limiter = dynamic_cast<PeakLimiterSource*>(above.get());
  ASSERT_NE(limiter, nullptr);
  EXPECT_EQ(limiter->peak_bound(), PeakLimiterSource::kMaxBound);
}

TEST(PeakLimiterTest, QuietAudioPassesUntouched) {
  const std::vector<Sample> samples = test::Sine(300, 8000, 5000, 0x7ff00, 2);
  // The declared bound is above full scale, so a limiter is inserted, but this tone never reaches
  // full scale and must pass through unchanged.
  SourceRef source = MakeStream<VectorSource>(samples, 8000, 2, 0x200000);
  LimiterStageFactory(kPcmFullScale).apply(source, source);
  std::vector<Sample> out(samples.size());
  source->read(out.data(), 1234);
  // The reads are split at frame 1234, which falls inside a limiter block, so the output must not
  // depend on where reads begin and end.
  source->read(out.data() + 2 * 1234, 5000 - 1234);
  EXPECT_EQ(out, samples);
}

TEST(PeakLimiterTest, LoudAudioStaysWithinTheBoundWithSmoothGain) {
  // Quiet, then a burst four times full scale, then quiet again.
  const int frames = 8000;
  std::vector<Sample> samples = test::Sine(200, 8000, frames, 0x20000);
  const std::vector<Sample> loud = test::Sine(200, 8000, frames, 4.0 * kPcmFullScale);
  std::copy(loud.begin() + 3000, loud.begin() + 5000, samples.begin() + 3000);
  SourceRef source = MakeStream<VectorSource>(samples, 8000, 1, 0x200000);
  LimiterStageFactory(kPcmFullScale).apply(source, source);
  std::vector<Sample> out(frames);
  for (int done = 0; done < frames; done += 500) source->read(out.data() + done, 500);

  double largestStep = 0;
  double previousGain = 1;
  for (int k = 0; k < frames; ++k) {
    ASSERT_LE(std::abs(out[static_cast<std::size_t>(k)]), kPcmFullScale) << k;
    // Ratios are only taken where the input is large, because tiny samples would make out / in
    // noisy; the gain starts from 1 for the first such sample.
    if (std::abs(samples[static_cast<std::size_t>(k)]) > 0x10000) {
      const double gain = static_cast<double>(out[static_cast<std::size_t>(k)]) / samples[static_cast<std::size_t>(k)];
      largestStep = std::max(largestStep, std::abs(gain - previousGain));
      previousGain = gain;
    }
  }
  EXPECT_LT(largestStep, 0.02) << "the gain ramps rather than jumps";
  // The burst is brought down to the bound, not far below it.
  const std::int32_t burstPeak = PeakOf(out.data() + 3500, 1000, 1);
  EXPECT_GT(burstPeak, kPcmFullScale * 9 / 10);
  // Well before the burst the audio is untouched.
  EXPECT_EQ(std::vector<Sample>(out.begin(), out.begin() + 2000), std::vector<Sample>(samples.begin(), samples.begin() + 2000));
}

TEST(PeakLimiterTest, PositionFollowsReadsAndSeeks) {
  SourceRef source = MakeStream<VectorSource>(std::vector<Sample>(5000, 0x100000), 8000, 1, 0x200000);
  LimiterStageFactory(kPcmFullScale).apply(source, source);
  EXPECT_EQ(source->position(), 0);
  std::vector<Sample> out(300);
  source->read(out.data(), 300);
  // The limiter reports the frames it has handed out, whatever it has buffered internally.
  EXPECT_EQ(source->position(), 300);
  source->seek(1234);
  // After a seek the position is the target frame itself, and further reads count on from there.
  EXPECT_EQ(source->position(), 1234);
  source->read(out.data(), 100);
  EXPECT_EQ(source->position(), 1334);
  EXPECT_EQ(source->length(), 5000);
}

}  // namespace
}  // namespace quillo
