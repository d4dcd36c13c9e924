// Input and output scaling around the codec: a first-order DC-removal
// high-pass (pole 1023/1024) and pre-emphasis (880/1024) on the way in,
// de-emphasis on the way out. Replaces the standard's downscaling, offset
// compensation and pre-emphasis (clause 4.2.1-4.2.3) and its post-processing
// (clause 4.3.5), working from and to internal-scale samples.

#include <algorithm>

#include "audio/gsm/kernels.h"
#include "audio/gsm/sections.h"

namespace quillo::gsm {

namespace {

constexpr std::int64_t kEmphasis = 880;  // 0.859 in 1/1024

}  // namespace

void Preprocess(GsmEncoder& encoder, const Sample* input, Word* output) {
  std::int64_t state = encoder.offsetState;
  std::int64_t previousInput = encoder.offsetInput;
  std::int64_t previousFiltered = encoder.emphasisInput;
  for (int k = 0; k < kGsmFrameSamples; ++k) {
    const std::int64_t x = input[k];
    const std::int64_t a = state + (x - previousInput) * 1024;
    const std::int64_t y = (a + 512) >> 10;
    state = a - y;
    previousInput = x;
    // Internal scale (16 x 16-bit) down by 32 is the codec's 13-bit-in-16 scale.
    const std::int64_t emphasised = (y - ((previousFiltered * kEmphasis + 512) >> 10) + 16) >> 5;
    previousFiltered = y;
    output[k] = static_cast<Word>(std::clamp<std::int64_t>(emphasised, kMinWord, kMaxWord));
  }
  encoder.offsetState = static_cast<std::int32_t>(state);
  encoder.offsetInput = static_cast<std::int32_t>(previousInput);
  encoder.emphasisInput = static_cast<std::int32_t>(previousFiltered);
}

void Postprocess(std::int32_t& emphasis, const Word* input, Sample* output) {
  std::int64_t previous = emphasis;
  for (int k = 0; k < kGsmFrameSamples; ++k) {
    previous = DeEmphasised(previous, input[k]);
    output[k] = static_cast<Sample>(previous);
  }
  emphasis = static_cast<std::int32_t>(previous);
}

}  // namespace quillo::gsm
