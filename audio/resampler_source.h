// Sample-rate conversion on the source side: a 63-tap polyphase filter stage,
// one or two of them per conversion.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "audio/polyphase.h"
#include "audio/stream.h"

namespace quillo {

// Converts to the target rate: through twice the target first when the target
// is below a quarter of the source's rate (44100 -> 16000 -> 8000), else in
// one stage. Unusable sources and sources already at the rate pass through.
class ResampleStageFactory final : public StageFactory {
 public:
  explicit ResampleStageFactory(std::int32_t rate) : rate_(rate) {}
  void apply(SourceRef& out, const SourceRef& in) const override;

 private:
  std::int32_t rate_;
};

// Converts one- or two-channel audio to `rate` (a rate below 1 gives 44100 and
// status 3). The input is kept within 16 bits per block by a headroom shift,
// so that the 32-bit sums cannot overflow. Where the block's samples and the
// filter's coefficients all fit in 16 bits (every downward conversion to
// telephone rates), each channel is also held as 16-bit samples in a row of
// its own and the products are summed by NarrowDot; otherwise by a plain loop
// over the 32-bit frames. Both give the same samples.
class ResamplerSource final : public FilterSource {
 public:
  inline static constexpr int kTaps = 63;

  ResamplerSource(SourceRef upstream, std::int32_t rate, bool firstOfTwo);

  void read(Sample* frames, int count) override;
  std::int32_t position() const override;
  std::int32_t length() const override;
  void seek(std::int32_t frame) override;

  const PolyphaseTable& table() const { return table_; }
  int headroom_shift() const { return shift_; }

 private:
  inline static constexpr int kHistory = kTaps;           // frames kept before the new ones
  inline static constexpr int kCentre = kTaps / 2;         // 31: the tap an output is aligned to
  inline static constexpr int kCapacity = 32768;           // new frames the buffer holds
  inline static constexpr int kCompactAt = kCapacity - 256;

  inline static constexpr int kNarrowStride = kHistory + kCapacity + 1;  // + the zero tap's sample

  Sample* frame(int index) { return buffer_.get() + static_cast<std::ptrdiff_t>(index) * channels(); }
  void Refill();
  void Narrow(const Sample* from, int first, int frames);
  void SetShift(int shift);

  PolyphaseTable table_;
  int inputIndex_ = kCentre + 1;   // buffer frame where the filter window starts
  std::int32_t phase_ = 0;         // 0 .. L-1
  int buffered_ = 0;               // new frames after the history
  std::unique_ptr<Sample[]> buffer_;  // (kHistory + kCapacity) frames
  std::vector<std::int16_t> narrowRows_;  // L rows of kNarrowTaps; empty when a coefficient needs 17 bits
  std::unique_ptr<std::int16_t[]> narrow_;  // per channel kNarrowStride samples, as in buffer_
  bool narrowBlock_ = false;       // the buffered block is in narrow_
  int shift_ = 0;                  // s: samples in the buffer are held >> s
  int outputShift_ = 15;           // 15 - s
  std::int32_t rounding_ = 1 << 14;  // (1 << (15 - s)) >> 1
};

}  // namespace quillo
