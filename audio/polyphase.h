// Coefficients of the polyphase windowed-sinc filters used by both resamplers.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace quillo {

// A rational conversion L/M with one row of 16.16 coefficients per phase.
struct PolyphaseTable {
  std::int32_t phases = 1;  // L: output frames per `step` input frames (1..255)
  std::int32_t step = 1;    // M: input frames advanced per L phases (>= 1)
  int taps = 0;             // T: coefficients per row
  std::vector<std::int32_t> coefficients;  // L rows of T taps; row p is for the offset p / L

  const std::int32_t* row(std::int32_t phase) const { return coefficients.data() + phase * taps; }

  // Output frames for `frames` input frames, and the input frame at or before
  // output `frame`. Rounded down also for frames before 0, which a stage
  // seeks its upstream to. 64 bits: a long input at a low rate gives more
  // output frames than 32 bits hold (callers with 32-bit positions clamp).
  std::int64_t OutputFrames(std::int64_t frames) const { return FloorDivide(frames * phases, step); }
  std::int64_t InputFrame(std::int64_t frame) const { return FloorDivide(frame * step, phases); }
  // The phase of output `frame`: (frame x M) mod L, never negative.
  std::int32_t PhaseOf(std::int64_t frame) const {
    return static_cast<std::int32_t>(frame * step - InputFrame(frame) * phases);
  }

 private:
  static std::int64_t FloorDivide(std::int64_t a, std::int64_t b) {
    const std::int64_t q = a / b;
    return q * b > a ? q - 1 : q;
  }
};

// A 64-bit frame count or index as a source's 32-bit one, saturated.
inline std::int32_t SaturateFrames(std::int64_t frames) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(frames, INT32_MIN, INT32_MAX));
}

// The modified Bessel function I0 from seven terms of its power series.
double BesselI0(double x);

// Finds L/M for inRate -> outRate (the first n <= 255 within 0.001 of the
// ratio, else the best) and fills `table` with a Kaiser-windowed sinc of
// `taps` taps per phase. `firstOfTwo` widens the transition band for the
// first of two cascaded stages.
void DesignPolyphase(PolyphaseTable& table, std::int32_t inRate, std::int32_t outRate, int taps, bool firstOfTwo);

// The cut-off, as a share of the input's Nyquist frequency, and the Kaiser
// beta that DesignPolyphase chooses.
struct FilterShape {
  double cutoff;
  double beta;
};
FilterShape ChooseFilterShape(std::int32_t inRate, std::int32_t outRate, bool firstOfTwo);

}  // namespace quillo
