/*
 * Converts written frames to the inner sink's rate. write scales them to 16 bits into input_.
 * Convert runs the polyphase rows over each complete window and passes the results to the inner
 * sink in blocks. Unused frames, the skip and the phase carry over to the next write. Flush pads a
 * zero tail and runs before truncation and on destruction.
 */
#include "audio/resampler_sink.h"

#include <algorithm>
#include <cstring>

namespace quillo {

ResamplerSink::ResamplerSink(std::int32_t rate, SinkRef inner)
    : AudioSink(rate, inner->channels()),
      inner_(std::move(inner)),
      input_(new Sample[static_cast<std::size_t>(kMaxBlockFrames + kTaps) * channels()]()),
      output_(new Sample[static_cast<std::size_t>(kMaxBlockFrames) * channels()]) {
  set_status(inner_->status());
  if (rate >= 1 && inner_->rate() >= 1) {
    DesignPolyphase(table_, rate, inner_->rate(), kTaps, false);
  } else {
    set_status(kStreamBadInput);
  }
  Restart();
}

ResamplerSink::~ResamplerSink() { Flush(); }

void ResamplerSink::Restart() {
  held_ = kLead * channels();
  // The seven zero frames put the first window's middle tap on the first input frame.
  std::fill_n(input_.get(), held_, 0);
  phase_ = 0;
  skip_ = 0;
}

void ResamplerSink::WriteOutput() {
  if (outputFrames_ > 0) inner_->write(output_.get(), outputFrames_);
  outputFrames_ = 0;
  set_full(inner_->full());
}

void ResamplerSink::Convert() {
  const int width = channels();
  if (width > 2 || !usable()) {
    held_ = kLead * width;  // nothing is converted for these
    return;
  }
  const int available = held_ / width;
  int start = skip_;
  while (start < available - kTaps) {
    const std::int32_t* row = table_.row(phase_);
    const Sample* window = input_.get() + static_cast<std::ptrdiff_t>(start) * width;
    for (int c = 0; c < width; ++c) {
      std::uint32_t first = 0;
      for (int t = 0; t < 8; ++t) first += static_cast<std::uint32_t>(window[t * width + c]) * static_cast<std::uint32_t>(row[t]);
      std::uint32_t second = 0;
      for (int t = 8; t < kTaps; ++t) {
        second += static_cast<std::uint32_t>(window[t * width + c]) * static_cast<std::uint32_t>(row[t]);
      }
      const std::int32_t sum = (static_cast<std::int32_t>(first) >> 1) + (static_cast<std::int32_t>(second) >> 1);
      // Scale: input v at the unity coefficient 65536 sums to v x 65536, halved to v x 32768, and
      // >> 11 gives v x 16, the internal scale.
      output_[static_cast<std::ptrdiff_t>(outputFrames_) * width + c] = (sum + 1024) >> 11;
    }
    if (++outputFrames_ == kMaxBlockFrames) WriteOutput();
    const std::int32_t next = phase_ + table_.step;
    phase_ = next % table_.phases;
    // With L = 2 and M = 1 the phase goes 0, 1, 0, and start moves one frame every second output.
    start += next / table_.phases;
  }
  WriteOutput();
  if (start >= available) {
    // A large step can pass beyond what is held; the rest is skipped later.
    skip_ = start - available;
    held_ = 0;
  } else {
    skip_ = 0;
    held_ = (available - start) * width;
    // At most kTaps frames remain, so a following write of up to kMaxBlockFrames fits the buffer.
    std::memmove(input_.get(), input_.get() + static_cast<std::ptrdiff_t>(start) * width, sizeof(Sample) * held_);
  }
}

void ResamplerSink::write(Sample* frames, int count) {
  add_frames_written(count);
  Sample* to = input_.get() + held_;
  const int samples = count * channels();
  for (int i = 0; i < samples; ++i) to[i] = frames[i] >> 4;
  held_ += samples;
  Convert();
}

void ResamplerSink::Flush() {
  // Eight zero frames let the window centred on the last real frame pass the loop test start + 15
  // < available.
  std::fill_n(input_.get() + held_, kTail * channels(), 0);
  held_ += kTail * channels();
  Convert();
}

void ResamplerSink::truncate(FrameCount frame) {
  Flush();
  if (frame <= frames_written()) {
    set_frames_written(std::max<FrameCount>(frame, 0));
    inner_->truncate(table_.OutputFrames(frames_written()));
  }
  Restart();
}

}  // namespace quillo
