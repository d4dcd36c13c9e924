/*
 * Checks how a record volume in decibels is split between a hardware mixer level and a digital
 * gain, and how a chosen source is switched on in a mixer. Volumes above 12 dB keep the mixer at
 * 12 and turn the rest into a gain where 512 is unity. The fixture's in-memory mixer keeps each
 * control's value and write count, so tests see both what was set and what was left untouched.
 * Device 0 is the default device, which resolves to wave-in device 0 like selection 1 does.
 */
#include "capture/record_volume.h"

#include <gtest/gtest.h>

#include "capture/device_selection.h"
#include "capture/virtual_wave_in.h"

namespace quillo {
namespace {

TEST(RecordVolumeTest, MixerLevelOfAVolume) {
  struct Case {
    int volume;
    std::uint16_t level;
  };
  // The level is (volume + 36) × 1424, clamped to 0..65535. For example, -35 gives 1424, 0 gives
  // 51264 and 10 gives 65504, while 11 would give 66928 and so clamps to 65535.
  const Case cases[] = {{-127, 0}, {-37, 0}, {-36, 0}, {-35, 1424}, {0, 51264}, {10, 65504}, {11, 65535}, {12, 65535}};
  for (const Case& c : cases) EXPECT_EQ(MixerLevel(c.volume), c.level) << c.volume;
}

TEST(RecordVolumeTest, PositiveVolumeKeepsTheMixerAtTwelveAndBoostsDigitally) {
  struct Case {
    int volume;
    int mixerDb;
    std::int32_t gain;
  };
  // The mixer dB is clamped to -127..12. Up to 12 dB the gain stays at unity 512, and beyond that
  // the excess becomes gain: 32 is 20 dB over, so 512 × 10 = 5120.
  const Case cases[] = {
      {-200, -127, 512}, {-36, -36, 512}, {0, 0, 512}, {5, 5, 512}, {12, 12, 512},
      {18, 12, 1021},     // 6 dB more: 512 x 1.995, rounded down by the shift
      {32, 12, 5120},     // 20 dB more: ten-fold
      {127, 12, 65535},   // the table saturates; the recorder multiplies in 64 bits
  };
  for (const Case& c : cases) {
    const VolumeSplit split = SplitRecordVolume(c.volume);
    EXPECT_EQ(split.mixerDb, c.mixerDb) << c.volume;
    EXPECT_EQ(split.digitalGain, c.gain) << c.volume;
  }
}

// A device with sources X, Y, Z, each with a volume and a mute control, and a
// destination with a volume, an on/off switch and a multiplexer.
class MixerFixture : public ::testing::Test {
 protected:
  // Source line ids 11 to 13 differ from positions, and the mux lists them as Z, X, Y, so that an
  // item's position and its id disagree.
  MixerFixture() {
    x_ = mixer_.AddSource("X", 11);
    y_ = mixer_.AddSource("Y", 12);
    z_ = mixer_.AddSource("Z", 13);
    for (std::uint32_t line : {x_, y_, z_}) {
      mixer_.AddControl(line, MixerControlType::kVolume);
      mixer_.AddControl(line, MixerControlType::kMute);
    }
    const std::uint32_t dest = mixer_.destinationLineId();
    destVolume_ = mixer_.AddControl(dest, MixerControlType::kFader);
    destSwitch_ = mixer_.AddControl(dest, MixerControlType::kOnOff);
    mux_ = mixer_.AddControl(dest, MixerControlType::kMux, {{13, "Z"}, {11, "X"}, {12, "Y"}});
    // The mixer is attached at wave-in device 0, which both the default selection and selection 1
    // resolve to.
    devices_.AttachMixer(0, mixer_);
  }

  // Looks a control up by its line and type, so tests need not keep every control id.
  const MemoryMixer::ControlState& Control(std::uint32_t line, MixerControlType type) {
    return mixer_.control(mixer_.FindControl(line, type));
  }

  VirtualWaveInDevices devices_{{{"Mic", "silence", {}, 0, 0}}};
  MemoryMixer mixer_;
  std::uint32_t x_ = 0, y_ = 0, z_ = 0, destVolume_ = 0, destSwitch_ = 0, mux_ = 0;
};

TEST_F(MixerFixture, SelectingTheSecondSourceLeavesOnlyItAudible) {
  // The arguments are device, source position and dB. Source 1 is Y, which gets MixerLevel(0) =
  // 51264 and is unmuted, while X and Z are zeroed and muted. The destination fader gets the same
  // level and its switch is turned on.
  SelectRecordSource(devices_, 0, 1, 0);
  EXPECT_EQ(Control(y_, MixerControlType::kVolume).value, 51264u);
  EXPECT_EQ(Control(x_, MixerControlType::kVolume).value, 0u);
  EXPECT_EQ(Control(z_, MixerControlType::kVolume).value, 0u);
  EXPECT_EQ(Control(y_, MixerControlType::kMute).value, 0u);
  EXPECT_EQ(Control(x_, MixerControlType::kMute).value, 1u);
  EXPECT_EQ(Control(z_, MixerControlType::kMute).value, 1u);
  EXPECT_EQ(mixer_.control(destVolume_).value, 51264u);
  EXPECT_EQ(mixer_.control(destSwitch_).value, 1u);
  // The multiplexer lists Y third: the item is found by line id, not position.
  EXPECT_EQ(mixer_.control(mux_).items, (std::vector<bool>{false, false, true}));
}

TEST_F(MixerFixture, MultiplexerWithoutMatchingIdsSelectsBySourcePosition) {
  MemoryMixer other;
  other.AddSource("A", 1);
  other.AddSource("B", 2);
  // Item ids 90 and 91 match neither line id 1 nor 2, so the item is picked by the source's
  // position instead.
  const std::uint32_t mux = other.AddControl(other.destinationLineId(), MixerControlType::kMux, {{90, "?"}, {91, "?"}});
  devices_.AttachMixer(0, other);
  SelectRecordSource(devices_, 0, 1, 0);
  EXPECT_EQ(other.control(mux).items, (std::vector<bool>{false, true}));

  // With list items unreadable, the choice still goes by position, so source 0 sets the first
  // item.
  other.FailListItems(true);
  SelectRecordSource(devices_, 0, 0, 0);
  EXPECT_EQ(other.control(mux).items, (std::vector<bool>{true, false}));
}

TEST_F(MixerFixture, MixerControlGetsEveryItemWhateverTheSource) {
  const std::uint32_t all =
      mixer_.AddControl(mixer_.destinationLineId(), MixerControlType::kMixer, {{1, "a"}, {2, "b"}, {3, "c"}});
  // A mixer-type control has every item set, unlike a mux. Z at -10 dB gets (−10 + 36) × 1424.
  SelectRecordSource(devices_, 0, 2, -10);
  EXPECT_EQ(mixer_.control(all).items, (std::vector<bool>{true, true, true}));
  EXPECT_EQ(Control(z_, MixerControlType::kVolume).value, (static_cast<std::uint32_t>(-10 + 36) * 1424));
}

TEST_F(MixerFixture, ChannelZeroNeverTouchesTheMixer) {
  for (int volume : {-127, 0, 12, 40}) {
    // Channel 0 names no mixer source, so only the digital gain comes back and no control gets a
    // write.
    const std::int32_t gain = ApplyRecordVolume(devices_, 1, 0, volume);
    EXPECT_EQ(gain, SplitRecordVolume(volume).digitalGain);
  }
  for (std::uint32_t id : {destVolume_, destSwitch_, mux_}) EXPECT_EQ(mixer_.control(id).writes, 0);
  EXPECT_EQ(Control(x_, MixerControlType::kVolume).writes, 0);
}

TEST_F(MixerFixture, ApplyRecordVolumeUsesTheChannelAndTheDefaultDevicesMixer) {
  // Device index 0 is the default device, whose preferred device is device 0.
  const std::int32_t gain = ApplyRecordVolume(devices_, 0, 3, 20);
  EXPECT_EQ(gain, DigitalGainFor(8));
  EXPECT_EQ(Control(z_, MixerControlType::kVolume).value, 65535u);
  EXPECT_EQ(Control(z_, MixerControlType::kMute).value, 0u);
}

TEST_F(MixerFixture, SourceWithUnreadableControlsIsSkipped) {
  // X's controls cannot be read, so selection writes nothing to X but still writes the other
  // sources once each.
  mixer_.FailLineControls(x_);
  SelectRecordSource(devices_, 0, 1, 0);
  EXPECT_EQ(Control(x_, MixerControlType::kVolume).writes, 0);
  EXPECT_EQ(Control(z_, MixerControlType::kVolume).writes, 1);
}

TEST_F(MixerFixture, SourceCountAndNames) {
  EXPECT_EQ(GetRecordSourceCount(devices_, 0), 3);
  // Position -1 names the default input, and position 3 is past the three sources, so it gives an
  // empty name.
  EXPECT_EQ(GetRecordSourceName(devices_, 0, -1), "Default input");
  EXPECT_EQ(GetRecordSourceName(devices_, 0, 1), "Y");
  EXPECT_EQ(GetRecordSourceName(devices_, 0, 3), "");
  // Device -1 has no mixer, so its source count is 0.
  EXPECT_EQ(GetRecordSourceCount(devices_, -1), 0);
  EXPECT_EQ(GetRecordSourceCount(devices_, 5), 0);  // no such device, no mixer
}

}  // namespace
}  // namespace quillo
