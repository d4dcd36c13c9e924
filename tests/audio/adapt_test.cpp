/*
 * Tests how audio is brought to the rate and channel count a stage needs, and how Pump moves it
 * from a source to a sink. The channel stage factory and the sink adapter wrap a stream in a mono
 * or stereo converter, or hand it back unchanged. AdaptSourceTo and AdaptSinkTo chain those
 * converters with resamplers, and the tests check which stage ends up at the head. Pump is checked
 * for failing early, copying in whole blocks, adding a limiter only when the peak bound needs one,
 * and stopping between blocks.
 */
#include "audio/adapt.h"

#include <gtest/gtest.h>

#include <numeric>

#include "audio/channel_stages.h"
#include "audio/gain_stage.h"
#include "audio/peak_limiter.h"
#include "audio/resampler_sink.h"
#include "audio/resampler_source.h"
#include "tests/audio/audio_test_support.h"

namespace quillo {
namespace {

using test::RecordingSink;
using test::VectorSource;

// Each sample is its interleaved index times `step`, so every channel of every frame holds a
// different value and a wrong channel or frame shows up in the output.
std::vector<Sample> Ramp(int frames, int channels, Sample step) {
  std::vector<Sample> samples(static_cast<std::size_t>(frames) * channels);
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<Sample>(i) * step;
  return samples;
}

TEST(ChannelStagesTest, SourceStagesKeepTheLeftOrDuplicate) {
  const SourceRef stereo = MakeStream<VectorSource>(std::vector<Sample>{1, 100, 2, 200, 3, 300}, 8000, 2);
  SourceRef mono;
  // Stereo to mono keeps only the left sample (1, 2, 3) rather than averaging, unlike the sink
  // adapter below.
  ChannelStageFactory(1).apply(mono, stereo);
  ASSERT_NE(dynamic_cast<StereoToMonoSource*>(mono.get()), nullptr);
  Sample out[3];
  mono->read(out, 3);
  EXPECT_EQ(std::vector<Sample>(out, out + 3), (std::vector<Sample>{1, 2, 3}));

  SourceRef doubled;
  ChannelStageFactory(2).apply(doubled, MakeStream<VectorSource>(std::vector<Sample>{5, -6}, 8000, 1));
  Sample pairs[4];
  // Two mono frames become four samples, since each frame is written to both channels.
  doubled->read(pairs, 2);
  EXPECT_EQ(std::vector<Sample>(pairs, pairs + 4), (std::vector<Sample>{5, 5, -6, -6}));
}

TEST(ChannelStagesTest, FactoryPassesThroughWhatItCannotOrNeedNotConvert) {
  struct Case {
    int from;
    int to;
    std::uint8_t status;
  };
  // Same channel counts, a target of 0, three to two, one to three, and a source whose status is
  // kStreamCannotOpen are all expected to pass through as the very same object.
  const Case cases[] = {{1, 1, 0}, {2, 2, 0}, {2, 0, 0}, {3, 2, 0}, {1, 3, 0}, {2, 1, kStreamCannotOpen}};
  for (const Case& c : cases) {
    SourceRef in = MakeStream<SilentSource>(c.status, 8000, c.from);
    SourceRef out;
    ChannelStageFactory(c.to).apply(out, in);
    EXPECT_EQ(out.get(), in.get()) << c.from << " -> " << c.to;
  }
  // More than two channels down to mono keep the first one, like stereo.
  SourceRef three = MakeStream<VectorSource>(std::vector<Sample>{7, 8, 9, 10, 11, 12}, 8000, 3);
  // The same handle is given as output and input, so the stage is built in place over the stream
  // it replaces.
  ChannelStageFactory(1).apply(three, three);
  Sample out[2];
  three->read(out, 2);
  EXPECT_EQ(out[0], 7);
  EXPECT_EQ(out[1], 10);
}

TEST(ChannelStagesTest, SinkAdaptersAverageOrDuplicateAndTruncateTheInnerSink) {
  test::Held<RecordingSink> monoInner(8000, 1);
  const SinkRef& mono = monoInner.ref;
  SinkRef fromStereo = MakeChannelSinkAdapter(2, mono);
  ASSERT_EQ(fromStereo->channels(), 2);
  Sample stereo[] = {10, 20, -7, 0, 3, 4};
  fromStereo->write(stereo, 3);
  // The stereo pairs are averaged: 10 and 20 give 15, -7 and 0 give -4, and 3 and 4 give 3, which
  // matches rounding halves down.
  EXPECT_EQ(monoInner->samples, (std::vector<Sample>{15, -4, 3}));
  // Truncating through the adapter cuts the inner mono sink to the same frame count.
  fromStereo->truncate(1);
  EXPECT_EQ(fromStereo->frames_written(), 1);
  EXPECT_EQ(monoInner->samples, (std::vector<Sample>{15}));

  test::Held<RecordingSink> stereoInner(8000, 2);
  SinkRef toStereo = MakeChannelSinkAdapter(1, stereoInner.ref);
  Sample monoFrames[] = {1, -2};
  toStereo->write(monoFrames, 2);
  EXPECT_EQ(stereoInner->samples, (std::vector<Sample>{1, 1, -2, -2}));

  // A three-channel adapter over a mono sink is expected to be unusable, although a three-channel
  // source can be brought down to mono.
  const SinkRef impossible = MakeChannelSinkAdapter(3, mono);
  EXPECT_FALSE(impossible->usable());
}

TEST(AdaptTest, StereoIsDownMixedBeforeResamplingAndMonoUpMixedAfter) {
  // Ten seconds of stereo at 44100 Hz; at 8000 Hz that would be 80000 frames, and the test expects
  // slightly fewer.
  SourceRef source = MakeStream<VectorSource>(Ramp(441000, 2, 1), 44100, 2);
  AdaptSourceTo(8000, 1, source);
  // The head is the second resampling stage, already mono.
  auto* head = dynamic_cast<ResamplerSource*>(source.get());
  ASSERT_NE(head, nullptr);
  EXPECT_EQ(head->channels(), 1);
  EXPECT_EQ(head->rate(), 8000);
  EXPECT_EQ(head->length(), 79985);

  SourceRef mono = MakeStream<VectorSource>(Ramp(8000, 1, 1), 8000, 1);
  AdaptSourceTo(16000, 2, mono);
  // Mono going up to stereo at a higher rate should end with the upmix as the head, running at the
  // new rate.
  auto* up = dynamic_cast<MonoToStereoSource*>(mono.get());
  ASSERT_NE(up, nullptr);
  EXPECT_EQ(up->rate(), 16000);

  // Sink side: a stereo capture is down-mixed before it is resampled...
  SinkRef monoFile(new RecordingSink(8000, 1));
  AdaptSinkTo(44100, 2, monoFile);
  EXPECT_NE(dynamic_cast<StereoToMonoSink*>(monoFile.get()), nullptr);
  EXPECT_EQ(monoFile->rate(), 44100);
  // ...and a mono capture is resampled before it is duplicated.
  SinkRef stereoFile(new RecordingSink(8000, 2));
  AdaptSinkTo(44100, 1, stereoFile);
  auto* resampler = dynamic_cast<ResamplerSink*>(stereoFile.get());
  ASSERT_NE(resampler, nullptr);
  EXPECT_EQ(resampler->channels(), 1);
}

TEST(PumpTest, UnusableStreamsFailWithoutTouchingTheSink) {
  for (const std::uint8_t status : {kStreamBadInput, kStreamCannotOpen, kStreamUnsupported}) {
    test::Held<RecordingSink> sink(8000, 1);
    // A source with an unusable status fails before any write, so the sink sees no writes at all.
    EXPECT_EQ(Pump(nullptr, MakeStream<SilentSource>(status, 8000), sink.ref), kJobFailed);
    EXPECT_EQ(sink->writes, 0);
  }
  test::Held<VectorSource> source(Ramp(100, 1, 1), 8000, 1);
  // A missing sink fails before the source is read even once.
  EXPECT_EQ(Pump(nullptr, source.ref, SinkRef()), kJobFailed);
  EXPECT_EQ(source->reads(), 0);
  // Three channels cannot be brought to a stereo sink.
  EXPECT_EQ(Pump(nullptr, MakeStream<VectorSource>(Ramp(100, 3, 1), 8000, 3), MakeStream<RecordingSink>(8000, 2)),
            kJobFailed);
}

TEST(PumpTest, MatchingSourceIsCopiedExactlyInWholeBlocks) {
  const std::vector<Sample> samples = Ramp(20000, 2, 3);
  test::Held<RecordingSink> sink(8000, 2);
  EXPECT_EQ(Pump(nullptr, MakeStream<VectorSource>(samples, 8000, 2), sink.ref), kJobDone);
  EXPECT_EQ(sink->samples, samples);
  EXPECT_EQ(sink->writes, 3);  // 8192 + 8192 + 3616

  test::Held<RecordingSink> empty(8000, 1);
  // An empty source still counts as done and writes nothing.
  EXPECT_EQ(Pump(nullptr, MakeStream<VectorSource>(std::vector<Sample>{}, 8000, 1), empty.ref), kJobDone);
  EXPECT_EQ(empty->writes, 0);
}

TEST(PumpTest, LimiterIsAddedOnlyAboveSixteenBitFullScale) {
  // Samples beyond full scale with a bound that admits them come out limited...
  std::vector<Sample> loud(4000, 0x100000);
  test::Held<RecordingSink> limited(8000, 1);
  // A peak bound of 0x100000 allows samples above full scale, so a limiter is inserted and every
  // output sample is held to kPcmFullScale.
  EXPECT_EQ(Pump(nullptr, MakeStream<VectorSource>(loud, 8000, 1, 0x100000), limited.ref), kJobDone);
  ASSERT_EQ(limited->samples.size(), loud.size());
  for (const Sample s : limited->samples) ASSERT_LE(s, kPcmFullScale);
  // ...while a bound at full scale means no stage at all, whatever the samples.
  test::Held<RecordingSink> untouched(8000, 1);
  // The stage is chosen from the declared bound, not from the samples, so these loud samples come
  // through unchanged.
  EXPECT_EQ(Pump(nullptr, MakeStream<VectorSource>(loud, 8000, 1, kPcmFullScale), untouched.ref), kJobDone);
  EXPECT_EQ(untouched->samples, loud);
}

TEST(PumpTest, StopEventEndsThePumpBetweenBlocks) {
  // A sink that sets the stop event during its first write.
  class StoppingSink final : public AudioSink {
   public:
    explicit StoppingSink(Event& stop) : AudioSink(8000, 1), stop_(stop) {}
    void write(Sample*, int count) override {
      add_frames_written(count);
      stop_.Set();
    }
    void truncate(FrameCount) override {}

   private:
    Event& stop_;
  };
  Event stop;
  test::Held<VectorSource> source(Ramp(40000, 1, 1), 8000, 1);
  test::Held<StoppingSink> sink(stop);
  // Pump checks the stop event between blocks, so exactly one block is read and written before it
  // returns kJobStopped.
  EXPECT_EQ(Pump(&stop, source.ref, sink.ref), kJobStopped);
  EXPECT_EQ(source->reads(), 1);
  EXPECT_EQ(sink->frames_written(), kMaxBlockFrames);

  Event alreadySet(true);
  test::Held<RecordingSink> untouched(8000, 1);
  // An event that is already set stops the pump before its first write.
  EXPECT_EQ(Pump(&alreadySet, MakeStream<VectorSource>(Ramp(10, 1, 1), 8000, 1), untouched.ref), kJobStopped);
  EXPECT_EQ(untouched->writes, 0);
}

}  // namespace
}  // namespace quillo
