// Channel conversion: source stages built by ChannelStageFactory and the sink
// adapters used by AdaptSinkTo.
#pragma once

#include <cstdint>
#include <memory>

#include "audio/stream.h"

namespace quillo {

// Down-mixes to one channel (keeping the first channel of each frame) or
// duplicates mono into two channels; anything else passes through unchanged.
class ChannelStageFactory final : public StageFactory {
 public:
  explicit ChannelStageFactory(int channels) : channels_(static_cast<std::uint8_t>(channels)) {}
  void apply(SourceRef& out, const SourceRef& in) const override;

 private:
  std::uint8_t channels_;  // target channel count
};

// Keeps the first (left) sample of each frame and drops the others.
class StereoToMonoSource final : public FilterSource {
 public:
  explicit StereoToMonoSource(SourceRef upstream);
  void read(Sample* frames, int count) override;

 private:
  std::unique_ptr<Sample[]> scratch_;  // kMaxBlockFrames frames of the upstream's channels
};

// Writes each sample into both channels.
class MonoToStereoSource final : public FilterSource {
 public:
  explicit MonoToStereoSource(SourceRef upstream);
  void read(Sample* frames, int count) override;

 private:
  std::unique_ptr<Sample[]> scratch_;  // kMaxBlockFrames mono samples
};

// Accepts two channels and writes their average to a mono sink.
class StereoToMonoSink final : public AudioSink {
 public:
  explicit StereoToMonoSink(SinkRef inner);
  void write(Sample* frames, int count) override;
  void truncate(FrameCount frame) override;

 private:
  SinkRef inner_;
  std::unique_ptr<Sample[]> mono_;  // kMaxBlockFrames samples
};

// Accepts one channel and writes it twice to a stereo sink.
class MonoToStereoSink final : public AudioSink {
 public:
  explicit MonoToStereoSink(SinkRef inner);
  void write(Sample* frames, int count) override;
  void truncate(FrameCount frame) override;

 private:
  SinkRef inner_;
  std::unique_ptr<Sample[]> stereo_;  // kMaxBlockFrames frames of 2 samples
};

// An adapter that accepts `channels` and forwards to `inner`: 2 -> 1 and 1 -> 2
// are converted, any other pair gives an unusable NullSink.
SinkRef MakeChannelSinkAdapter(int channels, const SinkRef& inner);

}  // namespace quillo
