// Writes GSM 06.10 WAV files (format tag 49, 8000 Hz mono): the attachments.
#pragma once

#include <cstdint>
#include <string>

#include "audio/gsm/gsm_codec.h"
#include "audio/stream.h"
#include "audio/wave_writer.h"

namespace quillo {

inline constexpr std::int32_t kGsmRate = 8000;
inline constexpr int kGsmWaveHeaderSize = 48;

class GsmWaveSink final : public AudioSink {
 public:
  // An invalid file gives an unusable sink (status 1).
  explicit GsmWaveSink(File file);
  ~GsmWaveSink() override;

  void write(Sample* frames, int count) override;
  void truncate(FrameCount) override {}  // blocks once written stay

  // Encodes the pending samples (padded with silence), writes the final header
  // and closes the file (also done on destruction). True when every write to
  // the file succeeded.
  bool Finish();

 private:
  void WriteHeader(std::uint32_t riffSize, std::uint32_t dataSize);
  void EncodeAndWrite(const Sample* samples);
  void WriteEncoded();

  // The blocks encoded by one write go to the file in one call (or one per
  // batch): a call per block would cost more time in the kernel than encoding.
  static constexpr int kBatchBlocks = 32;

  GsmEncoder encoder_;
  WaveWriter file_;
  Sample pending_[kGsmBlockSamples];  // samples waiting for a whole block
  int pendingCount_ = 0;              // 0..319
  std::uint32_t dataBytes_ = 0;       // 65 per block written
  unsigned char encoded_[kBatchBlocks * kGsmBlockBytes];  // blocks not yet written
  int encodedCount_ = 0;                                  // 0..kBatchBlocks - 1 between writes
  bool finished_ = false;
};

// Creates the file (replacing any existing one) and stores a sink for it in
// `out`; the sink's status bit 0 is set when the file cannot be created.
void CreateGsmWaveSink(const std::string& path, SinkRef& out);

}  // namespace quillo
