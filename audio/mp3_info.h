// Reads what `quillo-tool info` tells of an MP3 file: an optional ID3v2 tag,
// then MPEG layer III frames and nothing else but an optional ID3v1 tag at the
// end; the first frame may be a Xing/Info frame with LAME's delay and padding.
// Outside input: every field is checked and anything else is refused.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace quillo {

struct Mp3Info {
  int version = 0;            // 1 (MPEG-1), 2 (MPEG-2) or 25 (MPEG-2.5)
  std::int32_t rate = 0;      // Hz
  int channels = 0;           // 1 or 2
  int bitRateKbps = 0;        // the audio frames' average
  std::int64_t frames = 0;    // audio frames (an info frame is not counted)
  int samplesPerFrame = 0;    // 1152 or 576
  bool infoFrame = false;     // a Xing or Info frame leads the stream
  int encoderDelay = 0;       // from LAME's tag, else 0
  int encoderPadding = 0;
  std::int64_t samples = 0;   // frames x samples per frame, less delay and padding

  double seconds() const { return rate > 0 ? static_cast<double>(samples) / rate : 0.0; }
};

// Nullopt, with the reason in `why`, for anything that is not such a file.
std::optional<Mp3Info> ReadMp3Info(std::span<const unsigned char> bytes, std::string* why = nullptr);

}  // namespace quillo
