// Per-block costs of the audio stages: GSM encoding and decoding, the
// resampler chain and the limiter. Whole-process comparisons with sox are in
// compare_with_sox.sh.

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "audio/adapt.h"
#include "audio/gain_stage.h"
#include "audio/gsm/gsm_codec.h"
#include "audio/gsm/kernels.h"
#include "audio/peak_limiter.h"
#include "audio/resampler_source.h"

namespace quillo {
namespace {

// A voiced, speech-like signal at half of full scale.
std::vector<Sample> Voice(int frames, int channels) {
  std::vector<Sample> out(static_cast<std::size_t>(frames) * channels);
  double y1 = 0;
  double y2 = 0;
  for (int n = 0; n < frames; ++n) {
    const double y = (n % 67 == 0 ? 12000.0 : 0.0) + 1.6 * y1 - 0.8 * y2 + 300 * std::sin(n * 0.05);
    y2 = y1;
    y1 = y;
    for (int c = 0; c < channels; ++c) out[static_cast<std::size_t>(n) * channels + c] = static_cast<Sample>(y * 4);
  }
  return out;
}

// Loops over memory, like a file that never ends.
class LoopSource final : public AudioSource {
 public:
  LoopSource(std::vector<Sample> samples, std::int32_t rate, int channels, std::int32_t bound)
      : AudioSource(rate, channels, bound), samples_(std::move(samples)) {}
  void read(Sample* frames, int count) override {
    for (int i = 0; i < count * channels(); ++i) {
      frames[i] = samples_[next_++];
      if (next_ == samples_.size()) next_ = 0;
    }
  }
  std::int32_t position() const override { return 0; }
  std::int32_t length() const override { return 1 << 30; }
  void seek(std::int32_t) override {}

 private:
  std::vector<Sample> samples_;
  std::size_t next_ = 0;
};

// The benchmark's argument picks the codec's loops: 0 portable, 1 SSE2, 2 AVX2.
bool UsePath(benchmark::State& state) {
  if (gsm::UseKernels(static_cast<gsm::KernelPath>(state.range(0)))) {
    state.SetLabel(gsm::ActiveKernels().name);
    return true;
  }
  state.SkipWithError("this processor or build lacks that path");
  return false;
}

void BM_GsmEncodeBlock(benchmark::State& state) {
  if (!UsePath(state)) return;
  const std::vector<Sample> voice = Voice(8000 * 4, 1);
  GsmEncoder encoder;
  unsigned char block[kGsmBlockBytes];
  std::size_t at = 0;
  for (auto _ : state) {
    EncodeBlock(encoder, voice.data() + at, block);
    benchmark::DoNotOptimize(block);
    at = (at + kGsmBlockSamples) % (voice.size() - kGsmBlockSamples);
  }
  state.SetItemsProcessed(state.iterations() * kGsmBlockSamples);
}
BENCHMARK(BM_GsmEncodeBlock)->DenseRange(0, 2);

void BM_GsmDecodeBlock(benchmark::State& state) {
  if (!UsePath(state)) return;
  const std::vector<Sample> voice = Voice(8000 * 4, 1);
  GsmEncoder encoder;
  std::vector<unsigned char> blocks;
  for (std::size_t at = 0; at + kGsmBlockSamples <= voice.size(); at += kGsmBlockSamples) {
    unsigned char block[kGsmBlockBytes];
    EncodeBlock(encoder, voice.data() + at, block);
    blocks.insert(blocks.end(), block, block + kGsmBlockBytes);
  }
  GsmDecoder decoder;
  Sample out[kGsmBlockSamples];
  std::size_t at = 0;
  for (auto _ : state) {
    DecodeBlock(decoder, blocks.data() + at, out);
    benchmark::DoNotOptimize(out);
    at = (at + kGsmBlockBytes) % blocks.size();
  }
  state.SetItemsProcessed(state.iterations() * kGsmBlockSamples);
}
BENCHMARK(BM_GsmDecodeBlock)->DenseRange(0, 2);

// 44100 Hz stereo with four-fold gain down to limited 8000 Hz mono: the
// delivery job's chain without the files. Items are input frames.
void BM_LevelledChain(benchmark::State& state) {
  SourceRef source = MakeStream<LoopSource>(Voice(44100, 2), 44100, 2, kPcmFullScale);
  GainStageFactory(400 * kGainFactorPerPercent).apply(source, source);
  AdaptSourceTo(8000, 1, source);
  LimiterStageFactory(kPcmFullScale).apply(source, source);
  std::vector<Sample> out(kMaxBlockFrames);
  for (auto _ : state) {
    source->read(out.data(), kMaxBlockFrames);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * kMaxBlockFrames * 44100 / 8000);
}
BENCHMARK(BM_LevelledChain);

}  // namespace
}  // namespace quillo

BENCHMARK_MAIN();
