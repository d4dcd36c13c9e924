/*
 * Converts a source's rate in one or two filter stages chosen by the factory. Each ResamplerSource
 * refills a buffer of kHistory old and up to kMaxBlockFrames new upstream frames and scales the
 * block into 16 bits. read slides the 63-tap window along it by the table's phase steps and sums
 * through NarrowDot or Convolve. seek restarts the buffer with the frames ahead of the window's
 * centre.
 */
#include "audio/resampler_source.h"

#include <algorithm>
#include <cstring>

#include "audio/peak.h"
#include "audio/resampler_dot.h"

namespace quillo {

void ResampleStageFactory::apply(SourceRef& out, const SourceRef& in) const {
  if (in->status() != kStreamOk || in->rate() == rate_) {
    out = in;
  } else if (rate_ < in->rate() / 4) {
    const SourceRef first = MakeStream<ResamplerSource>(in, 2 * rate_, true);
    out = MakeStream<ResamplerSource>(first, rate_, false);
  } else {
    out = MakeStream<ResamplerSource>(in, rate_, false);
  }
}

ResamplerSource::ResamplerSource(SourceRef upstream, std::int32_t rate, bool firstOfTwo)
    : FilterSource(upstream, rate, upstream->channels()),
      buffer_(new Sample[static_cast<std::size_t>(kHistory + kCapacity) * upstream->channels()]()) {
  // With a rate below 1 the table keeps one phase and no coefficients, so the narrow rows are
  // never built.
  if (rate >= 1) DesignPolyphase(table_, upstream->rate(), rate, kTaps, firstOfTwo);
  const bool fits = std::all_of(table_.coefficients.begin(), table_.coefficients.end(),
                                [](std::int32_t c) { return c >= INT16_MIN && c <= INT16_MAX; });
  if (fits && !table_.coefficients.empty()) {
    narrowRows_.assign(static_cast<std::size_t>(table_.phases) * kNarrowTaps, 0);
    for (std::int32_t p = 0; p < table_.phases; ++p) {
      // The 64th tap of each row stays zero, so NarrowDot adds nothing for it.
      std::copy_n(table_.row(p), kTaps, narrowRows_.begin() + static_cast<std::ptrdiff_t>(p) * kNarrowTaps);
    }
    narrow_.reset(new std::int16_t[static_cast<std::size_t>(kNarrowStride) * upstream->channels()]());
  }
  // Room for the filter's overshoot, while that cannot pass 21 bits.
  if (upstream->peak_bound() <= 0x100000) set_peak_bound(2 * upstream->peak_bound());
}

void ResamplerSource::SetShift(int shift) {
  shift_ = shift;
  // Samples held >> s, times 16.16 coefficients, halved: unity gain gives (x >> s) x 32768, and >>
  // (15 - s) brings back x.
  outputShift_ = 15 - shift;
  rounding_ = (1 << outputShift_) >> 1;
}

void ResamplerSource::Refill() {
  const int width = channels();
  if (buffered_ >= kCompactAt) {
    // Moves the last kHistory frames to the front. narrow_ needs no move, because Narrow rewrites
    // the history with each block.
    std::memmove(frame(0), frame(buffered_), sizeof(Sample) * kHistory * width);
    inputIndex_ -= buffered_;
    buffered_ = 0;
  }
  Sample* history = frame(buffered_);
  // The history was scaled down with the previous block; bring it back first.
  if (shift_ > 0) {
    for (int i = 0; i < kHistory * width; ++i) {
      history[i] = static_cast<Sample>(static_cast<std::uint32_t>(history[i]) << shift_);
    }
  }
  const int count = std::min(kCapacity - buffered_, kMaxBlockFrames);
  upstream().read(frame(kHistory + buffered_), count);

  const int total = (kHistory + count) * width;
  const std::int32_t peak = PeakOf(history, kHistory + count, width);
  int shift = 0;
  while ((peak >> shift) > 32767) ++shift;
  SetShift(shift);
  if (shift > 0) {
    const std::int64_t half = (1 << shift) >> 1;
    for (int i = 0; i < total; ++i) history[i] = static_cast<Sample>((history[i] + half) >> shift);
  }
  if (narrow_) Narrow(history, buffered_, kHistory + count);
  buffered_ += count;
}

void ResamplerSource::Narrow(const Sample* from, int first, int frames) {
  const int width = channels();
  // Rounding after the headroom shift can give +32768, which 16 bits do not hold.
  Sample largest = 0;
  for (int c = 0; c < width; ++c) {
    std::int16_t* to = narrow_.get() + static_cast<std::ptrdiff_t>(c) * kNarrowStride + first;
    if (width == 1) {
      // Mono apart, as a contiguous loop the compiler vectorises.
      for (int i = 0; i < frames; ++i) {
        largest = std::max(largest, from[i]);
        to[i] = static_cast<std::int16_t>(from[i]);
      }
    } else {
      for (int i = 0; i < frames; ++i) {
        largest = std::max(largest, from[i * width + c]);
        to[i] = static_cast<std::int16_t>(from[i * width + c]);
      }
    }
  }
  // Only +32768 can escape 16 bits, so only the largest sample is checked. Such a block uses
  // Convolve throughout.
  narrowBlock_ = largest <= INT16_MAX;
}

namespace {

// One output sample: two half sums of sample x coefficient (each wrapping in
// 32 bits), halved before they are added.
inline Sample Convolve(const Sample* window, int stride, const std::int32_t* row, std::int32_t rounding, int shift) {
  std::uint32_t first = 0;
  for (int t = 0; t < 32; ++t) first += static_cast<std::uint32_t>(window[t * stride]) * static_cast<std::uint32_t>(row[t]);
  std::uint32_t second = 0;
  for (int t = 32; t < ResamplerSource::kTaps; ++t) {
    second += static_cast<std::uint32_t>(window[t * stride]) * static_cast<std::uint32_t>(row[t]);
  }
  // The split at tap 32 matches NarrowDot's halves, whose extra 64th tap is zero, so both paths
  // give the same sums.
  const std::int32_t sum = (static_cast<std::int32_t>(first) >> 1) + (static_cast<std::int32_t>(second) >> 1);
  return (sum + rounding) >> shift;
}

}  // namespace

void ResamplerSource::read(Sample* frames, int count) {
  const int width = channels();
  if (status() == kStreamBadInput || width > 2) {
    // No conversion exists for these; other widths stay as the caller left them.
    if (status() == kStreamBadInput) std::fill_n(frames, count * width, 0);
    return;
  }
  for (int k = 0; k < count; ++k) {
    // The phase gains M per output. Each whole L moves the window one frame; with L = 2 and M = 1
    // it moves every second output.
    inputIndex_ += phase_ / table_.phases;
    phase_ %= table_.phases;
    while (inputIndex_ >= buffered_) Refill();
    if (narrowBlock_) {
      const std::int16_t* row = narrowRows_.data() + static_cast<std::ptrdiff_t>(phase_) * kNarrowTaps;
      for (int c = 0; c < width; ++c) {
        const std::int16_t* window = narrow_.get() + static_cast<std::ptrdiff_t>(c) * kNarrowStride + inputIndex_;
        *frames++ = (NarrowDot(window, row) + rounding_) >> outputShift_;
      }
    } else {
      const std::int32_t* row = table_.row(phase_);
      const Sample* window = frame(inputIndex_);
      for (int c = 0; c < width; ++c) *frames++ = Convolve(window + c, width, row, rounding_, outputShift_);
    }
    phase_ += table_.step;
  }
}

std::int32_t ResamplerSource::position() const {
  // Buffer frame i is upstream frame position - kHistory - buffered_ + i, so this gives the input
  // frame under the window's centre tap, in output frames.
  return SaturateFrames(
      table_.OutputFrames(std::int64_t{upstream().position()} - buffered_ + inputIndex_ - (kCentre + 1)));
}

std::int32_t ResamplerSource::length() const { return SaturateFrames(table_.OutputFrames(upstream().length())); }

void ResamplerSource::seek(std::int32_t target) {
  // The start may be before frame 0. The 31 frames read below fill buffer frames 32..62, so after
  // Refill the window at 32 centres on frame 63, the target's input frame.
  upstream().seek(SaturateFrames(table_.InputFrame(target) - kCentre));
  phase_ = table_.PhaseOf(target);
  inputIndex_ = kCentre + 1;
  buffered_ = 0;
  upstream().read(frame(kCentre + 1), kCentre);
  // These frames are unscaled, so Refill must not shift them back up.
  SetShift(0);
}

}  // namespace quillo
