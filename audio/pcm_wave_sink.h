// Writes 16-bit PCM WAV files (the recordings: 8000 Hz, mono).
//
// While the sink is alive its file carries 0xFFFFFFFF in both size fields, so
// that a file left by an interrupted recording still reads to its end; the
// real sizes are written when the sink finishes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "audio/stream.h"
#include "audio/wave_writer.h"

namespace quillo {

inline constexpr std::int32_t kRecordingRate = 8000;
inline constexpr int kPcmWaveHeaderSize = 46;

class PcmWaveSink final : public AudioSink {
 public:
  // An invalid file gives an unusable sink (status 1).
  PcmWaveSink(File file, std::int32_t rate = kRecordingRate, int channels = 1);
  ~PcmWaveSink() override;

  void write(Sample* frames, int count) override;
  void truncate(std::int32_t frame) override;

  // Writes the final header and closes the file (also done on destruction);
  // later writes are ignored. True when every write to the file succeeded.
  bool Finish();

 private:
  void WriteHeader(std::uint32_t riffSize, std::uint32_t dataSize);

  int bytesPerSample_ = 2;
  int blockAlign_;          // bytes per frame
  WaveWriter file_;
  std::unique_ptr<unsigned char[]> bytes_;  // kMaxBlockFrames frames as stored
  bool finished_ = false;
};

// Creates (or reuses and cuts) the file and stores a sink for it in `out`; the
// sink's status bit 0 is set when the file cannot be opened.
void CreatePcmWaveSink(const std::string& path, SinkRef& out, std::int32_t rate = kRecordingRate, int channels = 1);

}  // namespace quillo
