/*
 * Hands one of the numbered buttons 1 to 9 to the program by rewriting that button's registry
 * entry in the machine hive, and undoes the change. AssignButton first restores another button
 * that still holds the program's command and records the new number under ButtonNumber. It then
 * copies the entry's old fields into the .BAK settings, writes the program's quoted path as both
 * the command and ResetCmd, and broadcasts the change. RestoreButton acts only while ResetCmd is
 * still that path, and writes the backed-up values back. Because there is only one set of backups,
 * the earlier button is restored before a new one is taken.
 */
#include "app/record_button.h"

#include "platform/folders.h"
#include "platform/registry.h"
#include "platform/setting_names.h"
#include "platform/settings.h"
#include "platform/text.h"
#include "platform/win/message_loop.h"
#include "platform/win/messages.h"

namespace quillo {

namespace {

// "%1d" gives one digit, which fits every number ValidButton accepts: button 5 becomes
// "...\Keys\40C5".
constexpr const char* kButtonKeyFormat = "Software\\Microsoft\\Shell\\Keys\\40C%1d";
constexpr const char* kMainWindowClass = "LMainWindow";
// The shell's "hardware keys changed" notice, broadcast after each change.
constexpr win::WPARAM kKeysChanged = 0xE4;
// A stored value longer than this is cut to its first 119 characters when it is read.
constexpr std::size_t kTextLimit = 119;

// The backups in section "Settings".
constexpr const char* kResetCmdBackup = "VoiceButtonResetCmd.BAK";
constexpr const char* kIconBackup = "VoiceButtonIcon.BAK";
constexpr const char* kWndClsBackup = "VoiceButtonWndCls.BAK";
constexpr const char* kDefaultBackup = "VoiceButtonDefault.BAK";
constexpr const char* kBtnWndBackup = "VoiceButtonBtnWnd.BAK";
constexpr const char* kFlagsBackup = "VoiceButtonFlags.BAK";

struct Entry {
  std::string command;  // the key's default value
  std::string resetCmd;
  std::string icon;
  std::string wndCls;
};

// GetString falls back to "", so a missing key or value reads as empty.
std::string Read(const std::string& key, const char* name) {
  std::string text;
  GetString(Hive::LocalMachine, key, name, "", text);
  if (text.size() > kTextLimit) text.resize(kTextLimit);
  return text;
}

Entry ReadEntry(const std::string& key) {
  // The name "" reads the key's default value, which holds the button's command.
  return Entry{Read(key, ""), Read(key, "ResetCmd"), Read(key, "Icon"), Read(key, "WndCls")};
}

// The entry's fields that both assigning and restoring write.
void WriteEntry(const std::string& key, int n, const std::string& command, const std::string& resetCmd, const std::string& wndCls) {
  SetString(Hive::LocalMachine, key, "ResetCmd", resetCmd);
  SetString(Hive::LocalMachine, key, "", command);
  SetString(Hive::LocalMachine, key, "WndCls", wndCls);
  WriteDword(Hive::LocalMachine, key, "BtnWnd", 0);
  WriteDword(Hive::LocalMachine, key, "Flags", 0);
  // For example, n 3 writes "Button 3". BtnWnd and Flags are always reset to 0, whatever they
  // held.
  SetString(Hive::LocalMachine, key, "Name", Format("Button %d", n));
}

// Posted, not sent, so the broadcast does not wait for other windows to handle it.
void AnnounceChange() { win::PostMessage(win::HWND_BROADCAST, win::WM_SETTINGCHANGE, kKeysChanged, 0); }

bool ValidButton(int n) { return n >= kFirstButton && n <= kLastButton; }

}  // namespace

std::string ButtonKey(int n) { return Format(kButtonKeyFormat, n); }

// Wraps the program path in double quotes. This exact text is what IsButtonAssigned and
// RestoreButton compare against.
std::string ProgramCommand() { return Format("\"%s\"", ProgramPath().c_str()); }

std::string GetButtonCommand(int n) {
  if (!ValidButton(n)) return {};
  return Read(ButtonKey(n), "");
}

bool IsButtonAssigned(int n) {
  const std::string command = GetButtonCommand(n);
  // A missing command reads as empty and is never counted as assigned.
  return !command.empty() && command == ProgramCommand();
}

int StoredButtonNumber() {
  // A value that is missing, not a number, or outside 1 to 9 (such as "12") gives the default.
  const int n = NumberOr(GetSetting(settings::kSettings, settings::kButtonNumber), settings::kButtonNumberDefault);
  return ValidButton(n) ? n : settings::kButtonNumberDefault;
}

bool AssignButton(int n) {
  if (!ValidButton(n)) return false;
  Registry* registry = Registry::Default();
  const std::string key = ButtonKey(n);
  if (!registry || registry->CreateKey(Hive::LocalMachine, key) != kRegistryOk) return false;

  const int previous = StoredButtonNumber();
  // This must run before ButtonNumber and the backups are overwritten. For example, if Quillo
  // holds 5 and 3 is assigned, button 5 gets its own backups back first; button 3's old fields are
  // backed up afterwards.
  if (previous != n && IsButtonAssigned(previous)) RestoreButton(previous);

  SetSetting(settings::kSettings, settings::kButtonNumber, NumberText(n));
  const Entry entry = ReadEntry(key);
  const std::string program = ProgramCommand();
  if (entry.command == program) return true;  // the first assignment's backups stay

  // The old fields are saved before WriteEntry replaces them. BtnWnd and Flags are backed up as
  // "0" rather than being read.
  SetSetting(settings::kSettings, kResetCmdBackup, entry.resetCmd);
  SetSetting(settings::kSettings, kIconBackup, entry.icon);
  SetSetting(settings::kSettings, kWndClsBackup, entry.wndCls);
  SetSetting(settings::kSettings, kDefaultBackup, entry.command);
  SetSetting(settings::kSettings, kBtnWndBackup, "0");
  SetSetting(settings::kSettings, kFlagsBackup, "0");
  // The program path goes into ResetCmd as well, which is the mark RestoreButton checks later.
  WriteEntry(key, n, program, program, kMainWindowClass);
  AnnounceChange();
  return true;
}

void RestoreButton(int n) {
  if (!ValidButton(n)) return;
  Registry* registry = Registry::Default();
  const std::string key = ButtonKey(n);
  if (!registry || !registry->KeyExists(Hive::LocalMachine, key)) return;
  const Entry entry = ReadEntry(key);
  // When another program has taken the entry since, its values and the backups are left as they
  // are.
  if (entry.resetCmd != ProgramCommand()) return;  // another program's entry now

  const std::string resetCmd = GetSetting(settings::kSettings, kResetCmdBackup);
  const std::string command = GetSetting(settings::kSettings, kDefaultBackup);
  const std::string wndCls = GetSetting(settings::kSettings, kWndClsBackup);
  // Only the ResetCmd backup is cleared, after its value has been read into the local copy.
  SetSetting(settings::kSettings, kResetCmdBackup, "");
  WriteEntry(key, n, command, resetCmd, wndCls);
  AnnounceChange();
}

}  // namespace quillo
