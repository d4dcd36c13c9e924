#include "capture/recorder.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "capture/record_volume.h"
#include "capture/virtual_wave_in.h"
#include "capture/wave_in_device.h"

namespace quillo {
namespace {

using namespace std::chrono_literals;

// Keeps every frame written and every truncation; used by one thread at a time.
class CollectingSink final : public AudioSink {
 public:
  CollectingSink(std::int32_t rate, int channels) : AudioSink(rate, channels) {}
  void write(Sample* frames, int count) override {
    writes.push_back(count);
    samples.insert(samples.end(), frames, frames + static_cast<std::ptrdiff_t>(count) * channels());
    add_frames_written(count);
  }
  void truncate(FrameCount frame) override {
    if (frame > frames_written()) return;
    truncations.push_back(frame);
    samples.resize(static_cast<std::size_t>(frame) * static_cast<std::size_t>(channels()));
    set_frames_written(frame);
  }
  std::vector<Sample> samples;
  std::vector<int> writes;
  std::vector<FrameCount> truncations;
};

// Segments of a 500 Hz square wave of a given 16-bit amplitude, then silence.
struct Segment {
  int ms;
  int amplitude;
};

class PatternSignal : public SignalGenerator {
 public:
  PatternSignal(std::vector<Segment> segments, const PcmFormat& format) : format_(format) {
    for (const Segment& segment : segments) {
      for (long long i = 0; i < static_cast<long long>(segment.ms) * format.rate / 1000; ++i) {
        const bool high = (i * 1000 / format.rate) % 2 == 0;
        frames_.push_back(static_cast<std::int16_t>(high ? segment.amplitude : -segment.amplitude));
      }
    }
  }
  void Generate(std::int16_t* frames, int count) override {
    for (int i = 0; i < count; ++i, ++index_) {
      const std::int16_t value = index_ < frames_.size() ? frames_[index_] : 0;
      for (int c = 0; c < format_.channels; ++c) *frames++ = value;
    }
  }

 private:
  PcmFormat format_;
  std::vector<std::int16_t> frames_;
  std::size_t index_ = 0;
};

class ConstantSignal : public SignalGenerator {
 public:
  ConstantSignal(int value, const PcmFormat& format) : value_(static_cast<std::int16_t>(value)), channels_(format.channels) {}
  void Generate(std::int16_t* frames, int count) override {
    std::fill(frames, frames + static_cast<std::ptrdiff_t>(count) * channels_, value_);
  }

 private:
  std::int16_t value_;
  int channels_;
};

// "const:V" holds one 16-bit value; anything else is a tone or silence.
std::unique_ptr<SignalGenerator> TestSignal(const std::string& signal, const PcmFormat& format) {
  if (signal.rfind("const:", 0) == 0) return std::make_unique<ConstantSignal>(std::stoi(signal.substr(6)), format);
  return MakeBasicSignal(signal, format);
}

struct Events : RecorderListener {
  void OnRecordingStarted(std::uint32_t cookie) override { ++started, lastCookie = cookie; }
  void OnRecordingPaused(std::uint32_t) override { ++paused; }
  void OnRecordingStopped(std::uint32_t) override { ++stopped; }
  void OnRecordedTime(std::uint32_t, const std::int32_t* ms) override { recordedMs = *ms; }
  void OnLevels(std::uint32_t, const LevelRecord* record) override { levels.push_back(*record); }
  int started = 0, paused = 0, stopped = 0;
  std::uint32_t lastCookie = 0;
  std::int32_t recordedMs = -1;
  std::vector<LevelRecord> levels;
};

constexpr std::int32_t kNeverSilent = 216000000;

class RecorderTest : public ::testing::Test {
 protected:
  // One recording device per test, running `pace` times faster than real time.
  void Make(std::vector<VirtualDeviceSpec> specs, SignalFactory signals = TestSignal, double pace = 4) {
    devices_ = std::make_unique<VirtualWaveInDevices>(std::move(specs), std::move(signals));
    devices_->set_pace(pace);
    auto notifier = std::make_unique<QueuedRecorderNotifier>();
    notifier_ = notifier.get();
    recorder_ = std::make_unique<Recorder>(*devices_, std::move(notifier));
    recorder_->set_listener(&events_, 7);
  }
  void MakePattern(std::vector<Segment> segments, const std::vector<PcmFormat>& formats = {}) {
    Make({{"Mic", "pattern", formats, 0, 0}},
         [segments](const std::string&, const PcmFormat& format) { return std::make_unique<PatternSignal>(segments, format); });
  }
  // Delivers notices on this (the UI) thread until `done` or about five seconds.
  void PumpUntil(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + 5s;
    while (!done() && std::chrono::steady_clock::now() < end) notifier_->Wait(20);
  }
  // Delivers notices for `audioMs` of audio time.
  void PumpFor(int audioMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(audioMs / 4);
    while (std::chrono::steady_clock::now() < end) notifier_->Wait(10);
  }
  bool Start(std::int32_t maxMs = 0, int threshold = -127, std::int32_t silenceMs = kNeverSilent, int rate = 8000,
             int channels = 1) {
    sink_ = new CollectingSink(rate, channels);
    sinkRef_ = SinkRef(sink_);
    return recorder_->StartRecording(sinkRef_, maxMs, threshold, silenceMs);
  }

  std::unique_ptr<VirtualWaveInDevices> devices_;
  QueuedRecorderNotifier* notifier_ = nullptr;
  std::unique_ptr<Recorder> recorder_;
  Events events_;
  CollectingSink* sink_ = nullptr;
  SinkRef sinkRef_;
};

TEST(WaveInDeviceTest, BuffersHoldATenthOfASecondWithinLimits) {
  EXPECT_EQ(FramesPerBuffer(8000), 800);
  EXPECT_EQ(FramesPerBuffer(44100), 4410);
  EXPECT_EQ(FramesPerBuffer(200), 32);
  EXPECT_EQ(FramesPerBuffer(96000), 8192);
}

TEST(RecorderTimeTest, SinkTimeAndFramesUseIntegerArithmetic) {
  EXPECT_EQ(FramesToMs(8000, 8000), 1000);
  EXPECT_EQ(FramesToMs(11999, 8000), 1499);
  EXPECT_EQ(FramesToMs(44101, 44100), 1000);
  EXPECT_EQ(MsToFrames(1450, 8000), 11600);
  EXPECT_EQ(MsToFrames(1001, 44100), 44144);
  // Fourteen hours at 44.1 kHz are more frames than 32 bits hold.
  constexpr std::int32_t kFourteenHours = 14 * 3600 * 1000;
  EXPECT_EQ(MsToFrames(kFourteenHours, 44100), 2'222'640'000LL);
  EXPECT_EQ(FramesToMs(2'222'640'000LL, 44100), kFourteenHours);
  EXPECT_EQ(FramesToMs(FrameCount{1} << 50, 8000), INT32_MAX);
}

TEST_F(RecorderTest, OpensDirectlyInTheSinksFormat) {
  Make({{"Mic", "tone:440", {{8000, 1}}, 0, 0}});
  recorder_->set_device(1);
  ASSERT_TRUE(Start());
  EXPECT_EQ(recorder_->state(), Recorder::kRecording);
  EXPECT_EQ(events_.started, 1);
  EXPECT_EQ(events_.lastCookie, 7u);
  EXPECT_EQ(events_.recordedMs, 0);
  PumpUntil([&] { return events_.recordedMs >= 500; });
  recorder_->StopRecording();
  EXPECT_EQ(events_.stopped, 1);
  EXPECT_EQ(recorder_->state(), Recorder::kIdle);
  const auto attempts = devices_->attempts();
  ASSERT_EQ(attempts.size(), 1u);
  EXPECT_EQ(attempts[0].id, 0);
  EXPECT_EQ(attempts[0].format, (PcmFormat{8000, 1}));
  EXPECT_FALSE(attempts[0].mapped);
  ASSERT_FALSE(sink_->writes.empty());
  EXPECT_EQ(sink_->writes.front(), 800);
  EXPECT_EQ(sinkRef_->use_count(), 1);  // the recorder let go of the sink
}

TEST_F(RecorderTest, FormatSearchTriesRatesAndThenFewerChannels) {
  struct Case {
    const char* name;
    std::vector<PcmFormat> formats;
    std::uint16_t manufacturer, product;
    int sinkChannels;
    std::vector<std::pair<PcmFormat, bool>> expected;  // format, mapped
  };
  const Case cases[] = {
      {"Mic", {{11025, 1}}, 0, 0, 1,
       {{{8000, 1}, false}, {{8000, 1}, true}, {{44100, 1}, true}, {{22050, 1}, true}, {{11025, 1}, true}}},
      {"SigmaTel Audio", {}, 1, 101, 1, {{{44100, 1}, true}}},
      {"SigmaTel Audio", {}, 1, 102, 1, {{{8000, 1}, false}}},  // another product: no special case
      {"Mic", {{8000, 1}, {44100, 1}}, 0, 0, 2,
       {{{8000, 2}, false}, {{8000, 2}, true}, {{44100, 2}, true}, {{22050, 2}, true}, {{11025, 2}, true},
        {{8000, 2}, true}, {{8000, 1}, true}}},
  };
  // Devices that take no other format even through a converting (mapped) open.
  for (const Case& c : cases) {
    Make({{c.name, "tone:300", c.formats, c.manufacturer, c.product, false}});
    recorder_->set_device(1);
    ASSERT_TRUE(Start(0, -127, kNeverSilent, 8000, c.sinkChannels)) << c.name;
    PumpUntil([&] { return events_.recordedMs >= 400; });
    recorder_->StopRecording();
    std::vector<std::pair<PcmFormat, bool>> seen;
    for (const auto& attempt : devices_->attempts()) seen.emplace_back(attempt.format, attempt.mapped);
    EXPECT_EQ(seen, c.expected) << c.name;
    // Whatever the device gave, the sink received its own format: about 8000 frames a second.
    EXPECT_GE(sink_->frames_written(), 8000 * 3 / 10) << c.name;
    EXPECT_EQ(sink_->samples.size(), static_cast<std::size_t>(sink_->frames_written() * c.sinkChannels));
    events_ = Events{};
  }
}

TEST_F(RecorderTest, MappedRetryOfANamedDeviceConvertsSoTheSearchIsNotNeeded) {
  // A USB microphone's hardware takes only 48 kHz stereo; the mapped retry goes through the plug layer.
  Make({{"USB Mic", "tone:300", {{48000, 2}}, 0, 0}});
  recorder_->set_device(1);
  ASSERT_TRUE(Start());
  PumpUntil([&] { return events_.recordedMs >= 400; });
  recorder_->StopRecording();
  std::vector<std::pair<PcmFormat, bool>> seen;
  for (const auto& attempt : devices_->attempts()) seen.emplace_back(attempt.format, attempt.mapped);
  EXPECT_EQ(seen, (std::vector<std::pair<PcmFormat, bool>>{{{8000, 1}, false}, {{8000, 1}, true}}));
  EXPECT_EQ(devices_->attempts().back().result, WaveInError::kNone);
  EXPECT_GE(sink_->frames_written(), 8000 * 3 / 10);
}

TEST_F(RecorderTest, DeviceThatTakesNoFormatFailsTheStartAndReleasesTheSink) {
  Make({{"Mic", "tone:300", {{16000, 1}}, 0, 0, false}});
  recorder_->set_device(1);
  EXPECT_FALSE(Start());
  EXPECT_EQ(recorder_->state(), Recorder::kIdle);
  EXPECT_EQ(events_.started, 0);
  EXPECT_EQ(sinkRef_->use_count(), 1);
  EXPECT_EQ(devices_->attempts().size(), 6u);  // direct, mapped, then four rates
}

// Each open of the device (direct, then mapped) takes this long before it fails.
constexpr int kSlowOpenMs = 1200;
static_assert(2 * kSlowOpenMs > kReadyTimeoutMs);

TEST_F(RecorderTest, DeviceThatFailsAfterTheStartStoppedWaitingStillReleasesTheSink) {
  Make({{"Slow", "fail-after:" + std::to_string(kSlowOpenMs), {}, 0, 0}});
  ASSERT_TRUE(Start());  // the open outlasted the wait
  EXPECT_EQ(recorder_->state(), Recorder::kRecording);
  PumpUntil([&] { return events_.stopped > 0; });
  EXPECT_EQ(recorder_->state(), Recorder::kIdle);
  EXPECT_EQ(events_.stopped, 1);
  EXPECT_EQ(sinkRef_->use_count(), 1);  // only the test's handle is left: the file is finished
  recorder_->StopRecording();  // nothing more to do
  EXPECT_EQ(events_.stopped, 1);
}

TEST_F(RecorderTest, StopAfterALateFailureReleasesTheSinkBeforeAnyNotice) {
  Make({{"Slow", "fail-after:" + std::to_string(kSlowOpenMs), {}, 0, 0}});
  ASSERT_TRUE(Start());
  // Not pumped: the notice of the failure waits while the owner stops.
  const auto end = std::chrono::steady_clock::now() + 10s;
  while (recorder_->state() != Recorder::kIdle && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(10ms);
  ASSERT_EQ(recorder_->state(), Recorder::kIdle);
  EXPECT_EQ(sinkRef_->use_count(), 2);  // still held
  recorder_->StopRecording();
  EXPECT_EQ(recorder_->state(), Recorder::kIdle);
  EXPECT_EQ(sinkRef_->use_count(), 1);
  EXPECT_EQ(events_.stopped, 1);
  PumpFor(400);
  EXPECT_EQ(events_.stopped, 1);
}

TEST_F(RecorderTest, UnusableSinkIsRefusedWithoutTouchingTheDevice) {
  Make({{"Mic", "tone:300", {}, 0, 0}});
  EXPECT_FALSE(recorder_->StartRecording(SinkRef(), 0, -127, kNeverSilent));
  EXPECT_TRUE(devices_->attempts().empty());
}

TEST_F(RecorderTest, DcOffsetDecaysAway) {
  Make({{"Mic", "const:4000", {}, 0, 0}});
  ASSERT_TRUE(Start());
  PumpUntil([&] { return events_.recordedMs >= 1500; });
  recorder_->StopRecording();
  ASSERT_GT(sink_->samples.size(), 10000u);
  EXPECT_EQ(sink_->samples[0], 4000 * 16);  // the filter starts from zero
  EXPECT_LT(sink_->samples[1], 4000 * 16);
  EXPECT_LT(std::abs(sink_->samples[10000]), 4000 * 16 / 8);
}

TEST_F(RecorderTest, DigitalGainScalesAndClips) {
  struct Case {
    int value;
    Sample expected;
  };
  const std::int32_t gain = SplitRecordVolume(24).digitalGain;  // 12 dB beyond the mixer
  ASSERT_EQ(gain, 2038);
  const Case cases[] = {{1000, static_cast<Sample>((16000LL * gain) >> 9)}, {20000, 0x7fff0}, {-20000, -0x80000}};
  for (const Case& c : cases) {
    Make({{"Mic", "const:" + std::to_string(c.value), {}, 0, 0}});
    recorder_->SetRecordVolume(24);
    EXPECT_EQ(recorder_->digital_gain(), gain);
    ASSERT_TRUE(Start());
    PumpUntil([&] { return events_.recordedMs >= 200; });
    recorder_->StopRecording();
    ASSERT_FALSE(sink_->samples.empty());
    EXPECT_EQ(sink_->samples[0], c.expected) << c.value;
  }
  // Unity gain leaves samples as they are.
  Make({{"Mic", "const:20000", {}, 0, 0}});
  recorder_->SetRecordVolume(0);
  ASSERT_TRUE(Start());
  PumpUntil([&] { return events_.recordedMs >= 200; });
  recorder_->StopRecording();
  EXPECT_EQ(sink_->samples[0], 20000 * 16);
}

// A 250 Hz sine driven 1 dB past full scale, clipped the way a converter clips it.
class ClippedSineSignal : public SignalGenerator {
 public:
  explicit ClippedSineSignal(const PcmFormat& format) : format_(format) {}
  void Generate(std::int16_t* frames, int count) override {
    const double amplitude = 32767.0 * std::pow(10.0, 1.0 / 20.0);
    for (int i = 0; i < count; ++i, ++index_) {
      const double value = amplitude * std::sin(2 * M_PI * 250.0 * static_cast<double>(index_) / format_.rate);
      const auto clipped = static_cast<std::int16_t>(std::clamp(std::lround(value), -32768L, 32767L));
      for (int c = 0; c < format_.channels; ++c) *frames++ = clipped;
    }
  }

 private:
  PcmFormat format_;
  long long index_ = 0;
};

TEST_F(RecorderTest, ClippedInputStaysAtItsOwnRailWithAndWithoutBoost) {
  for (const int volume : {0, 24}) {
    Make({{"Mic", "clipped", {{8000, 1}}, 0, 0}},
         [](const std::string&, const PcmFormat& format) { return std::make_unique<ClippedSineSignal>(format); });
    recorder_->SetRecordVolume(volume);
    ASSERT_TRUE(Start());
    PumpUntil([&] { return events_.recordedMs >= 1000; });
    recorder_->StopRecording();
    ASSERT_GT(sink_->samples.size(), 8000u);
    int rail = 0;
    for (std::size_t i = 0; i < sink_->samples.size(); ++i) {
      const Sample sample = sink_->samples[i];
      ASSERT_GE(sample, -0x80000) << i;
      ASSERT_LE(sample, kPcmFullScale) << i;
      // What a 16-bit file holds: near a rail, no neighbour may have the opposite sign.
      const int pcm = ToPcm16(sample);
      if (std::abs(pcm) > 30000) ++rail;
      if (i > 0) {
        const int previous = ToPcm16(sink_->samples[i - 1]);
        if (std::abs(pcm) > 16000 && std::abs(previous) > 16000) {
          ASSERT_EQ(pcm > 0, previous > 0) << "volume " << volume << " at " << i;
        }
      }
    }
    EXPECT_GT(rail, 500) << volume;  // the input really is at the rails
  }
}

// Takes `limit` frames and then reports itself full, like a file at its size limit.
class LimitedSink final : public AudioSink {
 public:
  explicit LimitedSink(FrameCount limit) : AudioSink(8000, 1), limit_(limit) {}
  void write(Sample*, int count) override {
    if (full()) return;
    add_frames_written(count);
    if (frames_written() >= limit_) set_full(true);
  }
  void truncate(FrameCount) override {}

 private:
  FrameCount limit_;
};

TEST_F(RecorderTest, FullSinkEndsTheRecording) {
  Make({{"Mic", "tone:440", {}, 0, 0}});
  SinkRef sink = MakeStream<LimitedSink>(4000);
  ASSERT_TRUE(recorder_->StartRecording(sink, 0, -127, kNeverSilent));
  PumpUntil([&] { return events_.stopped > 0; });
  EXPECT_EQ(events_.stopped, 1);
  EXPECT_EQ(recorder_->state(), Recorder::kIdle);
  EXPECT_EQ(sink->use_count(), 1);
  EXPECT_LT(sink->frames_written(), 8000);
}

TEST_F(RecorderTest, LevelsReachTheListener) {
  struct Case {
    int amplitude;
    int level;
  };
  const Case cases[] = {{0, -127}, {32767, 12}, {8192, 0}};
  for (const Case& c : cases) {
    MakePattern({{5000, c.amplitude}});
    ASSERT_TRUE(Start());
    PumpUntil([&] { return events_.levels.size() >= 3; });
    recorder_->StopRecording();
    ASSERT_GE(events_.levels.size(), 3u);
    // The first buffer carries the DC filter's start; later ones are settled.
    EXPECT_EQ(events_.levels[2].channels, 1);
    EXPECT_EQ(events_.levels[2].levels[0], c.level) << c.amplitude;
    events_ = Events{};
  }
}

TEST_F(RecorderTest, SilencePausesAndSoundResumesWithPreRoll) {
  // Loud 1 s, quiet 1.5 s, loud again: buffers of 100 ms line up with the segments.
  MakePattern({{1000, 16000}, {1500, 0}, {1000, 16000}});
  ASSERT_TRUE(Start(0, -30, 500));
  PumpUntil([&] { return events_.started >= 2; });
  PumpFor(300);
  recorder_->StopRecording();
  EXPECT_EQ(events_.paused, 1);
  EXPECT_EQ(events_.started, 2);
  // Paused at 1.6 s, cut back to 450 ms after the last loud buffer (1.0 s).
  ASSERT_FALSE(sink_->truncations.empty());
  EXPECT_EQ(sink_->truncations.front(), 11600);
  ASSERT_GT(sink_->samples.size(), 12400u);
  EXPECT_NE(sink_->samples[7999], 0);       // end of the loud second
  EXPECT_LT(std::abs(sink_->samples[11599]), 2000);  // quiet kept before the pause
  // Half a quiet buffer of pre-roll, then the loud buffer that resumed.
  for (int i = 11600; i < 12000; i += 50) EXPECT_LT(std::abs(sink_->samples[static_cast<std::size_t>(i)]), 2000) << i;
  EXPECT_GT(std::abs(sink_->samples[12000]), 100000);
}

TEST_F(RecorderTest, StopLeavesFiftyMillisecondsAfterTheLastLoudBuffer) {
  MakePattern({{1000, 16000}});
  ASSERT_TRUE(Start(0, -30, kNeverSilent));
  PumpFor(3000);
  recorder_->StopRecording();
  EXPECT_EQ(events_.paused, 0);
  EXPECT_EQ(sink_->frames_written(), MsToFrames(1050, 8000));
}

TEST_F(RecorderTest, StopWhilePausedDiscardsWhatTheDeviceStillHolds) {
  MakePattern({{1000, 16000}});
  ASSERT_TRUE(Start(0, -30, 500));
  PumpUntil([&] { return events_.paused >= 1; });
  ASSERT_EQ(recorder_->state(), Recorder::kPaused);
  PumpFor(600);
  recorder_->StopRecording();
  // Sixteen buffers were written up to the pause (at 1.6 s); nothing after it, not even at the stop.
  EXPECT_EQ(sink_->writes.size(), 16u);
  EXPECT_EQ(sink_->truncations, (std::vector<FrameCount>{MsToFrames(1450, 8000), MsToFrames(1050, 8000)}));
  EXPECT_EQ(sink_->frames_written(), MsToFrames(1050, 8000));
  EXPECT_EQ(events_.stopped, 1);
}

TEST_F(RecorderTest, LowestThresholdNeverDetectsSilence) {
  struct Case {
    int threshold;
    bool pauses;
  };
  // -125 gives a silence threshold of -127, below which nothing can be.
  for (const Case& c : {Case{-125, false}, Case{-127, false}, Case{-100, true}}) {
    MakePattern({});
    ASSERT_TRUE(Start(0, c.threshold, 100));
    PumpFor(800);
    recorder_->StopRecording();
    EXPECT_EQ(events_.paused > 0, c.pauses) << c.threshold;
    events_ = Events{};
  }
}

TEST_F(RecorderTest, MaximumDurationStopsTheRecordingFromTheDispatch) {
  Make({{"Mic", "tone:440", {}, 0, 0}});
  ASSERT_TRUE(Start(500));
  PumpUntil([&] { return events_.stopped > 0; });
  EXPECT_EQ(events_.stopped, 1);
  EXPECT_EQ(recorder_->state(), Recorder::kIdle);
  EXPECT_GE(sink_->frames_written(), MsToFrames(500, 8000));
}

TEST_F(RecorderTest, StartingAgainStopsTheRunningRecordingFirst) {
  Make({{"Mic", "tone:440", {}, 0, 0}});
  ASSERT_TRUE(Start());
  CollectingSink* first = sink_;
  SinkRef keep = sinkRef_;
  PumpUntil([&] { return events_.recordedMs >= 200; });
  ASSERT_TRUE(Start());
  EXPECT_EQ(events_.stopped, 1);
  EXPECT_GT(first->frames_written(), 0);
  recorder_->StopRecording();
}

}  // namespace
}  // namespace quillo
