// The status list: a self-painted, word-wrapping list of the most recent
// activity messages, newest at the bottom, white text on dark blue, with
// highlighted entries in red. It keeps the last 127 entries in a ring of
// 128 slots. Entries arrive from any thread, usually through the activity
// log's status link; painting and scrolling happen on the UI thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/activity_log.h"
#include "platform/win/types.h"
#include "ui/lpc.h"

namespace quillo {

// One entry as the ring stores it (274 bytes).
struct StatusEntry {
  char16_t time[16];      // at most 15 characters, terminated
  char16_t message[120];  // at most 119 characters, terminated
  std::uint8_t highlight;  // 1: drawn in the highlight colour
  std::uint8_t spare;
};
static_assert(sizeof(StatusEntry) == 274);

inline constexpr int kStatusRingSlots = 128;
inline constexpr int kStatusMessageLeft = 60;
inline constexpr win::COLORREF kStatusBackground = win::RGB(0, 39, 68);
inline constexpr win::COLORREF kStatusText = win::RGB(240, 240, 240);
inline constexpr win::COLORREF kStatusHighlight = win::RGB(246, 40, 80);
// Scroll offsets: 0 shows the newest entry at the bottom, -k the entry k
// places older. SB_TOP goes to kStatusTopOffset; the scroll bar's range.
inline constexpr int kStatusTopOffset = -122;
inline constexpr int kStatusScrollMin = -122;
inline constexpr int kStatusScrollMax = 4;
inline constexpr int kStatusScrollPage = 5;
// The thumb's position for an offset, and back.
inline constexpr int kStatusThumbShift = 4;

class StatusList final : public LPC, public StatusListener {
 public:
  // Creates the brush, font and pens and an empty ring.
  StatusList();
  // Clears the activity log's link to this list if it made one.
  ~StatusList() override;

  // Any thread. Adds an entry (the time text cut to 15 characters, the
  // message to 119), dropping the oldest when 127 are held, and repaints.
  void AddStatusEntry(std::string_view timeText, std::string_view message, bool highlight) override;

  // Takes the dialog's control and shows its vertical scroll bar, disabled
  // until the list overflows.
  bool Attach(win::HWND dialog, int id = kLpcControlId);
  // Makes `log` hand every entry to this list, until the list is destroyed.
  void LinkTo(ActivityLog& log);

  void Paint(win::HDC dc, const win::RECT& update, int clientWidth) override;
  win::LRESULT WindowProc(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) override;

  // UI thread.
  int scrollOffset() const { return offset_; }
  // Any thread: the messages held, oldest first.
  std::vector<std::string> Messages() const;

 private:
  // An entry was added; UI thread.
  void OnEntryAdded();
  void OnScroll(int command, int thumbPosition);

  std::unique_ptr<StatusEntry[]> ring_;
  mutable std::mutex ringLock_;  // guards ring_, head_ and newest_
  int head_ = 0;                 // the slot just before the oldest entry
  int newest_ = 0;               // the newest entry's slot; empty when equal to head_
  std::atomic<win::HWND> window_{nullptr};  // for threads that add entries

  win::HBRUSH background_ = nullptr;
  win::HFONT font_ = nullptr;
  win::HPEN darkEdge_ = nullptr;
  win::HPEN innerEdge_ = nullptr;
  win::HPEN lightEdge_ = nullptr;

  // UI thread only.
  bool scrollBarSetUp_ = false;
  int offset_ = 0;
  ActivityLog* linkedLog_ = nullptr;
};

}  // namespace quillo
