// Capture through libasound from ALSA's file plugin: the test's own ALSA
// configuration defines a capture PCM that reads a known raw file.
#include "platform/alsa_wave_in.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/temp_home.h"

namespace quillo {
namespace {

TEST(AlsaWaveInTest, MappedRetryOfAHardwareDeviceGoesThroughThePlugLayer) {
  struct Case {
    const char* pcm;
    bool mapper, mapped;
    const char* opened;
    bool converts;
  };
  const Case cases[] = {
      {"hw:CARD=Mic,DEV=0", false, false, "hw:CARD=Mic,DEV=0", false},
      {"hw:CARD=Mic,DEV=0", false, true, "plughw:CARD=Mic,DEV=0", true},
      {"quillo_test", false, false, "quillo_test", false},
      {"quillo_test", false, true, "quillo_test", true},
      {"default", true, false, "default", false},
      {"default", true, true, "default", true},
  };
  for (const Case& c : cases) {
    const AlsaOpenChoice choice = ChooseAlsaOpen(c.pcm, c.mapper, c.mapped);
    EXPECT_EQ(choice.pcm, c.opened) << c.pcm << " " << c.mapped;
    EXPECT_EQ(choice.converts, c.converts) << c.pcm << " " << c.mapped;
  }
}

TEST(AlsaWaveInTest, RecordingFromTheFilePluginReproducesTheSignal) {
  test::TempFolder folder;
  // Two seconds of a 440 Hz tone at 8000 Hz, 16-bit mono.
  std::vector<std::int16_t> signal(16000);
  for (std::size_t i = 0; i < signal.size(); ++i) {
    signal[i] = static_cast<std::int16_t>(std::lround(12000 * std::sin(2 * std::numbers::pi * 440 * i / 8000.0)));
  }
  const std::string raw = folder.File("in.raw");
  std::ofstream(raw, std::ios::binary).write(reinterpret_cast<const char*>(signal.data()),
                                            static_cast<std::streamsize>(signal.size() * 2));
  std::ofstream(folder.File(".asoundrc")) << "pcm.quillo_test {\n"
                                             "  type file\n  slave.pcm \"null\"\n  file \"/dev/null\"\n"
                                             "  infile \"" << raw << "\"\n  format \"raw\"\n"
                                             "  hint { show on description \"Quillo Test Mic\" }\n}\n";
  // ALSA reads ~/.asoundrc once per process, on first use.
  ::setenv("HOME", folder.path().c_str(), 1);
  ::unsetenv("XDG_CONFIG_HOME");

  AlsaWaveInDevices devices;
  int id = -1;
  for (int i = 0; i < devices.Count(); ++i) {
    WaveInCaps caps;
    ASSERT_TRUE(devices.Caps(i, caps));
    if (caps.name != "Quillo Test Mic") continue;
    id = i;
    EXPECT_EQ(caps.id, "quillo_test") << "stored by the PCM name";
    EXPECT_EQ(caps.description, "Quillo Test Mic");
  }
  ASSERT_GE(id, 0) << "the configured capture PCM is not listed";
  EXPECT_EQ(devices.PcmName(id), "quillo_test");

  Event callback;
  std::unique_ptr<WaveInStream> stream;
  ASSERT_EQ(devices.Open(id, {8000, 1}, false, callback, stream), WaveInError::kNone);
  constexpr int kFrames = 800;
  std::vector<std::uint8_t> data(10 * kFrames * 2);
  WaveInHeader headers[10];
  for (int i = 0; i < 10; ++i) {
    headers[i].data = data.data() + i * kFrames * 2;
    headers[i].bufferLength = kFrames * 2;
    ASSERT_TRUE(stream->AddBuffer(&headers[i]));
  }
  ASSERT_TRUE(stream->Start());
  for (int i = 0; i < 10; ++i) {
    while (!headers[i].done.load()) ASSERT_TRUE(callback.Wait(5000)) << "buffer " << i;
  }
  stream->Reset();
  std::vector<std::int16_t> recorded(10 * kFrames);
  std::memcpy(recorded.data(), data.data(), data.size());
  EXPECT_TRUE(std::equal(recorded.begin(), recorded.end(), signal.begin()));

  // The configuration has no "default" capture device that works, but the refusal of a
  // device that does not exist is an error of its own, not a format refusal.
  EXPECT_EQ(devices.Open(devices.Count(), {8000, 1}, false, callback, stream), WaveInError::kBadDevice);
}

}  // namespace
}  // namespace quillo
