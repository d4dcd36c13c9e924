// Sample-rate conversion on the sink side: accepts audio at one rate and
// writes it, converted by a 15-tap polyphase filter, to a sink at another.
#pragma once

#include <cstdint>
#include <memory>

#include "audio/polyphase.h"
#include "audio/stream.h"

namespace quillo {

class ResamplerSink final : public AudioSink {
 public:
  inline static constexpr int kTaps = 15;

  // Accepts `rate` with the inner sink's channels (one or two are converted).
  ResamplerSink(std::int32_t rate, SinkRef inner);
  ~ResamplerSink() override;

  void write(Sample* frames, int count) override;
  // Flushes, then cuts the inner sink at the output frame matching `frame`.
  void truncate(FrameCount frame) override;

  const PolyphaseTable& table() const { return table_; }

 private:
  inline static constexpr int kLead = kTaps / 2;  // 7 zero frames ahead of the first input frame
  inline static constexpr int kTail = kLead + 1;  // zero frames appended by a flush

  void Convert();
  void Flush();
  void Restart();
  void WriteOutput();

  PolyphaseTable table_;
  SinkRef inner_;
  int held_ = 0;            // samples in the input buffer (frames x channels)
  std::int32_t phase_ = 0;  // 0 .. L-1
  int skip_ = 0;            // input frames the next conversion must pass over (large steps)
  std::unique_ptr<Sample[]> input_;   // (kMaxBlockFrames + kTaps) frames, at 16-bit scale
  std::unique_ptr<Sample[]> output_;  // kMaxBlockFrames frames, at internal scale
  int outputFrames_ = 0;
};

}  // namespace quillo
