/*
 * Tests the virtual wave-in devices, from parsing the semicolon-separated device list to opening
 * and running streams. The fixture carves ten caller-owned buffers of 16-bit little-endian PCM
 * from one vector, queues them on a stream and reads samples back. Streams signal completions
 * through the shared Event, which tests wait on and then reset. The tests cover format refusal and
 * conversion, real-time pacing and sample values, stereo duplication, and the differing effects of
 * Reset and Stop on queued buffers.
 */
#include "capture/virtual_wave_in.h"

#include <chrono>
#include <cmath>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

namespace quillo {
namespace {

using Clock = std::chrono::steady_clock;

TEST(VirtualDevicesTest, ParsesTheDeviceList) {
  const auto devices =
      ParseVirtualDevices("Test Mic|/tmp/speech.wav|44100x1,22050x1;SigmaTel Audio|tone:440|any|1:101;Raw|silence|=8000x2");
  ASSERT_TRUE(devices);
  ASSERT_EQ(devices->size(), 3u);
  EXPECT_TRUE((*devices)[0].converts);
  EXPECT_FALSE((*devices)[2].converts);
  EXPECT_EQ((*devices)[2].formats, (std::vector<PcmFormat>{{8000, 2}}));
  EXPECT_EQ((*devices)[0].name, "Test Mic");
  EXPECT_EQ((*devices)[0].signal, "/tmp/speech.wav");
  EXPECT_EQ((*devices)[0].formats, (std::vector<PcmFormat>{{44100, 1}, {22050, 1}}));
  EXPECT_EQ((*devices)[1].formats.size(), 0u);
  EXPECT_EQ((*devices)[1].manufacturerId, 1);
  EXPECT_EQ((*devices)[1].productId, 101);

  // Every malformed list must be refused and must fill the error text: too few or too many fields,
  // a format missing its rate or channels, a bad id pair, a bare "=", or an empty name or signal.
  for (const char* bad : {"NoFields", "A|silence", "A|silence|8000", "A|silence|8000x", "A|silence|x1",
                          "A|silence|any|1", "A|silence|any|1:70000", "A|silence|=", "|silence|any", "A||any", "A|b|c|d|e"}) {
    std::string error;
    EXPECT_FALSE(ParseVirtualDevices(bad, &error)) << bad;
    EXPECT_FALSE(error.empty()) << bad;
  }
}

class VirtualStreamTest : public ::testing::Test {
 protected:
  static constexpr int kBuffers = 10;
  // Each buffer holds frames*channels samples of 2 bytes; for example, 800 mono frames give 1600
  // bytes per buffer and 16000 in all. data_ must stay unchanged while the stream holds the
  // headers.
  void Queue(WaveInStream& stream, int frames, int channels) {
    data_.assign(static_cast<std::size_t>(kBuffers * frames * channels * 2), 0);
    for (int i = 0; i < kBuffers; ++i) {
      headers_[i].data = data_.data() + static_cast<std::ptrdiff_t>(i * frames * channels * 2);
      headers_[i].bufferLength = static_cast<std::uint32_t>(frames * channels * 2);
      ASSERT_TRUE(stream.AddBuffer(&headers_[i]));
    }
  }
  // The index counts samples, not frames, so stereo frame f sits at 2f and 2f+1.
  std::int16_t Sample(int buffer, int index) const {
    const std::uint8_t* bytes = headers_[buffer].data + index * 2;
    return static_cast<std::int16_t>(bytes[0] | (bytes[1] << 8));
  }

  // The Event handed to every Open; tests block on Wait and Reset it between buffers.
  Event callback_;
  std::vector<std::uint8_t> data_;
  WaveInHeader headers_[kBuffers];
};

TEST_F(VirtualStreamTest, NamedDeviceRefusesFormatsItDoesNotListButTheMapperTakesAny) {
  // Both devices list only 44100x1; the trailing false turns conversion off for device 1.
  VirtualWaveInDevices devices{{{"Mic", "tone:440", {{44100, 1}}, 0, 0}, {"Raw", "tone:440", {{44100, 1}}, 0, 0, false}}};
  std::unique_ptr<WaveInStream> stream;
  EXPECT_EQ(devices.Open(0, {8000, 1}, false, callback_, stream), WaveInError::kBadFormat);
  EXPECT_FALSE(stream);
  // A mapped open converts, as ALSA's plug layer does, unless the device takes no conversion.
  EXPECT_EQ(devices.Open(0, {8000, 1}, true, callback_, stream), WaveInError::kNone);
  EXPECT_TRUE(stream);
  EXPECT_EQ(devices.Open(1, {8000, 1}, true, callback_, stream), WaveInError::kBadFormat);
  EXPECT_FALSE(stream);
  EXPECT_EQ(devices.Open(0, {44100, 1}, false, callback_, stream), WaveInError::kNone);
  EXPECT_TRUE(stream);
  // The mapper accepts a format that no device lists.
  EXPECT_EQ(devices.Open(kWaveMapper, {8000, 2}, false, callback_, stream), WaveInError::kNone);
  // Index 2 is past the two devices.
  EXPECT_EQ(devices.Open(2, {8000, 1}, false, callback_, stream), WaveInError::kBadDevice);
  VirtualWaveInDevices broken{{{"Mic", "noise:pink", {}, 0, 0}}};
  // An unusable signal gives kFailed rather than a format error.
  EXPECT_EQ(broken.Open(0, {8000, 1}, false, callback_, stream), WaveInError::kFailed);
}

TEST_F(VirtualStreamTest, DeliversTheToneAtRealTimePaceInOrder) {
  VirtualWaveInDevices devices{{{"Mic", "tone:1000", {}, 0, 0}}};
  std::unique_ptr<WaveInStream> stream;
  ASSERT_EQ(devices.Open(0, {8000, 1}, false, callback_, stream), WaveInError::kNone);
  // 800 frames at 8000 Hz make 100 ms per buffer.
  Queue(*stream, 800, 1);
  const auto started = Clock::now();
  ASSERT_TRUE(stream->Start());
  for (int i = 0; i < 3; ++i) {
    while (!headers_[i].done.load()) ASSERT_TRUE(callback_.Wait(5000));
    // Without the Reset, the next Wait would return at once from the earlier signal.
    callback_.Reset();
  }
  // Three 100 ms buffers cannot be complete before 300 ms of audio time have passed.
  EXPECT_GE(Clock::now() - started, std::chrono::milliseconds(290));
  EXPECT_EQ(headers_[0].bytesRecorded.load(), 1600u);
  for (int n = 0; n < 2400; n += 97) {
    // Half of full scale at 8 samples per cycle, so n=2 expects 16384. Sample n lies in buffer
    // n/800 at index n%800; for example, n=970 is buffer 1, index 170.
    const double expected = 16384.0 * std::sin(2 * std::numbers::pi * 1000.0 * n / 8000.0);
    EXPECT_NEAR(Sample(n / 800, n % 800), expected, 1.0) << n;
  }
  // Reset hands back every queued buffer, the one being filled with what it holds.
  ASSERT_TRUE(stream->Reset());
  for (int i = 3; i < kBuffers; ++i) EXPECT_TRUE(headers_[i].done.load()) << i;
  // Buffer 3 was partly filled when Reset came; buffer 9 was never reached.
  EXPECT_LT(headers_[3].bytesRecorded.load(), 1600u);
  EXPECT_EQ(headers_[9].bytesRecorded.load(), 0u);
}

TEST_F(VirtualStreamTest, StereoFramesCarryTheSignalOnBothChannels) {
  VirtualWaveInDevices devices{{{"Mic", "tone:500", {{8000, 2}}, 0, 0}}};
  std::unique_ptr<WaveInStream> stream;
  ASSERT_EQ(devices.Open(0, {8000, 2}, false, callback_, stream), WaveInError::kNone);
  Queue(*stream, 80, 2);
  ASSERT_TRUE(stream->Start());
  while (!headers_[0].done.load()) ASSERT_TRUE(callback_.Wait(5000));
  for (int frame = 0; frame < 80; ++frame) EXPECT_EQ(Sample(0, 2 * frame), Sample(0, 2 * frame + 1));
  // A non-zero value rules out the channels matching only because both are silent.
  EXPECT_NE(Sample(0, 2), 0);
}

TEST_F(VirtualStreamTest, StopKeepsBuffersQueued) {
  VirtualWaveInDevices devices{{{"Mic", "silence", {}, 0, 0}}};
  std::unique_ptr<WaveInStream> stream;
  ASSERT_EQ(devices.Open(0, {8000, 1}, false, callback_, stream), WaveInError::kNone);
  Queue(*stream, 800, 1);
  // Stop on a stream that was never started.
  ASSERT_TRUE(stream->Stop());
  EXPECT_FALSE(callback_.Wait(150));  // not started: nothing completes
  EXPECT_FALSE(headers_[0].done.load());
}

}  // namespace
}  // namespace quillo
