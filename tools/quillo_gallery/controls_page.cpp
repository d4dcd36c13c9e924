/*
 * Shows the custom controls live in one modeless page: a level meter, a volume slider, plain and
 * prompt edits, a status list, a favourites list view, a seconds spinner and a stretched
 * owner-drawn bitmap. OnInit seeds them all and attaches the status list to an ActivityLog. With
 * live feeds, two timers drive the meter and timer entries, and a LogFeeder thread writes into the
 * same log, from which its lines reach the list. The worker is stopped before the timers are
 * killed in OnDestroy, and again, if still present, before the tiles are freed in the destructor.
 */
#include "tools/quillo_gallery/controls_page.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>

#include "platform/clock.h"
#include "platform/folders.h"
#include "platform/path.h"
#include "platform/text.h"
#include "platform/win/win.h"
#include "platform/worker_thread.h"
#include "tools/quillo_gallery/gallery_ids.h"
#include "ui/control_behaviours.h"
#include "ui/favorites_list.h"
#include "ui/level_meter.h"
#include "ui/prompt_edit.h"
#include "ui/volume_slider.h"

namespace quillo::gallery {

using namespace win;

namespace {

constexpr int kMeterPeriodMs = 80;
constexpr int kStatusPeriodMs = 1000;
constexpr int kWorkerPeriodMs = 700;

// Gives a zero-padded HH:MM:SS local time, used as each status entry's time column.
std::string ClockText() {
  const CalendarTime now = LocalCalendar(Now());
  return Format("%.2d:%.2d:%.2d", now.hour, now.minute, now.second);
}

}  // namespace

// Logs a line every 700 ms from its own thread; every fourth is highlighted.
class LogFeeder final : public WorkerThread {
 public:
  explicit LogFeeder(ActivityLog& log) : log_(log) {}
  ~LogFeeder() override { Stop(-1); }
  int count() const { return count_.load(); }

 protected:
  void Run() override {
    while (!stop_event().Wait(kWorkerPeriodMs)) {
      const int n = ++count_;
      log_.Log(Format("Worker thread: message %d", n), n % 4 == 0);
    }
  }

 private:
  ActivityLog& log_;
  // Atomic because the worker increments it while the UI thread reads it in ShowFeedCounts.
  std::atomic<int> count_{0};
};

// The log writes into "Gallery Logs" under the temp folder. Both control classes are registered
// here so the template can create them.
ControlsPage::ControlsPage() : log_(AppendPath(TempFolder(), "Gallery Logs")) {
  RegisterLevelMeterClass();
  RegisterVolumeSliderClass();
}

ControlsPage::~ControlsPage() {
  feeder_.reset();
  for (HBITMAP tile : tiles_) {
    // Tiles are null-checked because they are loaded only in OnInit.
    if (tile) DeleteObject(tile);
  }
}

bool ControlsPage::Create(HWND owner, bool liveFeeds) {
  // Stored before creation, because OnInit reads it to decide whether to start the timers and the
  // worker.
  liveFeeds_ = liveFeeds;
  return CreateModeless(*this, kControlsTemplate, owner) != nullptr;
}

void ControlsPage::OnInit(UINT, WPARAM) {
  const std::int8_t levels[] = {-6, 9};
  SetMeterLevels(GetDlgItem(hwnd(), kMeter), 2, levels);
  SetSliderValue(GetDlgItem(hwnd(), kSlider), -10);
  // Setting the slider's value sends no EN_CHANGE, so the label is filled in directly.
  ShowVolume();

  SetItemText(kPlainEdit, "Tab or click here");
  SetPromptText(*this, kPromptEdit, "name@example.org");

  status_.Attach(hwnd());
  // Attached first, then linked, so lines the worker logs later reach the list.
  status_.LinkTo(log_);
  status_.AddStatusEntry(ClockText(), "Custom controls ready.", false);
  status_.AddStatusEntry(ClockText(), "Highlighted entries show failures of background work, like this one.", true);

  InsertListColumns(*this);
  FitListColumn(*this);
  SetListIcons(*this);
  const struct {
    const char* name;
    int icon;
  } favorites[] = {{"ann@example.org", 0}, {"bob@example.org", 0}, {"team", 1}, {"carol@example.org", 0}};
  for (const auto& favorite : favorites) {
    LVITEM item;
    item.mask = LVIF_TEXT | LVIF_IMAGE;
    // An index past the end makes each insert append, keeping the array's order in the list.
    item.iItem = 1000;
    item.pszText = const_cast<char*>(favorite.name);
    item.iImage = favorite.icon;
    SendDlgItemMessage(hwnd(), kFavoritesListId, LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&item));
  }

  SetUpSecondsSpinner(*this);
  SendDlgItemMessage(hwnd(), kSecondsSpinnerId, UDM_SETPOS32, 0, 25);

  // Index 0 is the green tile and 1 the red; shownTile_ picks which one DrawStretched uses.
  tiles_[0] = LoadBitmap(kGreenTileResource);
  tiles_[1] = LoadBitmap(kRedTileResource);
  SubclassRepaintOnMove(*this, kStretched);

  if (liveFeeds_) {
    SetTimer(hwnd(), kMeterTimer, kMeterPeriodMs);
    SetTimer(hwnd(), kStatusTimer, kStatusPeriodMs);
    feeder_ = std::make_unique<LogFeeder>(log_);
    feeder_->Start(kThreadPriorityNormal);
  }
  ShowFeedCounts();
}

void ControlsPage::OnDestroy() {
  // The worker goes first, so no log lines arrive while the timers and list icons are torn down.
  feeder_.reset();
  KillTimer(hwnd(), kMeterTimer);
  KillTimer(hwnd(), kStatusTimer);
  FreeListIcons(*this);
}

void ControlsPage::OnCommand(int id, int code) {
  switch (id) {
    case kSlider:
      if (code == EN_CHANGE) ShowVolume();
      break;
    case kStretched:
      if (code == BN_CLICKED) {
        // Toggles between 0 and 1; the control is invalidated without erasing and redrawn through
        // WM_DRAWITEM.
        shownTile_ = 1 - shownTile_;
        InvalidateRect(GetDlgItem(hwnd(), kStretched), nullptr, false);
      }
      break;
    case kBack: End(IDCANCEL); break;
    default: break;
  }
}

void ControlsPage::MoveMeter() {
  // t advances 0.12 per 80 ms tick. On the first tick, channel one gives -14 + 2.87 + 2.18 =
  // -8.95, which is truncated to -8, and channel two gives -14 + 23.73 + 1.64 = 11.37, which
  // becomes 11; clamp bounds each level to -127 to 20.
  const double t = ++meterPhase_ * 0.12;
  auto level = [](double v) { return static_cast<std::int8_t>(std::clamp(static_cast<int>(v), -127, 20)); };
  const std::int8_t levels[] = {level(-14 + 24 * std::sin(t) + 6 * std::sin(3.1 * t)),
                                level(-14 + 24 * std::sin(t + 1.3) + 6 * std::sin(2.3 * t))};
  SetMeterLevels(GetDlgItem(hwnd(), kMeter), 2, levels);
}

void ControlsPage::AddTimerEntry() {
  // The count is pre-incremented, so the first tick logs "tick 1".
  status_.AddStatusEntry(ClockText(), Format("Timer: tick %d", ++timerEntries_), false);
  ShowFeedCounts();
}

void ControlsPage::ShowVolume() { SetItemText(kVolumeLabel, Format("Volume: %d dB", GetSliderValue(GetDlgItem(hwnd(), kSlider)))); }

void ControlsPage::ShowFeedCounts() {
  // The worker count reads 0 when live feeds are off.
  SetItemText(kFeedLabel, Format("Status entries: timer %d, worker %d", timerEntries_, feeder_ ? feeder_->count() : 0));
}

void ControlsPage::DrawStretched(const void* data) {
  const auto* item = static_cast<const DRAWITEMSTRUCT*>(data);
  StretchBitmap(item->hDC, item->rcItem, tiles_[shownTile_]);
  if (item->itemState & ODS_FOCUS) {
    RECT focus = item->rcItem;
    // The focus rectangle sits two pixels inside the item rectangle.
    InflateRect(&focus, -2, -2);
    DrawFocusRect(item->hDC, &focus);
  }
}

void ControlsPage::OnFavoriteChosen(const void* data) {
  const auto* change = static_cast<const NMLISTVIEW*>(data);
  // Only changes that leave an item selected are logged; deselections and other notifications are
  // ignored.
  if (change->hdr.code != LVN_ITEMCHANGED || !(change->uNewState & LVIS_SELECTED)) return;
  status_.AddStatusEntry(ClockText(), "Favourite chosen: " + ReadListItemText(*this, change->iItem), false);
}

LRESULT ControlsPage::DialogProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_TIMER:
      if (wParam == kMeterTimer) MoveMeter();
      if (wParam == kStatusTimer) AddTimerEntry();
      return 1;
    case WM_DRAWITEM:
      if (wParam == kStretched) DrawStretched(reinterpret_cast<const void*>(lParam));
      return 1;
    case WM_NOTIFY:
      if (wParam == kFavoritesListId) OnFavoriteChosen(reinterpret_cast<const void*>(lParam));
      return 0;
    case WM_SIZE: {
      // The base layout runs first, and the hwnd() check skips fitting the column when no window
      // exists yet.
      const LRESULT result = Dialog::DialogProc(message, wParam, lParam);  // lays the page out first
      if (hwnd()) FitListColumn(*this);
      return result;
    }
    case WM_CLOSE: {
      // The desktop window is closing: the whole gallery goes.
      const HWND owner = GetWindow(hwnd(), GW_OWNER);
      End(IDCANCEL);
      if (owner) PostMessage(owner, WM_CLOSE, 0, 0);
      return 1;
    }
    default: return Dialog::DialogProc(message, wParam, lParam);
  }
}

}  // namespace quillo::gallery
