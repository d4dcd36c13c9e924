// LMainWindow: the address entry with the recent addresses, the record
// button, Send, Pause and Delete, the countdown line, the level meter and
// volume slider, and one lower pane showing the favourites or the status
// list. It owns the recorder and the pending recording.
//
// A recording is pending while its path is set and it is not recording;
// its recipients are fixed when it starts. A new recording first ends the
// running one and queues a pending one for its own recipients, so that no
// spoken message is ever dropped.
#pragma once

#include <cstdint>
#include <string>

#include "app/handheld_window.h"
#include "audio/stream.h"
#include "capture/recorder.h"
#include "mail/send_spool.h"
#include "platform/wave_in.h"
#include "platform/win/controls.h"
#include "platform/win/types.h"
#include "ui/status_list.h"

namespace quillo::app {

inline constexpr const char* kReadyMessage = "Quillo ready.";
inline constexpr const char* kEmptyEntryMessage =
    "Please enter a valid email address or select a group from Favorites, before attempting to record!";
inline constexpr const char* kInvalidEntryMessage = "Please enter a valid email address before attempting to record!";
inline constexpr const char* kCountdownFormat = "Sending in... %ds";
inline constexpr const char* kCountdownPaused = "Sending countdown paused!";
// The longest entry the combo box takes: a longer address is refused, never cut into another.
inline constexpr int kEntryLimit = 119;
// Stored "Autosendsecs" outside this range are clamped.
inline constexpr int kMaxAutosendSecs = 3600;
// Silence never pauses a message: the recorder's silence time is this long.
inline constexpr std::int32_t kNoSilencePauseMs = 216000000;
// A recording whose device has sent nothing for this long has lost its device.
inline constexpr int kDeviceSilentMs = 5000;

class MainWindow final : public HandheldWindow, public RecorderListener {
 public:
  MainWindow(WaveInDevices& devices, SendSpool& spool);
  ~MainWindow() override;

  // Creates the window from the template of the screen's orientation; false when it cannot.
  bool Create();

  // Dialog slots.
  void OnInit(win::UINT message, win::WPARAM wParam) override;
  void OnDestroy() override;
  bool OnCancel() override;  // the exit handler
  void OnHelp() override;
  void UpdateControls() override;
  void OnCommand(int id, int code) override;
  bool OnKeyDown(int code) override;
  bool OnKeyRepeat(int code) override;
  win::LRESULT DialogProc(win::UINT message, win::WPARAM wParam, win::LPARAM lParam) override;
  void Layout(int clientWidth, int clientHeight) override;

  // Recorder listener.
  void OnRecordingStopped(std::uint32_t cookie) override;
  void OnLevels(std::uint32_t cookie, const LevelRecord* levels) override;

  // The record-and-send flow.
  void BeginRecording();
  // `quiet`: an unusable entry shows no message box (a start from the command line).
  bool RecordTo(const std::string& address, bool quiet = false);
  void EndRecording();
  // Queues the pending recording; false when nothing was queued.
  bool SendRecording(bool atExit = false);
  void TogglePause();
  void DeleteRecording();
  void RefreshCountdown();
  void SetSendButtons(bool enable);
  // WM_HOTKEY and F10: records while the key is held.
  void OnHoldKey();
  // "quillo --record": starts when idle, stops when recording.
  void ToggleRecording(bool quiet);

  // What the window holds (for tests and the program's shutdown).
  bool IsRecording() const { return recording_; }
  bool HasPending() const { return !pendingPath_.empty() && !recording_; }
  const std::string& pendingPath() const { return pendingPath_; }
  const std::string& recipients() const { return recipients_; }
  int countdown() const { return countdown_; }
  bool paused() const { return paused_; }
  Recorder& recorder() { return recorder_; }
  StatusList& statusList() { return status_; }

 private:
  void OnTimer(win::UINT_PTR id);
  void CountdownStep();
  void DrawItem(const win::DRAWITEMSTRUCT& item);
  void DrawRecordButton(const win::DRAWITEMSTRUCT& item, bool pressed);
  void OnFavoritesNotify(const win::NMHDR& header);
  void RecordToFavourite();
  void SetView(bool status);
  void ApplyDeviceAndVolume();
  void QueuePendingBeforeNewRecording();
  void AddSentToRecent(const std::string& address);
  win::HWND Item(int id) const;
  // Routed to the dialogs of their own files when those are merged in.
  void RunRecordingSettings();
  void ShowHelp();
  void OpenHomePage();
  void ShowAbout();

  WaveInDevices& devices_;
  SendSpool& spool_;
  Recorder recorder_;
  StatusList status_;
  SinkRef sink_;            // the running recording's sink; a placeholder otherwise
  bool recording_ = false;  // sink_ is a recording's
  std::string pendingPath_;
  std::string recipients_;
  int countdown_ = 0;
  bool paused_ = false;
  bool holding_ = false;  // timer 2 runs
  std::int64_t startTime_ = 0;
  win::DWORD lastNoticeMs_ = 0;  // the capture thread's last level report
  win::HWND meter_ = nullptr;
  win::HBRUSH background_ = nullptr;
  win::HBRUSH paneBrush_ = nullptr;
  win::HIMAGELIST buttonIcons_ = nullptr;
  win::HBITMAP faceUp_ = nullptr;
  win::HBITMAP facePressed_ = nullptr;
  win::HBITMAP indicatorOn_ = nullptr;
  win::HBITMAP indicatorOff_ = nullptr;
  win::HFONT recordFont_ = nullptr;
};

}  // namespace quillo::app
