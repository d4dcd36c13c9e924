// Look-ahead peak limiter: keeps every sample within a bound by ramping a gain
// down ahead of loud blocks and back up after them.
#pragma once

#include <cstdint>
#include <memory>

#include "audio/stream.h"

namespace quillo {

// Adds a limiter only when the source's peak bound exceeds the requested one.
class LimiterStageFactory final : public StageFactory {
 public:
  explicit LimiterStageFactory(std::int32_t bound) : bound_(bound) {}
  void apply(SourceRef& out, const SourceRef& in) const override;

 private:
  std::int32_t bound_;
};

class PeakLimiterSource final : public FilterSource {
 public:
  // The bound is capped so that bound x 512 stays within 31 bits.
  inline static constexpr std::int32_t kMaxBound = 0x3fffff;

  PeakLimiterSource(SourceRef upstream, std::int32_t bound);

  void read(Sample* frames, int count) override;
  std::int32_t position() const override;
  void seek(std::int32_t frame) override;

  int block_frames() const { return block_; }

  // Block length in frames for a sample rate: rate / 35, within 20..8192.
  static int BlockFramesFor(std::int32_t rate);

 private:
  std::int32_t BlockGain(const Sample* block) const;
  void ReadBlock(Sample* block, std::int32_t& gain);
  void Prime();
  void Advance();
  void PlanRamp();

  std::int32_t bound_;     // largest magnitude delivered, internal scale
  int block_;              // B: frames per block
  int endMarker_;          // 3 x B
  int readIndex_;          // frames taken from the current block; endMarker_ = not primed
  std::unique_ptr<Sample[]> current_;    // B frames being delivered
  std::unique_ptr<Sample[]> next_;       // the block after it
  std::unique_ptr<Sample[]> afterNext_;  // and the one after that
  std::int32_t previousGain_ = kUnity;   // 8.24 gains of the blocks around the current one
  std::int32_t currentGain_ = kUnity;
  std::int32_t nextGain_ = kUnity;
  std::int32_t afterNextGain_ = kUnity;
  std::int32_t gain_ = kUnity;           // running gain, 8.24
  std::int32_t increment_ = 0;           // added to the running gain per frame, 8.24

  inline static constexpr std::int32_t kUnity = 0x1000000;
};

}  // namespace quillo
