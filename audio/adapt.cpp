/*
 * Inserts conversion stages so that a source's or sink's rate and channel count match a target,
 * and copies a source into a sink one block at a time. Pump adapts the source to the sink and
 * limits it before the copy.
 */
#include "audio/adapt.h"

#include <algorithm>
#include <vector>

#include "audio/channel_stages.h"
#include "audio/peak_limiter.h"
#include "audio/resampler_sink.h"
#include "audio/resampler_source.h"

namespace quillo {

void AdaptSourceTo(std::int32_t rate, int channels, SourceRef& source) {
  // For example, stereo 44100 Hz to mono 16000 Hz down-mixes first and then resamples, while mono
  // 8000 Hz to stereo 16000 Hz resamples and then up-mixes in the third step.
  if (channels < source->channels()) ChannelStageFactory(channels).apply(source, source);
  if (rate != source->rate()) ResampleStageFactory(rate).apply(source, source);
  if (channels != source->channels()) ChannelStageFactory(channels).apply(source, source);
}

void AdaptSinkTo(std::int32_t rate, int channels, SinkRef& sink) {
  if (channels < sink->channels()) sink = MakeChannelSinkAdapter(channels, sink);
  if (rate != sink->rate()) sink = MakeStream<ResamplerSink>(rate, sink);
  if (channels != sink->channels()) sink = MakeChannelSinkAdapter(channels, sink);
}

int Pump(const Event* stop, SourceRef source, SinkRef sink) {
  if (source->status() != kStreamOk || !sink->usable()) return kJobFailed;
  AdaptSourceTo(sink->rate(), sink->channels(), source);
  LimiterStageFactory(kPcmFullScale).apply(source, source);
  // A channel count the stages cannot convert would make the sink read past
  // the block, so it is refused like an unusable stream.
  if (source->status() != kStreamOk || source->channels() != sink->channels()) return kJobFailed;

  // Counted in 64 bits from the current position, so a source already partly read copies only its
  // rest.
  std::int64_t remaining = std::int64_t{source->length()} - source->position();
  std::vector<Sample> buffer(static_cast<std::size_t>(kMaxBlockFrames) * source->channels());
  while (remaining > 0) {
    if (StopRequested(stop)) return kJobStopped;
    const int count = static_cast<int>(std::min<std::int64_t>(remaining, kMaxBlockFrames));
    source->read(buffer.data(), count);
    sink->write(buffer.data(), count);
    remaining -= count;
  }
  return kJobDone;
}

}  // namespace quillo
