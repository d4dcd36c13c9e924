/*
 * Turns a WAV file into a capture signal. MakeWaveFileSignal opens the file, adapts it to the
 * opened rate and channel count, and adds a limiter stage at full PCM scale. WaveFileSignal then
 * reads the source block by block into interleaved 16-bit frames. MakeCaptureSignal tries the
 * basic signals first, so anything they do not understand is taken as a file path.
 */
#include "capture/wave_file_signal.h"

#include <algorithm>
#include <vector>

#include "audio/adapt.h"
#include "audio/open_wave_source.h"
#include "audio/peak_limiter.h"

namespace quillo {

namespace {

class WaveFileSignal : public SignalGenerator {
 public:
  WaveFileSignal(SourceRef source, int channels)
      : source_(std::move(source)), channels_(channels), block_(static_cast<std::size_t>(kMaxBlockFrames) * static_cast<std::size_t>(channels)) {}

  void Generate(std::int16_t* frames, int count) override {
    while (count > 0) {
      // Reads at most kMaxBlockFrames frames at a time, the size of block_. With a limit of 8192,
      // a request for 10000 frames reads 8192 and then 1808.
      const int n = std::min(count, kMaxBlockFrames);
      source_->read(block_.data(), n);
      for (int i = 0; i < n * channels_; ++i) *frames++ = ToPcm16(block_[static_cast<std::size_t>(i)]);
      count -= n;
    }
  }

 private:
  SourceRef source_;
  int channels_;
  std::vector<Sample> block_;
};

}  // namespace

std::unique_ptr<SignalGenerator> MakeWaveFileSignal(const std::string& path, const PcmFormat& format) {
  SourceRef source;
  OpenWaveSource(path, source);
  if (source->status() != kStreamOk) return nullptr;
  AdaptSourceTo(format.rate, format.channels, source);
  // Adaptation can still leave another channel count; such a source is refused instead of being
  // read as the wrong number of samples per frame.
  if (source->status() != kStreamOk || source->channels() != format.channels) return nullptr;
  LimiterStageFactory(kPcmFullScale).apply(source, source);
  return std::make_unique<WaveFileSignal>(source, format.channels);
}

std::unique_ptr<SignalGenerator> MakeCaptureSignal(const std::string& signal, const PcmFormat& format) {
  if (auto basic = MakeBasicSignal(signal, format)) return basic;
  return MakeWaveFileSignal(signal, format);
}

}  // namespace quillo
