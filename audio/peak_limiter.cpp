#include "audio/peak_limiter.h"

#include <algorithm>
#include <cstring>

#include "audio/peak.h"

namespace quillo {

namespace {

// r x s >> 24 from three 32-bit products (the low-by-low term is dropped).
inline Sample ScaleByGain(Sample s, std::int32_t r) {
  // 64-bit only so that samples far beyond any bound cannot overflow; within
  // the bounds used here each product fits 32 bits.
  const std::int64_t rHigh = r >> 12;
  const std::int64_t rLow = r & 0xFFF;
  const std::int64_t sHigh = s >> 12;
  const std::int64_t sLow = s & 0xFFF;
  return static_cast<Sample>(((sLow * rHigh) >> 12) + ((rLow * sHigh) >> 12) + rHigh * sHigh);
}

}  // namespace

void LimiterStageFactory::apply(SourceRef& out, const SourceRef& in) const {
  if (in->peak_bound() <= bound_) {
    out = in;
  } else {
    out = MakeStream<PeakLimiterSource>(in, bound_);
  }
}

int PeakLimiterSource::BlockFramesFor(std::int32_t rate) { return std::clamp(rate / 35, 20, kMaxBlockFrames); }

PeakLimiterSource::PeakLimiterSource(SourceRef upstream, std::int32_t bound)
    : FilterSource(std::move(upstream)),
      bound_(std::min(bound, kMaxBound)),
      block_(BlockFramesFor(rate())),
      endMarker_(3 * block_),
      readIndex_(endMarker_) {
  const std::size_t samples = static_cast<std::size_t>(block_) * channels();
  current_.reset(new Sample[samples]);
  next_.reset(new Sample[samples]);
  afterNext_.reset(new Sample[samples]);
  set_peak_bound(bound_);
}

std::int32_t PeakLimiterSource::BlockGain(const Sample* block) const {
  const std::int32_t peak = PeakOf(block, block_, channels());
  if (peak <= bound_) return kUnity;
  // bound / peak in 8.24, with the peak rounded up to a multiple of 64.
  const std::int32_t roundedPeak = static_cast<std::int32_t>((std::int64_t{peak} + 64) >> 6);
  return ((bound_ * 512) / roundedPeak) * 512;
}

void PeakLimiterSource::ReadBlock(Sample* block, std::int32_t& gain) {
  upstream().read(block, block_);
  gain = BlockGain(block);
}

void PeakLimiterSource::PlanRamp() {
  const std::int64_t average =
      (std::int64_t{previousGain_} + currentGain_ + nextGain_ + afterNextGain_) >> 2;
  const std::int32_t step = static_cast<std::int32_t>(
      std::min<std::int64_t>(average - gain_, std::int64_t{std::min(currentGain_, nextGain_)} - gain_));
  increment_ = step / block_;
  // The remainder goes in at once, so that B increments land exactly on the plan.
  gain_ += step % block_;
}

void PeakLimiterSource::Prime() {
  ReadBlock(current_.get(), currentGain_);
  previousGain_ = currentGain_;
  ReadBlock(next_.get(), nextGain_);
  ReadBlock(afterNext_.get(), afterNextGain_);
  gain_ = currentGain_;
  PlanRamp();
  readIndex_ = 0;
}

void PeakLimiterSource::Advance() {
  std::swap(current_, next_);       // next becomes current
  std::swap(next_, afterNext_);     // after-next becomes next; the old current is reused
  previousGain_ = currentGain_;
  currentGain_ = nextGain_;
  nextGain_ = afterNextGain_;
  ReadBlock(afterNext_.get(), afterNextGain_);
  PlanRamp();
  readIndex_ = 0;
}

void PeakLimiterSource::read(Sample* frames, int count) {
  const int width = channels();
  while (count > 0) {
    if (readIndex_ >= block_) {
      if (readIndex_ < endMarker_) {
        Advance();
      } else {
        Prime();
      }
    }
    const int take = std::min(block_ - readIndex_, count);
    const Sample* from = current_.get() + static_cast<std::ptrdiff_t>(readIndex_) * width;
    if (gain_ < kUnity || increment_ != 0) {
      for (int k = 0; k < take; ++k) {
        for (int c = 0; c < width; ++c) frames[c] = ScaleByGain(from[c], gain_);
        frames += width;
        from += width;
        gain_ += increment_;
      }
    } else {
      std::memcpy(frames, from, sizeof(Sample) * static_cast<std::size_t>(take) * width);
      frames += static_cast<std::ptrdiff_t>(take) * width;
    }
    readIndex_ += take;
    count -= take;
  }
}

std::int32_t PeakLimiterSource::position() const { return upstream().position() - endMarker_ + readIndex_; }

void PeakLimiterSource::seek(std::int32_t frame) {
  upstream().seek(frame);
  Prime();
}

}  // namespace quillo
