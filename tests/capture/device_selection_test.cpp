/*
 * Checks how a recording-device choice is turned into a name and back, stored in settings, listed
 * for display and mapped to a mixer device. Selection index 0 always stands for the default
 * device, and index n stands for wave-in device n−1, so names and mixers are looked up one below
 * the selection. Names that match nothing fall back to the default. Each test works either on the
 * fixture's three virtual devices or on a hand-written pair of devices that share one model name.
 */
#include "capture/device_selection.h"

#include <gtest/gtest.h>

#include "capture/virtual_wave_in.h"
#include "platform/settings.h"
#include "tests/support/temp_home.h"

namespace quillo {
namespace {

class DeviceSelectionTest : public ::testing::Test {
 protected:
  test::TempHome home_;
  // Each entry holds a name, a signal, an empty format list, and then manufacturer and product
  // ids. The third name is longer than 31 characters so that the cut can be seen.
  VirtualWaveInDevices devices_{{{"USB Mic", "silence", {}, 0, 0},
                                 {"SigmaTel Audio", "tone:440", {}, 1, 101},
                                 {"A name much longer than thirty-one characters", "silence", {}, 0, 0}}};
};

TEST_F(DeviceSelectionTest, NamesMapToIndexesExactly) {
  // A matching name gives its 1-based selection, so SigmaTel Audio, the second device, becomes 2.
  // The channel, 4, passes through unchanged.
  EXPECT_EQ(DeviceNameToIndex(devices_, "SigmaTel Audio", 4), (DeviceSelection{2, 4}));
  EXPECT_EQ(DeviceNameToIndex(devices_, "sigmatel audio", 0).device, 0);  // case matters
  // Unknown names, the default's own label and an empty name all fall back to device 0, the
  // default.
  EXPECT_EQ(DeviceNameToIndex(devices_, "Gone Mic", 0).device, 0);
  EXPECT_EQ(DeviceNameToIndex(devices_, "[Default Sound In]", 0).device, 0);
  EXPECT_EQ(DeviceNameToIndex(devices_, "", 0).device, 0);
  // Names are cut to 31 characters when the device is asked; the stored name is the cut one.
  EXPECT_EQ(DeviceIndexToName(devices_, 3), "A name much longer than thirty-");
  // Looking up the cut name finds device 3 again, so the truncated form is the one that must be
  // stored and compared.
  EXPECT_EQ(DeviceNameToIndex(devices_, DeviceIndexToName(devices_, 3), 0).device, 3);
  EXPECT_EQ(DeviceIndexToName(devices_, 0), "[Default Sound In]");
  // Index 9 is beyond the three devices and gives an empty name.
  EXPECT_EQ(DeviceIndexToName(devices_, 9), "");
}

TEST_F(DeviceSelectionTest, StoredSelectionRoundTripsAndDefaults) {
  // With no stored keys, the selection is the default device on channel 0.
  EXPECT_EQ(ReadStoredSelection(devices_), (DeviceSelection{0, 0}));  // nothing stored
  StoreSelection(devices_, {2, 3});
  EXPECT_EQ(GetSetting("Settings", "SoundInDeviceDevice"), "SigmaTel Audio");
  EXPECT_EQ(GetSetting("Settings", "SoundInDeviceChannel"), "3");
  EXPECT_EQ(ReadStoredSelection(devices_), (DeviceSelection{2, 3}));
  StoreSelection(devices_, {0, 0});
  EXPECT_EQ(GetSetting("Settings", "SoundInDeviceDevice"), "[Default Sound In]");
  // An empty channel string reads back as channel 0.
  SetSetting("Settings", "SoundInDeviceChannel", "");
  EXPECT_EQ(ReadStoredSelection(devices_).channel, 0);
}

TEST_F(DeviceSelectionTest, ListsShowDefaultFirstAndPadChannelsToTen) {
  // The list puts the default entry first and shows full names, not the 31-character ones.
  EXPECT_EQ(DeviceListEntries(devices_),
            (std::vector<std::string>{"[Default Sound In]", "USB Mic", "SigmaTel Audio", "A name much longer than thirty-one characters"}));

  MemoryMixer three;
  for (const char* name : {"Microphone", "Line In", "CD"}) three.AddSource(name, static_cast<std::uint32_t>(name[0]));
  // Selection 2 is wave-in device 1, so the mixer is attached at 1 for
  // ChannelListEntries(devices_, 2).
  devices_.AttachMixer(1, three);
  EXPECT_EQ(ChannelListEntries(devices_, 2), (std::vector<std::string>{"Default input", "Microphone", "Line In",
                                                                      "CD", "", "", "", "", "", ""}));
  // No mixer: the record mixer entry and nine fillers.
  EXPECT_EQ(ChannelListEntries(devices_, 1), (std::vector<std::string>{"Default input", "", "", "", "", "", "", "", "", ""}));

  MemoryMixer twelve;
  for (int i = 0; i < 12; ++i) twelve.AddSource("S" + std::to_string(i), static_cast<std::uint32_t>(i));
  devices_.AttachMixer(0, twelve);
  const auto entries = ChannelListEntries(devices_, 0);  // the default device's preferred device is 0
  // Twelve sources plus the default entry give 13 entries, because padding only fills the list up
  // to ten and never cuts it.
  ASSERT_EQ(entries.size(), 13u);
  EXPECT_EQ(entries[12], "S11");
}

// Two microphones of one model, as ALSA lists them: stored by PCM name, shown whole.
class TwinMicrophones : public WaveInDevices {
 public:
  int Count() override { return 2; }
  // Both descriptions share their first 31 characters, so the cut names are equal and only caps.id
  // tells the two devices apart.
  bool Caps(int id, WaveInCaps& caps) override {
    if (id < 0 || id > 1) return false;
    caps.description = std::string("USB Conference Microphone Model 7, USB Audio #") + (id == 0 ? "1" : "2");
    caps.name = caps.description.substr(0, 31);
    caps.id = id == 0 ? "hw:CARD=Mic,DEV=0" : "hw:CARD=Mic_1,DEV=0";
    return true;
  }
  int PreferredDevice() override { return -1; }
  WaveInError Open(int, const PcmFormat&, bool, Event&, std::unique_ptr<WaveInStream>&) override { return WaveInError::kFailed; }
  std::unique_ptr<Mixer> OpenMixer(int) override { return nullptr; }
};

TEST_F(DeviceSelectionTest, DevicesOfOneModelStayApart) {
  TwinMicrophones twins;
  EXPECT_EQ(DeviceListEntries(twins), (std::vector<std::string>{"[Default Sound In]", "USB Conference Microphone Model 7, USB Audio #1",
                                                                "USB Conference Microphone Model 7, USB Audio #2"}));
  StoreSelection(twins, {2, 1});
  // The stored value is the second device's PCM id, not its shared name, and reading it back finds
  // selection 2.
  EXPECT_EQ(GetSetting("Settings", "SoundInDeviceDevice"), "hw:CARD=Mic_1,DEV=0");
  EXPECT_EQ(ReadStoredSelection(twins), (DeviceSelection{2, 1}));
  // A store from before identifiers holds the cut name: it still finds a device (the first of that name).
  EXPECT_EQ(DeviceNameToIndex(twins, "USB Conference Microphone Model", 0).device, 1);
}

TEST_F(DeviceSelectionTest, DefaultWithoutPreferredDeviceResolvesToDeviceZero) {
  VirtualWaveInDevices none{{}};
  EXPECT_EQ(none.PreferredDevice(), -1);
  // The default selection asks for the preferred device, and -1 makes it resolve to wave-in device
  // 0.
  EXPECT_EQ(ResolveMixerDevice(none, 0), 0);
  // Any other selection maps one below itself, so 3 gives wave-in device 2.
  EXPECT_EQ(ResolveMixerDevice(devices_, 3), 2);
}

}  // namespace
}  // namespace quillo
