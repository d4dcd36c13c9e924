// Writes 16-bit PCM WAV files (the recordings: 8000 Hz, mono).
//
// At the format's 4 GB limit the sink stops taking audio, logs it once and
// reports itself full, so that a recording ends there as a valid file.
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
// The most data bytes a WAV file's 32-bit size fields can describe (the RIFF
// size adds the rest of the header), below the unfinished mark 0xFFFFFFFF.
inline constexpr std::uint64_t kMaxPcmWaveDataBytes = 0xFFFFFFFEull - (kPcmWaveHeaderSize - 8);

class PcmWaveSink final : public AudioSink {
 public:
  // An invalid file gives an unusable sink (status 1).
  PcmWaveSink(File file, std::int32_t rate = kRecordingRate, int channels = 1);
  ~PcmWaveSink() override;

  void write(Sample* frames, int count) override;
  void truncate(FrameCount frame) override;

  // Writes the final header and closes the file (also done on destruction);
  // later writes are ignored. True when every write to the file succeeded.
  bool Finish();

  // Stops taking audio at this many data bytes (whole frames) instead of the
  // format's limit; for tests, which cannot write 4 GB.
  void set_data_limit(std::uint64_t bytes);

 private:
  void WriteHeader(std::uint32_t riffSize, std::uint32_t dataSize);

  int bytesPerSample_ = 2;
  int blockAlign_;          // bytes per frame
  WaveWriter file_;
  std::unique_ptr<unsigned char[]> bytes_;  // kMaxBlockFrames frames as stored
  bool finished_ = false;
  FrameCount maxFrames_;    // what the size fields can describe
};

// Creates (or reuses and cuts) the file and stores a sink for it in `out`; the
// sink's status bit 0 is set when the file cannot be opened.
void CreatePcmWaveSink(const std::string& path, SinkRef& out, std::int32_t rate = kRecordingRate, int channels = 1);

}  // namespace quillo
