/*
 * Builds the base streams. Constructors repair an unusable rate or channel count to a working
 * default and record the fault in the status. The placeholder streams are a silent source and a
 * null sink. Filters inherit their upstream's peak bound and its failure.
 */
#include "audio/stream.h"

#include <algorithm>

namespace quillo {

AudioSource::AudioSource(std::int32_t rate, int channels, std::int32_t peakBound)
    : rate_(rate), peakBound_(peakBound), channels_(static_cast<std::uint8_t>(channels)), status_(kStreamOk) {
  if (rate < 1) {
    rate_ = 44100;
    status_ = kStreamBadInput;
  }
  if (channels_ == 0) {
    channels_ = 1;
    status_ = kStreamBadInput;
  }
}

AudioSink::AudioSink(std::int32_t rate, int channels)
    : rate_(rate), channels_(static_cast<std::uint8_t>(channels)) {
  if (channels_ == 0) {
    channels_ = 1;
    status_ = kStreamPlaceholder;
  }
}

template <>
AudioSource* NewPlaceholderStream<AudioSource>() {
  return new SilentSource(kStreamPlaceholder);
}

template <>
AudioSink* NewPlaceholderStream<AudioSink>() {
  return new NullSink();
}

SilentSource::SilentSource(std::uint8_t status, std::int32_t rate, int channels)
    : AudioSource(rate, channels, kPeakBound) {
  set_status(status);
}

void SilentSource::read(Sample* frames, int count) { std::fill_n(frames, count * channels(), 0); }

NullSink::NullSink(std::int32_t rate, int channels) : AudioSink(rate, channels) { set_status(kStreamPlaceholder); }

FilterSource::FilterSource(SourceRef upstream, std::int32_t rate, int channels)
    : AudioSource(rate, channels, upstream->peak_bound()), upstream_(std::move(upstream)) {
  // This overrides any kStreamBadInput that the base constructor set for the rate or channels.
  if (upstream_->status() != kStreamOk) set_status(kStreamUpstreamBad);
}

void AudioSource::AddReference() { ++useCount_; }
// Returns true only for the drop that takes the count to zero.
bool AudioSource::DropReference() { return --useCount_ == 0; }
void AudioSink::AddReference() { ++useCount_; }
bool AudioSink::DropReference() { return --useCount_ == 0; }

}  // namespace quillo
