// Reads integer PCM (8, 16, 24 or 32 bits) or 32-bit float sample data from an
// open WAV file. Samples beyond 16 bits keep what internal scale holds (20 bits);
// float is clipped to full scale.
#pragma once

#include <cstdint>
#include <memory>

#include "audio/stream.h"
#include "platform/file.h"

namespace quillo {

class PcmWaveSource final : public AudioSource {
 public:
  // `file` is positioned at the start of the data body; `dataSize` as stored in
  // the file (kUnfinishedSize: the data runs to the end of the file).
  // `bytesPerSample` is 1 (unsigned 8-bit), 2, 3 or 4 (signed, or float when `isFloat`).
  PcmWaveSource(File file, std::uint32_t dataSize, std::int32_t rate, int channels, int bytesPerSample,
                bool isFloat = false);

  void read(Sample* frames, int count) override;
  std::int32_t position() const override { return position_; }
  std::int32_t length() const override { return length_; }
  void seek(std::int32_t frame) override;

 private:
  void Convert(const unsigned char* bytes, Sample* frames, int count) const;

  File file_;
  std::int64_t dataStart_ = 0;    // file offset of the first sample byte
  std::int32_t position_ = 0;     // next frame to deliver; may be negative
  std::int32_t length_ = 0;       // frames of data
  int bytesPerSample_;            // 1 .. 4
  bool float_;                    // 4-byte IEEE float samples
  int bytesPerFrame_;             // channels x bytes per sample
  std::unique_ptr<unsigned char[]> bytes_;  // kMaxBlockFrames frames as stored
};

}  // namespace quillo
