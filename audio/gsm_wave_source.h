// Reads GSM 06.10 WAV data (format tag 49) from an open file.
#pragma once

#include <cstdint>

#include "audio/gsm/gsm_codec.h"
#include "audio/stream.h"
#include "platform/file.h"

namespace quillo {

class GsmWaveSource final : public AudioSource {
 public:
  // Decoded speech can reach about twice 16-bit full scale.
  inline static constexpr std::int32_t kPeakBound = 0xfffe0;

  // `file` is positioned at the start of the data body; `dataSize` as stored
  // (kUnfinishedSize: the blocks run to the end of the file).
  GsmWaveSource(File file, std::uint32_t dataSize, std::int32_t rate);

  void read(Sample* frames, int count) override;
  std::int32_t position() const override { return position_; }
  std::int32_t length() const override { return length_; }
  void seek(std::int32_t frame) override;

 private:
  // Reads and decodes the next block; false (and silence) past the end of the file.
  bool DecodeNext(Sample* samples);
  // The next 65 bytes of the file, or null past its end.
  const unsigned char* NextBlockBytes();

  // The file is read ahead by this many blocks: one call per 65 bytes would
  // cost more time in the kernel than decoding.
  static constexpr int kReadAheadBlocks = 32;

  GsmDecoder decoder_;
  File file_;
  Sample block_[kGsmBlockSamples] = {};  // the last block decoded
  int blockIndex_ = kGsmBlockSamples;    // next sample of block_ to deliver; 320 = none
  std::int64_t dataStart_ = 0;           // file offset of the first block
  std::int32_t position_ = 0;            // next frame to deliver; may be negative
  std::int32_t length_ = 0;              // 320 frames per whole block
  unsigned char readAhead_[kReadAheadBlocks * kGsmBlockBytes];  // blocks read, not yet decoded
  int readAheadNext_ = 0;                // next block in readAhead_
  int readAheadCount_ = 0;               // whole blocks in readAhead_
};

}  // namespace quillo
