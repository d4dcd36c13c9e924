// How audio samples are held between stream stages.
//
// Every stage passes interleaved frames of 32-bit signed samples at internal
// scale: a 16-bit PCM value v is held as v x 16, so 16-bit full scale is
// 0x7fff0. Values beyond that cannot be stored in a 16-bit file and must be
// limited before a 16-bit or GSM sink.
#pragma once

#include <cstdint>

namespace quillo {

using Sample = std::int32_t;

// No read or write asks for more frames than this; stages size their scratch
// buffers for exactly this many frames.
inline constexpr int kMaxBlockFrames = 8192;

// 16-bit full scale at internal scale.
inline constexpr Sample kPcmFullScale = 0x7fff0;

inline constexpr Sample FromPcm16(std::int16_t value) { return Sample{value} * 16; }
inline constexpr Sample FromPcm8(std::uint8_t byte) { return (Sample{byte} - 128) * 4096; }

// Back to 16-bit PCM, rounded; out-of-range values wrap (they must be limited before).
inline constexpr std::int16_t ToPcm16(Sample sample) {
  return static_cast<std::int16_t>((std::int64_t{sample} + 8) >> 4);
}

}  // namespace quillo
