// The recording settings dialog, opened modally and driven by messages and
// keys; what it shows comes from, and what it writes goes to, the settings store.
#include "app/settings_dialog.h"

#include <gtest/gtest.h>

#include "app/record_button.h"
#include "capture/virtual_wave_in.h"
#include "platform/setting_names.h"
#include "platform/settings.h"
#include "tests/app/dialog_steps.h"
#include "ui/volume_slider.h"

namespace quillo {
namespace {

using namespace win;
using namespace settings_dialog;

// Reads a value from the settings section, so a test can check what the dialog wrote.
std::string Setting(const char* name) { return GetSetting(settings::kSettings, name); }

// Counts every item, the empty padding ones included, so a test can check the full list of ten
// channels.
std::vector<std::string> ComboEntries(HWND combo) {
  std::vector<std::string> entries;
  const auto count = static_cast<int>(SendMessage(combo, CB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) entries.push_back(GetComboItemText(combo, i));
  return entries;
}

// Reads the combo's current selection index.
int ComboSelection(HWND dialog, int id) { return static_cast<int>(SendDlgItemMessage(dialog, id, CB_GETCURSEL, 0, 0)); }

class SettingsDialogTest : public test::AppDialogTest {
 protected:
  // The USB mixer's sources are in a different order from the card's, which lets a test check that
  // the channel chosen by name follows a device change.
  SettingsDialogTest() {
    MemoryMixer usb;
    for (const char* name : {"Microphone", "Line In", "CD"}) usb.AddSource(name, static_cast<std::uint32_t>(name[0]));
    // The mixers are attached under indices 0 and 1; the channel lists seen in the tests show USB
    // Mic using the first and SigmaTel Audio the second.
    devices_.AttachMixer(0, usb);
    MemoryMixer card;
    for (const char* name : {"Line In", "Microphone"}) card.AddSource(name, static_cast<std::uint32_t>(name[0]) + 100);
    devices_.AttachMixer(1, card);
  }

  // Opens the dialog, runs the steps inside it; answers whether it closed with OK.
  bool Run(std::vector<test::DialogStep> steps) {
    test::OnNextModal(std::move(steps));
    return RunSettingsDialog(nullptr, devices_);
  }

  VirtualWaveInDevices devices_{{{"USB Mic", "silence", {}, 0, 0}, {"SigmaTel Audio", "tone:440", {}, 1, 101}}};
};

TEST_F(SettingsDialogTest, OpensWithTheDefaultsOfAnEmptyStore) {
  struct Seen {
    std::string buttonEntry;
    // Each field starts opposite to what the test expects, so a step that never ran fails the
    // checks.
    bool assignTicked = true, buttonListEnabled = true, autosendTicked = false, delayEnabled = false;
    std::string seconds;
    std::vector<std::string> devices, channels;
    int device = -1, channel = -1, volume = 99;
    bool portraitTemplate = false;
  } seen;
  const bool ok = Run({[&](HWND d) {
                         seen.buttonEntry = GetComboItemText(GetDlgItem(d, kButtonList), ComboSelection(d, kButtonList));
                         seen.assignTicked = IsDlgButtonChecked(d, kAssignButton) == BST_CHECKED;
                         seen.buttonListEnabled = IsWindowEnabled(GetDlgItem(d, kButtonList));
                         seen.autosendTicked = IsDlgButtonChecked(d, kAutosend) == BST_CHECKED;
                         seen.delayEnabled = IsWindowEnabled(GetDlgItem(d, kSecondsEdit)) && IsWindowEnabled(GetDlgItem(d, kSpinner));
                         seen.seconds = GetDlgItemText(d, kSecondsEdit);
                         seen.devices = ComboEntries(GetDlgItem(d, kDeviceList));
                         seen.channels = ComboEntries(GetDlgItem(d, kChannelList));
                         seen.device = ComboSelection(d, kDeviceList);
                         seen.channel = ComboSelection(d, kChannelList);
                         seen.volume = GetSliderValue(GetDlgItem(d, kVolumeSlider));
                         // This title is the one that tells the portrait template apart.
                         seen.portraitTemplate = GetWindowText(d) == "Options";
                       },
                       test::Press(IDCANCEL)});
  EXPECT_FALSE(ok);
  // ButtonNumber is absent, so the list shows button 5.
  EXPECT_EQ(seen.buttonEntry, "5") << "ButtonNumber absent: button 5";
  EXPECT_FALSE(seen.assignTicked);
  EXPECT_FALSE(seen.buttonListEnabled);
  EXPECT_TRUE(seen.autosendTicked);
  EXPECT_TRUE(seen.delayEnabled);
  // With nothing stored, the delay box shows 25.
  EXPECT_EQ(seen.seconds, "25");
  EXPECT_EQ(seen.devices, (std::vector<std::string>{"[Default Sound In]", "USB Mic", "SigmaTel Audio"}));
  // The default device records from the first device: its three sources, padded to ten.
  EXPECT_EQ(seen.channels, (std::vector<std::string>{"Default input", "Microphone", "Line In", "CD", "", "", "", "", "", ""}));
  // Index 0 is "[Default Sound In]", so the devices themselves start at index 1.
  EXPECT_EQ(seen.device, 0);
  EXPECT_EQ(seen.channel, 0);
  EXPECT_EQ(seen.volume, 0);
  EXPECT_TRUE(seen.portraitTemplate);
  EXPECT_EQ(Setting(settings::kAutosend), "") << "Cancel writes nothing";
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(SettingsDialogTest, OkWritesWhatWasChosenAndClampsTheSeconds) {
  SetSetting(settings::kSettings, settings::kRecordVolume, "-12");
  bool delayEnabledAfterUntick = true;
  // Index 2 is SigmaTel Audio; pressing Autosend unticks it, and the step after that checks that
  // the delay box is disabled.
  const bool ok = Run({test::Choose(kDeviceList, 2), test::Choose(kChannelList, 2), test::Type(kSecondsEdit, "70000"),
                       test::Press(kAutosend),
                       [&](HWND d) { delayEnabledAfterUntick = IsWindowEnabled(GetDlgItem(d, kSecondsEdit)); },
                       test::Press(IDOK)});
  EXPECT_TRUE(ok);
  EXPECT_FALSE(delayEnabledAfterUntick);
  EXPECT_EQ(Setting("SoundInDeviceDevice"), "SigmaTel Audio");
  EXPECT_EQ(Setting("SoundInDeviceChannel"), "2");
  EXPECT_EQ(Setting(settings::kAutosend), "0");
  // Four digits fit the box: "7000", stored as the countdown's limit.
  EXPECT_EQ(Setting(settings::kAutosendSecs), "3600");
  // OK leaves the stored volume "-12" as it was.
  EXPECT_EQ(Setting(settings::kRecordVolume), "-12");
  EXPECT_TRUE(boxes_.empty()) << "no button was assigned";
}

TEST_F(SettingsDialogTest, TheStoredSelectionIsShownAndTheChannelListFollowsTheDevice) {
  SetSetting(settings::kSettings, "SoundInDeviceDevice", "USB Mic");
  SetSetting(settings::kSettings, "SoundInDeviceChannel", "1");
  SetSetting(settings::kSettings, settings::kAutosendSecs, "70000");
  int device = -1, channel = -1;
  std::string seconds;
  std::vector<std::string> channelsAfter;
  int channelAfter = -1;
  Run({[&](HWND d) {
         device = ComboSelection(d, kDeviceList);
         channel = ComboSelection(d, kChannelList);
         seconds = GetDlgItemText(d, kSecondsEdit);
       },
       test::Choose(kDeviceList, 2),
       [&](HWND d) {
         channelsAfter = ComboEntries(GetDlgItem(d, kChannelList));
         channelAfter = ComboSelection(d, kChannelList);
       },
       test::Press(IDOK)});
  // USB Mic is at index 1, after the default entry.
  EXPECT_EQ(device, 1);
  EXPECT_EQ(channel, 1);
  EXPECT_EQ(seconds, "3600") << "a stored value beyond the limit is shown clamped";
  EXPECT_EQ(channelsAfter, (std::vector<std::string>{"Default input", "Line In", "Microphone", "", "", "", "", "", "", ""}));
  // Microphone is index 1 on the USB list and index 2 on the card's list, so the selection follows
  // the name, not the index.
  EXPECT_EQ(channelAfter, 2) << "the microphone stays chosen on the other card";
  EXPECT_EQ(Setting("SoundInDeviceChannel"), "2");
  EXPECT_EQ(Setting(settings::kAutosendSecs), "3600");
}

TEST_F(SettingsDialogTest, TickingTheButtonAssignsItAndExplainsTheDesktopShortcutOnce) {
  SetSetting(settings::kSettings, settings::kButtonNumber, "3");
  // Index 6 in the button list holds "7", as the reopened dialog shows, so the stored number moves
  // from 3 to 7.
  ASSERT_TRUE(Run({test::Press(kAssignButton), test::Choose(kButtonList, 6), test::Press(IDOK)}));
  EXPECT_TRUE(IsButtonAssigned(7));
  EXPECT_EQ(Setting(settings::kButtonNumber), "7");
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_NE(boxes_[0].text.find("quillo --record"), std::string::npos) << boxes_[0].text;

  // Open again: ticked, button 7 shown; OK without changes says nothing more.
  bool ticked = false;
  std::string entry;
  ASSERT_TRUE(Run({[&](HWND d) {
                     ticked = IsDlgButtonChecked(d, kAssignButton) == BST_CHECKED;
                     entry = GetComboItemText(GetDlgItem(d, kButtonList), ComboSelection(d, kButtonList));
                   },
                   test::Press(IDOK)}));
  EXPECT_TRUE(ticked);
  EXPECT_EQ(entry, "7");
  // Still one box: the explanation is not shown again when nothing changed.
  EXPECT_EQ(boxes_.size(), 1u);

  // Untick: the stored button (7) is given back.
  ASSERT_TRUE(Run({test::Press(kAssignButton), test::Press(IDOK)}));
  EXPECT_FALSE(IsButtonAssigned(7));
  EXPECT_EQ(GetButtonCommand(7), "");
}

TEST_F(SettingsDialogTest, TheLandscapeTemplateHasTheSameControlsAndItsOwnText) {
  // Landscape orientation makes the dialog open from the other template.
  SetScreenOrientation(true);
  std::string autosendText;
  bool allThere = true;
  Run({[&](HWND d) {
         autosendText = GetDlgItemText(d, kAutosend);
         // Every control ID used by the portrait dialog must also be in this template.
         for (int id : {kRecordVolumeLabel, kAfterLabel, kSecondsLabel, kSpinner, kVolumeSlider, kDeviceList, kChannelList, kSecondsEdit,
                        kAutosend, kAssignButton, kButtonList, kDeviceLabel, kChannelLabel, IDOK, IDCANCEL}) {
           allThere = allThere && GetDlgItem(d, id) != nullptr;
         }
       },
       test::Press(IDCANCEL)});
  EXPECT_EQ(autosendText, "When Recording Complete, Automatically &Send");
  EXPECT_TRUE(allThere);
}

}  // namespace
}  // namespace quillo
