// The life of one voice message in the main window: start, stop, the
// countdown, send, pause and delete.
#include <algorithm>
#include <cstdio>

#include "app/address_book.h"
#include "app/app_ids.h"
#include "app/entry_check.h"
#include "app/main_window.h"
#include "audio/pcm_wave_sink.h"
#include "capture/device_selection.h"
#include "mail/spool_record.h"
#include "platform/activity_log.h"
#include "platform/clock.h"
#include "platform/recording_path.h"
#include "platform/setting_names.h"
#include "platform/settings.h"
#include "platform/text.h"
#include "platform/win/win.h"
#include "ui/level_meter.h"

namespace quillo::app {

using namespace win;

namespace {

bool AutosendOn() { return SwitchDefaultOn(GetSetting(settings::kSettings, settings::kAutosend)); }

// 0..3600: a stored 65535 would never count down and 65536 would wrap to 0.
int AutosendSeconds() {
  const int stored = NumberOr(GetSetting(settings::kSettings, settings::kAutosendSecs), settings::kAutosendSecsDefault);
  // A negative stored value becomes 0, which makes the first countdown tick after a stop send at
  // once.
  return std::clamp(stored, 0, kMaxAutosendSecs);
}

int StoredRecordVolume() { return std::clamp(NumberOr(GetSetting(settings::kSettings, settings::kRecordVolume), 0), -127, 127); }

// GetAsyncKeyState sets its sign bit while a key is down, so a negative result from either key
// code counts as held.
bool RecordKeyHeld() { return GetAsyncKeyState(0) < 0 || GetAsyncKeyState(kRecordKey) < 0; }

// The path with its extension (the last "." after the last separator) replaced by ".eml".
std::string MessageFilePath(const std::string& path) {
  // For example, "C:\rec\m01.wav" becomes "C:\rec\m01.eml", while "C:\rec.d\m01" has its last dot
  // before the last separator and comes back unchanged.
  const std::size_t dot = path.rfind('.');
  const std::size_t separator = path.find_last_of("/\\");
  if (dot == std::string::npos || (separator != std::string::npos && dot < separator)) return path;
  return path.substr(0, dot) + ".eml";
}

bool DeleteFileAt(const std::string& path) { return std::remove(path.c_str()) == 0; }

// Used only when Enqueue left its own problem text empty; a value outside the four cases reads
// "unknown".
const char* EnqueueProblem(SendSpool::EnqueueResult result) {
  switch (result) {
    case SendSpool::EnqueueResult::kQueued: return "";
    case SendSpool::EnqueueResult::kRefused: return "refused";
    case SendSpool::EnqueueResult::kBusy: return "the send spool stayed busy";
    case SendSpool::EnqueueResult::kFailed: return "the send spool could not be written";
  }
  return "unknown";
}

}  // namespace

void MainWindow::SetSendButtons(bool enable) {
  EnableItem(kSendButton, enable);
  EnableItem(kDeleteButton, enable);
  // Pause is offered only with autosend on, since only then does a countdown run.
  EnableItem(kPauseButton, enable && AutosendOn());
}

// Re-reads the stored device, channel and volume each time. It runs before each start and after
// each stop, so changes saved in between are picked up.
void MainWindow::ApplyDeviceAndVolume() {
  const DeviceSelection selection = ReadStoredSelection(devices_);
  recorder_.set_device(selection.device);
  recorder_.set_channel(selection.channel);
  // The slider's value: "RecordVolume" is what the user set last.
  recorder_.SetRecordVolume(StoredRecordVolume());
}

void MainWindow::BeginRecording() {
  const std::string text = GetItemText(kAddressCombo);
  if (text.empty()) {
    MessageBox(hwnd(), kEmptyEntryMessage, kMainTitle, MB_OK | MB_ICONINFORMATION);
    return;
  }
  RecordTo(text);
}

// This may leave a recording pending when the spool refuses it, and RecordTo checks for that
// afterwards.
void MainWindow::QueuePendingBeforeNewRecording() {
  if (IsRecording()) EndRecording();
  if (HasPending()) SendRecording();
}

bool MainWindow::RecordTo(const std::string& address, bool quiet) {
  if (!IsValidEntry(address)) {
    if (!quiet) MessageBox(hwnd(), kInvalidEntryMessage, kMainTitle, MB_OK | MB_ICONINFORMATION);
    return false;
  }
  // Every recording takes a file of its own; the one before goes to the spool first.
  QueuePendingBeforeNewRecording();
  if (HasPending()) {
    AppLog().Log("The waiting recording could not be queued; send or delete it before recording again.", true);
    return false;
  }
  const std::string path = NextRecordingPath();
  SinkRef sink;
  CreatePcmWaveSink(path, sink);
  startTime_ = Now();
  ApplyDeviceAndVolume();
  // The new file is checked before the recorder is asked to start, and either failure takes the
  // same cleanup.
  if (!sink->usable() || !recorder_.StartRecording(sink, 0, -127, kNoSilencePauseMs)) {
    // The sink is released before the file is removed, so nothing still writes to the file being
    // deleted.
    sink = SinkRef();
    DeleteFileAt(path);
    const std::string why = "The recording could not start: no usable input device.";
    AppLog().Log(why, true);
    SetSendButtons(HasPending());
    RefreshCountdown();
    return false;
  }
  // The recording's state is committed only after capture has started, so a failed start leaves no
  // pending path behind.
  sink_ = std::move(sink);
  recording_ = true;
  pendingPath_ = path;
  recipients_ = address;
  // The property marks the record button as recording; EndRecording and DeleteRecording clear it,
  // and each change repaints the button.
  SetProp(Item(kRecordButton), kStatusProperty, reinterpret_cast<HANDLE>(1));
  InvalidateRect(Item(kRecordButton), nullptr, false);
  // Set to now so that the silence test in OnTimer measures from the start of this recording.
  lastNoticeMs_ = GetTickCount();
  SetTimer(hwnd(), kCaptureWatchTimer, kCaptureWatchPeriodMs);
  countdown_ = 0;
  KillTimer(hwnd(), kCountdownTimer);
  RefreshCountdown();
  AppLog().Log("Start Recorder");
  SetSendButtons(false);
  return true;
}

void MainWindow::EndRecording() {
  // Order: watch timer off, meter to silence, recorder stopped, sink released, then the countdown
  // is armed from the settings.
  if (!IsRecording()) return;
  KillTimer(hwnd(), kCaptureWatchTimer);
  // One channel at kSilenceDb drops the meter so it does not freeze on the last level heard.
  const LevelRecord silence{1, {kSilenceDb, kSilenceDb}};
  SetMeterLevels(meter_, silence.channels, silence.levels);
  // The recorder stops before the sink is dropped, so no frame is written after the file is
  // finished.
  recorder_.StopRecording();
  sink_ = SinkRef();  // the last reference: the WAV file is finished here
  recording_ = false;
  SetProp(Item(kRecordButton), kStatusProperty, nullptr);
  InvalidateRect(Item(kRecordButton), nullptr, false);
  // The countdown is loaded even with autosend off, but only the timer started below makes it run.
  countdown_ = AutosendSeconds();
  paused_ = false;
  if (AutosendOn()) SetTimer(hwnd(), kCountdownTimer, kCountdownPeriodMs);
  RefreshCountdown();
  ApplyDeviceAndVolume();
  SetSendButtons(true);
}

// Push-to-talk: the first press starts a recording or holds one already running, holding_ ignores
// repeats, and the hold timer polls for release.
void MainWindow::OnHoldKey() {
  if (!RecordKeyHeld()) return;
  if (holding_) return;  // the key's own repeat
  if (!IsRecording()) {
    BeginRecording();
    // BeginRecording may have refused (empty or invalid entry, or no device), and then no hold
    // timer starts.
    if (!IsRecording()) return;
  }
  holding_ = true;
  SetTimer(hwnd(), kHoldTimer, kHoldPeriodMs);
}

void MainWindow::ToggleRecording(bool quiet) {
  ShowWindow(hwnd(), SW_SHOW);
  if (IsRecording()) {
    KillTimer(hwnd(), kHoldTimer);
    holding_ = false;
    EndRecording();
    return;
  }
  const std::string text = GetItemText(kAddressCombo);
  if (quiet) {
    if (IsValidEntry(text)) RecordTo(text, true);
    return;
  }
  BeginRecording();
}

void MainWindow::OnTimer(UINT_PTR id) {
  if (id == kCountdownTimer) {
    CountdownStep();
  } else if (id == kCaptureWatchTimer) {
    // Unsigned tick subtraction survives the 32-bit wrap: a last notice at 0xFFFFFF00 and now at
    // 0x100 give 0x200, that is 512 ms.
    const bool silentDevice = GetTickCount() - lastNoticeMs_ > static_cast<DWORD>(kDeviceSilentMs);
    if (IsRecording() && (!recorder_.IsRunning() || silentDevice)) {
      AppLog().Log("The input device stopped; the recording ends here.", true);
      KillTimer(hwnd(), kHoldTimer);
      holding_ = false;
      EndRecording();
      UpdateControls();
    }
  } else if (id == kHoldTimer && !RecordKeyHeld()) {
    KillTimer(hwnd(), kHoldTimer);
    holding_ = false;
    EndRecording();
    UpdateControls();
  }
}

void MainWindow::CountdownStep() {
  // The value shown is the one before the decrement. From 3 the ticks show 3, 2 and 1, then the
  // fourth tick shows 0 and sends.
  const std::string text = Format(kCountdownFormat, countdown_);
  // A paused countdown neither shows nor counts.
  if (paused_) return;
  SetItemText(kCountdownLine, text);
  if (countdown_ == 0) {
    KillTimer(hwnd(), kCountdownTimer);
    SendRecording();  // a recording that cannot be queued waits, its countdown stopped
    SetItemText(kCountdownLine, "");
    RefreshCountdown();
    return;
  }
  --countdown_;
}

void MainWindow::RefreshCountdown() {
  const bool autosending = !IsRecording() && countdown_ != 0 && AutosendOn();
  std::string line;
  if (autosending) line = paused_ ? std::string(kCountdownPaused) : Format(kCountdownFormat, countdown_);
  SetItemText(kCountdownLine, line);
  EnableMenuCommand(kCmdSend, HasPending());
  // The menu's Send and Pause follow the buttons' rule.
  EnableMenuCommand(kCmdPause, HasPending() && AutosendOn());
  for (int id : {kSendButton, kPauseButton, kDeleteButton}) InvalidateRect(Item(id), nullptr, false);
}

bool MainWindow::SendRecording(bool atExit) {
  if (IsRecording()) {
    // Send while recording names the recipients anew; nothing is queued yet.
    const std::string text = GetItemText(kAddressCombo);
    if (IsValidEntry(text)) {
      recipients_ = text;
    } else {
      AppLog().LogPair("Invalid Address : ", text);
    }
    return false;
  }
  if (!HasPending()) return false;
  // The countdown stops before enqueuing, so no later tick tries to send the same recording again.
  KillTimer(hwnd(), kCountdownTimer);
  SetItemText(kCountdownLine, "");
  // A group is queued by its name: the delivery job expands it, so long groups are never cut.
  const SpoolRecord record{pendingPath_, recipients_};
  std::string problem;
  const SendSpool::EnqueueResult result = spool_.Enqueue(record, &problem);
  if (result != SendSpool::EnqueueResult::kQueued) {
    if (problem.empty()) problem = EnqueueProblem(result);
    AppLog().Log(CutToUnits("Not queued, the recording waits: " + problem, kTextLimit), true);
    // With the countdown at 0 and the timer stopped, a refused recording is not retried by itself,
    // and Send stays enabled for the user.
    countdown_ = 0;
    RefreshCountdown();
    SetSendButtons(true);
    return false;
  }
  if (atExit) AppLog().Log("Recording queued at exit");
  const std::string sentTo = recipients_;
  pendingPath_.clear();
  recipients_.clear();
  countdown_ = 0;
  paused_ = false;
  RefreshCountdown();
  AddSentToRecent(sentTo);
  SetSendButtons(false);
  return true;
}

void MainWindow::AddSentToRecent(const std::string& address) {
  if (!AddRecent(address)) return;
  HWND combo = Item(kAddressCombo);
  if (!combo) return;
  const std::string text = GetItemText(kAddressCombo);
  ReloadRecent(combo);
  SetItemText(kAddressCombo, text);  // the entry keeps what the user typed
}

void MainWindow::TogglePause() {
  if (IsRecording() || !HasPending()) return;
  paused_ = !paused_;
  if (!paused_) {
    SetTimer(hwnd(), kCountdownTimer, kCountdownPeriodMs);
    AppLog().Log("Sending resumed.");
  } else {
    KillTimer(hwnd(), kCountdownTimer);
    AppLog().Log("Sending paused.");
  }
  RefreshCountdown();
}

// Discards whatever is in progress: a running capture is stopped and its file removed, and a
// waiting message loses its WAV and any .eml beside it.
void MainWindow::DeleteRecording() {
  KillTimer(hwnd(), kCaptureWatchTimer);
  KillTimer(hwnd(), kHoldTimer);
  holding_ = false;
  recorder_.StopRecording();
  sink_ = SinkRef();
  recording_ = false;
  SetProp(Item(kRecordButton), kStatusProperty, nullptr);
  InvalidateRect(Item(kRecordButton), nullptr, false);
  if (!pendingPath_.empty()) {
    // The .eml may not exist; only the deletion of the recording itself is logged.
    DeleteFileAt(MessageFilePath(pendingPath_));
    AppLog().Log(DeleteFileAt(pendingPath_) ? "Recording Deleted" : "Recording failed to delete!");
  }
  countdown_ = 0;
  paused_ = false;
  pendingPath_.clear();
  recipients_.clear();
  KillTimer(hwnd(), kCountdownTimer);
  SetSendButtons(false);
  RefreshCountdown();
}

}  // namespace quillo::app
