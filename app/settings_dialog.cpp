/*
 * Builds and runs the Options dialog. A portrait and a landscape template describe the same
 * controls. OnInit loads the stored button assignment, autosend switch and delay, device, channel
 * and record volume into them. OnCommand refills the channel list when the device changes and
 * opens the email settings from the menu bar, and OnOK writes everything back. RunSettingsDialog
 * registers the templates, menu and slider class, runs the dialog modally, and frees its message
 * handlers after it closes.
 */
#include "app/settings_dialog.h"

#include <algorithm>

#include "app/email_settings_dialog.h"
#include "app/help.h"
#include "app/record_button.h"
#include "capture/capture_devices.h"
#include "capture/device_selection.h"
#include "platform/setting_names.h"
#include "platform/settings.h"
#include "platform/win/win.h"
#include "ui/control_behaviours.h"
#include "ui/volume_slider.h"

namespace quillo {

using namespace win;
using namespace settings_dialog;

namespace {

// The portrait layout is registered under this name and the landscape one under the same name with
// "00" appended.
constexpr const char* kTemplate = "LSettingsDialog";
constexpr int kAutosendSecsMax = 3600;
constexpr const char* kKeyBindingHint =
    "Quillo now owns the record button. To record with a key, bind the command\n\n"
    "    quillo --record\n\n"
    "to a key in your desktop's keyboard settings: the first press starts a recording, the next one stops it.";

// One control's position and size, in template units.
struct Place {
  short x, y, cx, cy;
};

// Tab order follows the list; each WS_GROUP starts a group of the arrow keys.
DialogTemplate Template(bool landscape) {
  DialogTemplate t;
  t.style = WS_POPUP | WS_VISIBLE;
  t.title = "Options";
  t.cx = landscape ? 213 : 160;
  t.cy = landscape ? 131 : 180;
  auto at = [landscape](Place portrait, Place wide) { return landscape ? wide : portrait; };
  const Place assign = at({4, 4, 152, 12}, {4, 4, 142, 12});
  // For combo boxes cy is the height of the opened list, not of the closed box, hence 90 and 110.
  const Place button = at({14, 17, 30, 110}, {148, 3, 30, 110});
  const Place autosend = at({4, 31, 152, 20}, {4, 20, 205, 12});
  const Place after = at({14, 55, 24, 10}, {14, 36, 24, 10});
  const Place seconds = at({40, 53, 30, 12}, {40, 34, 30, 12});
  const Place spinner = at({70, 53, 8, 12}, {70, 34, 8, 12});
  const Place secondsLabel = at({82, 55, 40, 10}, {82, 36, 40, 10});
  const Place deviceLabel = at({4, 70, 152, 10}, {4, 52, 100, 10});
  const Place device = at({4, 80, 152, 90}, {4, 62, 100, 90});
  const Place channelLabel = at({4, 97, 152, 10}, {108, 52, 101, 10});
  const Place channel = at({4, 107, 152, 90}, {108, 62, 101, 90});
  const Place volumeLabel = at({4, 124, 80, 10}, {4, 82, 66, 10});
  const Place volume = at({4, 134, 152, 12}, {72, 80, 137, 12});
  const Place ok = at({74, 162, 40, 14}, {127, 112, 40, 14});
  const Place cancel = at({116, 162, 40, 14}, {169, 112, 40, 14});
  auto item = [](TemplateText text, int id, TemplateClass windowClass, DWORD style, Place p) {
    return Control(std::move(text), id, std::move(windowClass), style, p.x, p.y, p.cx, p.cy);
  };
  const TemplateClass button_ = TemplateClass::Predefined(kButtonAtom);
  const TemplateClass static_ = TemplateClass::Predefined(kStaticAtom);
  const TemplateClass combo = TemplateClass::Predefined(kComboBoxAtom);
  // There is no CBS_SORT, so entries stay in the order added, which the stored device and channel
  // indices rely on.
  const DWORD list = CBS_DROPDOWNLIST | WS_TABSTOP | WS_VSCROLL | WS_GROUP;
  // Order matters beyond tab order: the spinner comes right after the seconds edit because
  // UDS_AUTOBUDDY takes the preceding control as its buddy.
  t.items = {
      item("&Assign Quillo to Record Button:", kAssignButton, button_, BS_AUTOCHECKBOX | WS_TABSTOP | WS_GROUP, assign),
      item("", kButtonList, combo, list, button),
      item(landscape ? "When Recording Complete, Automatically &Send" : "When Recording Complete, Auto&Send", kAutosend, button_,
           BS_AUTOCHECKBOX | WS_TABSTOP | WS_GROUP, autosend),
      item("a&fter:", kAfterLabel, static_, SS_LEFT, after),
      item("", kSecondsEdit, TemplateClass::Predefined(kEditAtom), ES_NUMBER | WS_TABSTOP | WS_BORDER | WS_GROUP, seconds),
      item("", kSpinner, UPDOWN_CLASS, UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_AUTOBUDDY | UDS_ARROWKEYS | UDS_NOTHOUSANDS, spinner),
      item("seconds", kSecondsLabel, static_, SS_LEFT, secondsLabel),
      item("&Device Name", kDeviceLabel, static_, SS_LEFT, deviceLabel),
      item("", kDeviceList, combo, list, device),
      item("Device &Channel", kChannelLabel, static_, SS_LEFT, channelLabel),
      item("", kChannelList, combo, list, channel),
      item("Record &Volume:", kRecordVolumeLabel, static_, SS_LEFT, volumeLabel),
      item("", kVolumeSlider, kVolumeSliderClass, WS_TABSTOP | WS_GROUP, volume),
      item("OK", IDOK, button_, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, ok),
      item("Cancel", IDCANCEL, button_, BS_PUSHBUTTON | WS_TABSTOP, cancel),
  };
  return t;
}

void FillCombo(HWND combo, const std::vector<std::string>& entries) {
  SendMessage(combo, CB_RESETCONTENT, 0, 0);
  for (const std::string& entry : entries) SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.c_str()));
}

// CB_GETCURSEL answers CB_ERR (-1) when nothing is selected, and that is read as the first entry.
int Selection(HWND combo) {
  const auto selected = static_cast<int>(SendMessage(combo, CB_GETCURSEL, 0, 0));
  return selected < 0 ? 0 : selected;
}

}  // namespace

// Registers both layouts and the menu bar that holds the email-settings command.
void RegisterSettingsDialogResources() {
  RegisterDialogTemplate(kTemplate, Template(false));
  RegisterDialogTemplate(std::string(kTemplate) + "00", Template(true));
  MenuTemplate menu;
  menu.items = {MenuItemTemplate{"&Email Settings...", kEmailSettingsCommand, 0, {}}};
  RegisterMenuTemplate(kMenuResource, std::move(menu));
}

void SettingsDialog::OnInit(UINT, WPARAM) {
  ShowWindow(hwnd_, SW_SHOW);
  HWND buttons = GetDlgItem(hwnd_, kButtonList);
  // Entry index and button number are paired as number - 1 here and index + 1 in OnOK.
  for (int n = kFirstButton; n <= kLastButton; ++n) {
    const std::string text = std::to_string(n);
    SendMessage(buttons, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
  }
  const int button = StoredButtonNumber();
  SendMessage(buttons, CB_SETCURSEL, static_cast<WPARAM>(button - 1), 0);
  // Remembered so that OnOK shows the key-binding hint only when the assignment is new.
  assignedAtStart_ = IsButtonAssigned(button);
  CheckDlgButton(hwnd_, kAssignButton, assignedAtStart_ ? BST_CHECKED : BST_UNCHECKED);

  CheckDlgButton(hwnd_, kAutosend, SwitchDefaultOn(GetSetting(settings::kSettings, settings::kAutosend)) ? BST_CHECKED : BST_UNCHECKED);
  SetUpSecondsSpinner(*this);
  // With ES_NUMBER and four digits the edit takes 0 to 9999; the stored value is clamped to
  // 0..3600 before display and again when saved.
  SendDlgItemMessage(hwnd_, kSecondsEdit, EM_LIMITTEXT, kSecondsDigits, 0);
  const int seconds = NumberOr(GetSetting(settings::kSettings, settings::kAutosendSecs), settings::kAutosendSecsDefault);
  SetDlgItemInt(hwnd_, kSecondsEdit, std::clamp(seconds, 0, kAutosendSecsMax), true);
  FillLists();
  RegisterVolumeSliderClass();
  // Both this load and OnOK's save pass the value through signed char, so a saved value
  // round-trips unchanged.
  SetSliderValue(GetDlgItem(hwnd_, kVolumeSlider),
                 static_cast<signed char>(ParseNumber(GetSetting(settings::kSettings, settings::kRecordVolume))));

  SHMENUBARINFO bar;
  bar.hwndParent = hwnd_;
  bar.dwFlags = SHCMBF_HMENU;
  bar.nToolBarId = kMenuResource;
  // The menu bar comes from kMenuResource, whose single item opens the email settings.
  SHCreateMenuBar(&bar);
}

void SettingsDialog::FillLists() {
  const DeviceSelection stored = ReadStoredSelection(devices_);
  FillCombo(GetDlgItem(hwnd_, kDeviceList), DeviceListEntries(devices_));
  // The channel list is refilled for the stored device before its stored channel is selected.
  SendDlgItemMessage(hwnd_, kDeviceList, CB_SETCURSEL, static_cast<WPARAM>(stored.device), 0);
  FillChannels(stored.device, stored.channel);
}

void SettingsDialog::FillChannels(int device, int channel) {
  HWND list = GetDlgItem(hwnd_, kChannelList);
  FillCombo(list, ChannelListEntries(devices_, device));
  SendMessage(list, CB_SETCURSEL, static_cast<WPARAM>(channel), 0);
}

void SettingsDialog::UpdateControls() {
  const bool autosend = IsDlgButtonChecked(hwnd_, kAutosend) == BST_CHECKED;
  // The seconds edit's id lies outside the kAfterLabel..kSpinner run (102..104), so it gets its
  // own call.
  EnableItems(kAfterLabel, kSpinner, autosend);
  EnableItem(kSecondsEdit, autosend);
  EnableItem(kButtonList, IsDlgButtonChecked(hwnd_, kAssignButton) == BST_CHECKED);
}

void SettingsDialog::OnCommand(int id, int code) {
  if (id == kEmailSettingsCommand) {
    RunEmailSettingsDialog(hwnd_);
  } else if (id == kDeviceList && code == CBN_SELCHANGE) {
    // Another device has other sources: keep the chosen source when the new
    // device has one of that name, else take the record mixer.
    HWND channels = GetDlgItem(hwnd_, kChannelList);
    // The old channel's text is read before FillChannels replaces the list. For example, "Line In"
    // found at index 2 in the new device's list gives channel 2, while a name the new device lacks
    // gives 0.
    const std::string source = GetComboItemText(channels, Selection(channels));
    const int device = Selection(GetDlgItem(hwnd_, kDeviceList));
    const std::vector<std::string> entries = ChannelListEntries(devices_, device);
    int channel = 0;
    if (!source.empty()) {
      const auto found = std::find(entries.begin(), entries.end(), source);
      if (found != entries.end()) channel = static_cast<int>(found - entries.begin());
    }
    FillChannels(device, channel);
  }
}

bool SettingsDialog::OnOK() {
  // Device and channel are saved as list indices, matching how FillLists selects them.
  StoreSelection(devices_, DeviceSelection{Selection(GetDlgItem(hwnd_, kDeviceList)), Selection(GetDlgItem(hwnd_, kChannelList))});

  if (IsDlgButtonChecked(hwnd_, kAssignButton) == BST_CHECKED) {
    const int button = Selection(GetDlgItem(hwnd_, kButtonList)) + 1;
    // The button counts as already ours when the box was checked at open and the same button is
    // chosen again, so the hint does not repeat.
    const bool wasOurs = assignedAtStart_ && button == StoredButtonNumber();
    if (AssignButton(button) && !wasOurs) MessageBox(hwnd_, kKeyBindingHint, "Record Button", MB_OK | MB_ICONINFORMATION);
  } else {
    // Unchecking restores the stored button, not the one shown in the list.
    RestoreButton(StoredButtonNumber());
  }

  SetSetting(settings::kSettings, settings::kAutosend, IsDlgButtonChecked(hwnd_, kAutosend) == BST_CHECKED ? "1" : "0");
  bool translated = false;
  // The translated flag is not checked: an empty or unreadable field gives 0 from GetDlgItemInt
  // and is saved as 0.
  const int seconds = GetDlgItemInt(hwnd_, kSecondsEdit, &translated, true);
  SetSetting(settings::kSettings, settings::kAutosendSecs, NumberText(std::clamp(seconds, 0, kAutosendSecsMax)));
  // The slider value is narrowed to signed char (-128..127), and the main window further clamps it
  // to -127..127.
  SetSetting(settings::kSettings, settings::kRecordVolume, NumberText(static_cast<signed char>(GetSliderValue(GetDlgItem(hwnd_, kVolumeSlider)))));
  return true;
}

void SettingsDialog::OnHelp() { OpenHelp("Options"); }

LRESULT SettingsDialog::DialogProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // On WM_SIZE the controls are laid out again before the base dialog handles the message.
  if (message == WM_SIZE) Relayout(message, wParam);
  return Dialog::DialogProc(message, wParam, lParam);
}

bool RunSettingsDialog(HWND parent, WaveInDevices& devices) {
  RegisterSettingsDialogResources();
  RegisterVolumeSliderClass();
  SettingsDialog dialog(devices);
  const bool ok = RunModal(dialog, parent, kTemplate);
  // The handlers are freed once the modal loop has returned and before the dialog object goes out
  // of scope.
  dialog.FreeMessageHandlers();
  return ok;
}

bool RunSettingsDialog(HWND parent) { return RunSettingsDialog(parent, CaptureDevices()); }

}  // namespace quillo
