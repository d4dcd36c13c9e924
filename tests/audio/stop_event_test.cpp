// The one contact between threads in the audio engine: a worker pumping or
// measuring a recording is stopped by an event set on another thread.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "audio/adapt.h"
#include "audio/measure_gain.h"
#include "tests/audio/audio_test_support.h"

namespace quillo {
namespace {

// An endless source that tells when it has started delivering.
class EndlessSource final : public AudioSource {
 public:
  explicit EndlessSource(std::atomic<bool>& started) : AudioSource(44100, 2, kPcmFullScale), started_(started) {}
  void read(Sample* frames, int count) override {
    for (int i = 0; i < 2 * count; ++i) frames[i] = (i % 200) * 100;
    started_ = true;
  }
  std::int32_t position() const override { return 0; }
  std::int32_t length() const override { return 0x7fffffff; }
  void seek(std::int32_t) override {}

 private:
  std::atomic<bool>& started_;
};

TEST(StopEventTest, AnotherThreadStopsPumpAndMeasureGain) {
  for (const bool measure : {false, true}) {
    Event stop;
    std::atomic<bool> started{false};
    int result = -1;
    std::int32_t gain = 100;
    std::thread worker([&] {
      const SourceRef source = MakeStream<EndlessSource>(started);
      result = measure ? MeasureGain(&stop, 50, source, gain)
                       : Pump(&stop, source, MakeStream<test::RecordingSink>(8000, 1));
    });
    while (!started) std::this_thread::yield();
    stop.Set();
    worker.join();
    EXPECT_EQ(result, kJobStopped) << (measure ? "MeasureGain" : "Pump");
    EXPECT_EQ(gain, 100);
  }
}

}  // namespace
}  // namespace quillo
