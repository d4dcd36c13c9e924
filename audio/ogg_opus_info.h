// Reads what `quillo-tool info` tells of an Ogg Opus file: one logical
// stream whose pages are whole, in sequence and pass their checksum, starting
// with the OpusHead and OpusTags headers; the duration is the last granule
// position less the pre-skip, at Opus's 48 kHz clock.
// Outside input: every field is checked and anything else is refused.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace quillo {

inline constexpr std::int32_t kOpusClockRate = 48000;

struct OggOpusInfo {
  int channels = 0;
  int preSkip = 0;                // 48 kHz samples
  std::uint32_t inputRate = 0;    // what the encoder was given (0 = not said)
  std::int64_t endGranule = 0;    // of the last page
  std::int64_t pages = 0;

  std::int64_t samples() const { return endGranule - preSkip; }  // at 48 kHz
  double seconds() const { return static_cast<double>(samples()) / kOpusClockRate; }
};

// Nullopt, with the reason in `why`, for anything that is not such a file.
std::optional<OggOpusInfo> ReadOggOpusInfo(std::span<const unsigned char> bytes, std::string* why = nullptr);

// The Ogg page checksum (CRC-32, polynomial 0x04c11db7, no reflection) of
// `bytes` with the checksum field counted as zero by the caller.
std::uint32_t OggChecksum(std::span<const unsigned char> bytes);

}  // namespace quillo
