// The WAV readers (PCM of every width, float, extensible, GSM 06.10): open,
// read, seek and read again, then the same through the conversion to the
// recording format, as encoding a file does.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "audio/adapt.h"
#include "audio/open_wave_source.h"
#include "audio/wave_file.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr int kBlock = 512;
constexpr int kMaxReads = 6;  // a header may claim 2^31 frames: read only so much of it

void ReadSome(quillo::AudioSource& source, std::vector<quillo::Sample>& block) {
  for (int i = 0; i < kMaxReads && source.position() < source.length(); ++i) {
    source.read(block.data(), kBlock);
    for (int k = 0; k < kBlock * source.channels(); ++k) {
      // The bound is a magnitude; the negative rail sits one 16-bit step lower (-32768 x 16).
      const std::int64_t sample = block[static_cast<std::size_t>(k)];
      if (sample > source.peak_bound() || sample < -(std::int64_t{source.peak_bound()} + 16)) std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quillo;
  const std::string path = fuzz::WriteScratchFile("input.wav", fuzz::AsText(data, size));
  MissingWaveData(path);
  SourceRef source;
  OpenWaveSource(path, source);
  if (source->status() != kStreamOk) return 0;
  std::vector<Sample> block(static_cast<std::size_t>(kBlock) * source->channels());
  ReadSome(*source, block);
  // Seeks to places the input chooses, within and around the data.
  const std::int32_t length = source->length();
  for (std::size_t i = 0; i + 4 <= std::min<std::size_t>(size, 16); i += 4) {
    const std::int32_t where = static_cast<std::int32_t>(data[i] | (data[i + 1] << 8)) - 64 +
                               static_cast<std::int32_t>((std::int64_t{length} * data[i + 2]) / 256);
    source->seek(where);
    source->read(block.data(), kBlock);
  }
  source->seek(0);
  // Mono at 8000 Hz, through the channel and rate stages.
  AdaptSourceTo(8000, 1, source);
  std::vector<Sample> mono(kBlock);
  if (source->status() == kStreamOk) ReadSome(*source, mono);
  return 0;
}
