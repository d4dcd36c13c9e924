/*
 * Tests the reference-counted stream handles and the base stream classes. The last SourceRef or
 * SinkRef to let go destroys its object. Default handles hold placeholder streams with fixed rate
 * and channel values. Bad constructor arguments are replaced and marked. A filter stage takes
 * rate, channels and bound from its upstream and marks an unusable one while still passing its
 * silence through.
 */
#include "audio/stream.h"

#include <gtest/gtest.h>

#include "tests/audio/audio_test_support.h"

namespace quillo {
namespace {

// Counts its destructions, so that tests can see when the last handle lets go.
class ProbeSource final : public AudioSource {
 public:
  // The counter is held by reference, so it outlives the probe and can be read after the last
  // handle is gone.
  explicit ProbeSource(int& destroyed) : AudioSource(8000, 1, kPcmFullScale), destroyed_(destroyed) {}
  ~ProbeSource() override { ++destroyed_; }
  void read(Sample*, int) override {}
  std::int32_t position() const override { return 0; }
  std::int32_t length() const override { return 0; }
  void seek(std::int32_t) override {}

 private:
  int& destroyed_;
};

TEST(StreamRefTest, LastHandleDestroysAndSelfAssignmentKeepsTheObject) {
  int destroyed = 0;
  {
    SourceRef first(new ProbeSource(destroyed));
    EXPECT_EQ(first->use_count(), 1);
    const SourceRef& same = first;  // through a reference, so that compilers do not refuse the self-assignment
    // Self-assignment must not drop the count to zero on the way, or the object would be destroyed
    // while still held.
    first = same;
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(first->use_count(), 1);
    {
      SourceRef second = first;
      EXPECT_EQ(first->use_count(), 2);
      // A default handle carries a placeholder object of its own, so assigning one releases the
      // shared object without leaving a null pointer.
      second = SourceRef();  // drops one reference, takes a placeholder
      EXPECT_EQ(first->use_count(), 1);
    }
    EXPECT_EQ(destroyed, 0);
  }
  EXPECT_EQ(destroyed, 1);
}

TEST(StreamRefTest, AssigningTheOnlyHandleOfAChainToItsOwnStageIsSafe) {
  // A factory stores the new stage into the handle it was given: the stage
  // must hold the old object before the handle lets go of it.
  int destroyed = 0;
  SourceRef head(new ProbeSource(destroyed));
  // Overwriting the only handle destroys the old object at once.
  head = MakeStream<SilentSource>(kStreamOk);
  EXPECT_EQ(destroyed, 1);
  SourceRef chain(new ProbeSource(destroyed));
  class Wrap final : public FilterSource {
   public:
    using FilterSource::FilterSource;
    void read(Sample*, int) override {}
  };
  // The new stage takes `chain` as its upstream and holds a reference of its own, so the probe
  // survives the assignment and is destroyed only when the chain handle is cleared.
  chain = MakeStream<Wrap>(chain);
  EXPECT_EQ(destroyed, 1);
  chain = SourceRef();
  EXPECT_EQ(destroyed, 2);
}

TEST(StreamRefTest, DefaultHandlesHoldUnusablePlaceholders) {
  const SourceRef source;
  EXPECT_EQ(source->status(), kStreamPlaceholder);
  EXPECT_EQ(source->rate(), 11025);
  EXPECT_EQ(source->channels(), 1);
  EXPECT_EQ(source->peak_bound(), 0x200000);
  EXPECT_EQ(source->length(), 0);
  Sample frames[4] = {1, 2, 3, 4};
  // A placeholder's read writes zeros over the buffer rather than leaving it untouched.
  source->read(frames, 4);
  EXPECT_EQ(frames[0] | frames[1] | frames[2] | frames[3], 0);

  const SinkRef sink;
  EXPECT_EQ(sink->status(), kStreamPlaceholder);
  EXPECT_FALSE(sink->usable());
  EXPECT_EQ(sink->rate(), 44100);
  EXPECT_EQ(sink->channels(), 1);
}

TEST(StreamTest, BadConstructorArgumentsAreReplacedAndMarked) {
  const test::VectorSource noRate({}, 0, 2);
  EXPECT_EQ(noRate.rate(), 44100);
  EXPECT_EQ(noRate.status(), kStreamBadInput);
  const test::VectorSource noChannels({}, 8000, 0);
  EXPECT_EQ(noChannels.channels(), 1);
  EXPECT_EQ(noChannels.status(), kStreamBadInput);
  const test::RecordingSink sink(8000, 0);
  EXPECT_EQ(sink.channels(), 1);
  EXPECT_FALSE(sink.usable());
}

TEST(StreamTest, FilterOverAnUnusableUpstreamIsMarkedButStillDelivers) {
  class Pass final : public FilterSource {
   public:
    using FilterSource::FilterSource;
    void read(Sample* frames, int count) override { upstream().read(frames, count); }
  };
  const SourceRef bad = MakeStream<SilentSource>(kStreamCannotOpen, 22050, 2);
  const SourceRef stage = MakeStream<Pass>(bad);
  // The stage is marked upstream-bad while rate, channels and peak bound still come from the
  // silent upstream.
  EXPECT_EQ(stage->status(), kStreamUpstreamBad);
  EXPECT_EQ(stage->rate(), 22050);
  EXPECT_EQ(stage->channels(), 2);
  EXPECT_EQ(stage->peak_bound(), SilentSource::kPeakBound);
  Sample frames[4] = {9, 9, 9, 9};
  stage->read(frames, 2);
  EXPECT_EQ(frames[0] | frames[1] | frames[2] | frames[3], 0);
}

}  // namespace
}  // namespace quillo
