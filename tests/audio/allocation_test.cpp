// The sample path allocates nothing per block: converting a recording six
// times as long takes exactly as many allocations.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "audio/adapt.h"
#include "audio/gsm_wave_sink.h"
#include "audio/measure_gain.h"
#include "audio/open_wave_source.h"
#include "audio/pcm_wave_sink.h"
#include "tests/audio/audio_test_support.h"
#include "tests/support/temp_home.h"

namespace {
std::atomic<long> g_allocations{0};
}  // namespace

// The replacements below pair malloc with free; some builds cannot see that
// they replace the global operators and warn about a mismatch.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
  ++g_allocations;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace quillo {
namespace {

// Writes `seconds` of a 44100 Hz stereo tone, then counts the allocations of
// the delivery job's conversion of it to a GSM attachment.
long AllocationsToConvert(const test::TempFolder& folder, int seconds) {
  const std::string recording = folder.File("rec" + std::to_string(seconds) + ".wav");
  {
    SinkRef sink;
    CreatePcmWaveSink(recording, sink, 44100, 2);
    const std::vector<Sample> second = test::Sine(440, 44100, 44100, 0x8000, 2);
    for (int s = 0; s < seconds; ++s) {
      for (int done = 0; done < 44100; done += kMaxBlockFrames) {
        std::vector<Sample> block(second.begin() + 2 * done,
                                  second.begin() + 2 * std::min(44100, done + kMaxBlockFrames));
        sink->write(block.data(), static_cast<int>(block.size() / 2));
      }
    }
  }
  const long before = g_allocations.load();
  {
    SourceRef source;
    OpenWaveSource(recording, source);
    std::int32_t gain = 100;
    EXPECT_EQ(LevelSource(nullptr, source, gain), kJobDone);
    EXPECT_EQ(gain, 400);
    SinkRef sink;
    CreateGsmWaveSink(folder.File("out" + std::to_string(seconds) + ".wav"), sink);
    EXPECT_EQ(Pump(nullptr, source, sink), kJobDone);
  }
  return g_allocations.load() - before;
}

TEST(AllocationTest, ConversionAllocatesOnlyWhileBuildingTheChain) {
  const test::TempFolder folder;
  const long short_ = AllocationsToConvert(folder, 10);
  const long long_ = AllocationsToConvert(folder, 60);
  EXPECT_GT(short_, 0);
  EXPECT_EQ(long_, short_);
}

}  // namespace
}  // namespace quillo
