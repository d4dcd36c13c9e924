// "Options...": the recording settings dialog, LSettingsDialog (landscape
// LSettingsDialog00). Record button assignment, autosend and its delay,
// input device and channel, record volume; its menu bar leads to the email
// settings. OK writes everything and assigns or restores the button.
#pragma once

#include "platform/wave_in.h"
#include "platform/win/types.h"
#include "ui/dialog.h"

namespace quillo {

namespace settings_dialog {
inline constexpr int kRecordVolumeLabel = 101;
inline constexpr int kAfterLabel = 102;
inline constexpr int kSecondsLabel = 103;
inline constexpr int kSpinner = 104;
inline constexpr int kVolumeSlider = 105;
inline constexpr int kDeviceList = 106;
inline constexpr int kChannelList = 107;
inline constexpr int kSecondsEdit = 119;
inline constexpr int kAutosend = 120;
inline constexpr int kAssignButton = 121;
inline constexpr int kButtonList = 122;
inline constexpr int kEmailSettingsCommand = 125;
inline constexpr int kDeviceLabel = 201;
inline constexpr int kChannelLabel = 202;
inline constexpr int kMenuResource = 145;
inline constexpr int kSecondsDigits = 4;
}  // namespace settings_dialog

class SettingsDialog : public Dialog {
 public:
  explicit SettingsDialog(WaveInDevices& devices) : devices_(devices) {}

  void OnInit(win::UINT message, win::WPARAM wParam) override;
  bool OnOK() override;
  void OnHelp() override;
  void UpdateControls() override;
  void OnCommand(int id, int code) override;
  win::LRESULT DialogProc(win::UINT message, win::WPARAM wParam, win::LPARAM lParam) override;

 private:
  void FillLists();
  void FillChannels(int device, int channel);

  WaveInDevices& devices_;
  bool assignedAtStart_ = false;
};

// Registers the templates and menu (again: no change).
void RegisterSettingsDialogResources();
// Runs the dialog modally over `parent` with the process's capture devices;
// true when it closed with OK (the caller then re-reads "RecordVolume").
bool RunSettingsDialog(win::HWND parent);
bool RunSettingsDialog(win::HWND parent, WaveInDevices& devices);

}  // namespace quillo
