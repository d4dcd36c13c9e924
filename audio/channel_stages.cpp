/*
 * Supplies the stages that change a stream's channel count between one and two: sources that pull
 * from upstream and convert, and sinks that convert and push to an inner sink. Each stage keeps a
 * scratch buffer sized for kMaxBlockFrames frames, so no read or write may exceed that count.
 */
#include "audio/channel_stages.h"

namespace quillo {

void ChannelStageFactory::apply(SourceRef& out, const SourceRef& in) const {
  const int from = in->channels();
  // A failed stream, zero channels or an unchanged count pass through untouched.
  if (in->status() != kStreamOk || from == 0 || channels_ == 0 || from == channels_) {
    out = in;
  } else if (from >= 2 && channels_ == 1) {
    out = MakeStream<StereoToMonoSource>(in);
  } else if (from == 1 && channels_ == 2) {
    out = MakeStream<MonoToStereoSource>(in);
  } else {
    out = in;
  }
}

StereoToMonoSource::StereoToMonoSource(SourceRef upstream)
    : FilterSource(upstream, upstream->rate(), 1),
      scratch_(new Sample[static_cast<std::size_t>(kMaxBlockFrames) * upstream->channels()]) {}

void StereoToMonoSource::read(Sample* frames, int count) {
  const int width = upstream().channels();
  upstream().read(scratch_.get(), count);
  const Sample* from = scratch_.get();
  // Keeps only the first channel of each frame, whereas the sink-side StereoToMonoSink averages
  // the two.
  for (int k = 0; k < count; ++k, from += width) frames[k] = *from;
}

MonoToStereoSource::MonoToStereoSource(SourceRef upstream)
    : FilterSource(upstream, upstream->rate(), 2), scratch_(new Sample[kMaxBlockFrames]) {}

void MonoToStereoSource::read(Sample* frames, int count) {
  upstream().read(scratch_.get(), count);
  for (int k = 0; k < count; ++k) frames[2 * k] = frames[2 * k + 1] = scratch_[k];
}

StereoToMonoSink::StereoToMonoSink(SinkRef inner)
    : AudioSink(inner->rate(), 2), inner_(std::move(inner)), mono_(new Sample[kMaxBlockFrames]) {
  set_status(inner_->status());
}

void StereoToMonoSink::write(Sample* frames, int count) {
  add_frames_written(count);
  for (int k = 0; k < count; ++k) {
    // Summed in 64 bits so two full-scale samples do not overflow; for example, 100 and 51 give
    // 151 >> 1 = 75.
    mono_[k] = static_cast<Sample>((std::int64_t{frames[2 * k]} + frames[2 * k + 1]) >> 1);
  }
  inner_->write(mono_.get(), count);
  set_full(inner_->full());
}

void StereoToMonoSink::truncate(FrameCount frame) {
  inner_->truncate(frame);
  // After truncating, the count of frames written is taken from the inner sink so that both agree.
  set_frames_written(inner_->frames_written());
}

MonoToStereoSink::MonoToStereoSink(SinkRef inner)
    : AudioSink(inner->rate(), 1),
      inner_(std::move(inner)),
      stereo_(new Sample[static_cast<std::size_t>(kMaxBlockFrames) * 2]) {
  set_status(inner_->status());
}

void MonoToStereoSink::write(Sample* frames, int count) {
  add_frames_written(count);
  for (int k = 0; k < count; ++k) stereo_[2 * k] = stereo_[2 * k + 1] = frames[k];
  inner_->write(stereo_.get(), count);
  set_full(inner_->full());
}

void MonoToStereoSink::truncate(FrameCount frame) {
  inner_->truncate(frame);
  set_frames_written(inner_->frames_written());
}

SinkRef MakeChannelSinkAdapter(int channels, const SinkRef& inner) {
  if (channels == 2 && inner->channels() == 1) return MakeStream<StereoToMonoSink>(inner);
  if (channels == 1 && inner->channels() == 2) return MakeStream<MonoToStereoSink>(inner);
  // When no adapter fits the pair, a NullSink with the inner sink's rate and the requested channel
  // count is returned.
  return MakeStream<NullSink>(inner->rate(), channels);
}

}  // namespace quillo
