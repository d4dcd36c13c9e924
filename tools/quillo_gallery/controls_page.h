// The gallery's custom-controls page: a level meter fed with a moving
// level, the volume slider, an edit box with a prompt, the status list fed
// by a timer and by a worker thread through an activity log, the
// favourites list with its column and icons, the seconds spinner and a
// stretched bitmap on a control that repaints when it moves.
#pragma once

#include <memory>

#include "platform/activity_log.h"
#include "platform/win/types.h"
#include "ui/dialog.h"
#include "ui/status_list.h"

namespace quillo::gallery {

class LogFeeder;

class ControlsPage final : public Dialog {
 public:
  ControlsPage();
  ~ControlsPage() override;

  // A modeless page owned by `owner`. Without live feeds the page keeps
  // its first picture (for snapshots): no timers, no worker thread.
  bool Create(win::HWND owner, bool liveFeeds);

  void OnInit(win::UINT message, win::WPARAM wParam) override;
  void OnDestroy() override;
  void OnCommand(int id, int code) override;
  win::LRESULT DialogProc(win::UINT message, win::WPARAM wParam, win::LPARAM lParam) override;

 private:
  void MoveMeter();
  void AddTimerEntry();
  void ShowVolume();
  void ShowFeedCounts();
  void DrawStretched(const void* drawItem);
  void OnFavoriteChosen(const void* header);

  StatusList status_;
  ActivityLog log_;
  std::unique_ptr<LogFeeder> feeder_;
  win::HBITMAP tiles_[2] = {nullptr, nullptr};
  int shownTile_ = 1;
  bool liveFeeds_ = true;
  int meterPhase_ = 0;
  int timerEntries_ = 0;
};

}  // namespace quillo::gallery
