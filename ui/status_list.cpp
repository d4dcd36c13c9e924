/*
 * Implements a self-painted list over a fixed ring of entries. AddStatusEntry fills a slot under
 * the mutex from any thread. On the UI thread it then repaints at once; elsewhere it posts a
 * private message, which WindowProc turns into the same repaint. Paint walks back from the newest
 * entry, skipping as many as the scroll offset says, to find the oldest entry that still fits, and
 * then draws forward from it. Before Attach there is no window, so entries from other threads are
 * stored but not shown.
 */
#include "ui/status_list.h"

#include <algorithm>
#include <cstring>

#include "platform/text.h"
#include "platform/win/win.h"

namespace quillo {

using namespace win;

namespace {

// Posted to the control when a thread other than the UI thread added an entry.
constexpr UINT kEntryAddedMessage = WM_USER + 1;

constexpr std::size_t kTimeUnits = 15;
constexpr std::size_t kMessageUnits = 119;
constexpr int kFontHeight = 13;
constexpr UINT kMessageFormat = DT_WORDBREAK | DT_NOPREFIX;

// The ring counts modulo 128: Next(127) is 0 and Previous(0) is 127. Adding kStatusRingSlots keeps
// the left operand non-negative.
int Next(int slot) { return (slot + 1) % kStatusRingSlots; }
int Previous(int slot) { return (slot + kStatusRingSlots - 1) % kStatusRingSlots; }

// Copies at most `units` UTF-16 units of `text` and terminates.
template <std::size_t N>
void CopyUnits(char16_t (&to)[N], std::string_view text, std::size_t units) {
  static_assert(N > 0);
  // The cut is bounded by the array as well, which leaves room for the terminator written below.
  const std::u16string wide = Utf8ToUtf16(CutToUnits(text, std::min(units, N - 1)));
  std::memcpy(to, wide.data(), wide.size() * sizeof(char16_t));
  to[wide.size()] = u'\0';
}

std::string Text(const char16_t* units) { return Utf16ToUtf8(std::u16string_view(units)); }

void Line(HDC dc, int x0, int y0, int x1, int y1) {
  MoveToEx(dc, x0, y0, nullptr);
  LineTo(dc, x1, y1);
}

}  // namespace

StatusList::StatusList()
    : ring_(std::make_unique<StatusEntry[]>(kStatusRingSlots)),
      background_(CreateSolidBrush(kStatusBackground)),
      font_(CreateFont(kFontHeight, 0, FW_NORMAL)),
      darkEdge_(CreatePen(PS_SOLID, 1, RGB(0, 0, 10))),
      innerEdge_(CreatePen(PS_SOLID, 2, RGB(0, 4, 36))),
      lightEdge_(CreatePen(PS_SOLID, 1, RGB(128, 167, 196))) {}

StatusList::~StatusList() {
  if (linkedLog_) linkedLog_->SetStatusLink(nullptr);
  for (HGDIOBJ object : std::initializer_list<HGDIOBJ>{background_, font_, darkEdge_, innerEdge_, lightEdge_}) {
    if (object) DeleteObject(object);
  }
}

void StatusList::LinkTo(ActivityLog& log) {
  linkedLog_ = &log;
  log.SetStatusLink(this);
}

bool StatusList::Attach(HWND dialog, int id) {
  if (!LPC::Attach(dialog, id)) return false;
  window_ = hwnd_;
  SCROLLINFO info;
  info.fMask = SIF_ALL | SIF_DISABLENOSCROLL;
  // A range of -4..0 with a page of 5 leaves nothing to scroll, so the bar stays disabled until
  // Paint installs the full range on overflow.
  info.nMin = -4;
  info.nMax = 0;
  info.nPage = kStatusScrollPage;
  info.nPos = 0;
  SetScrollInfo(hwnd_, SB_VERT, &info, true);
  return true;
}

void StatusList::AddStatusEntry(std::string_view timeText, std::string_view message, bool highlight) {
  {
    std::lock_guard lock(ringLock_);
    const int slot = Next(newest_);
    // Reaching the head means the ring is full, so head_ advances and drops the oldest entry. One
    // slot always stays unused, so 127 entries fit.
    if (slot == head_) head_ = Next(head_);
    newest_ = slot;
    StatusEntry& entry = ring_[static_cast<std::size_t>(slot)];
    CopyUnits(entry.time, timeText, kTimeUnits);
    CopyUnits(entry.message, message, kMessageUnits);
    entry.highlight = highlight ? 1 : 0;
    entry.spare = 0;
  }
  // On the UI thread the repaint happens at once. Elsewhere it is posted, and it is dropped when
  // no window has been attached yet.
  if (OnUiThread()) {
    OnEntryAdded();
  } else if (HWND window = window_.load()) {
    PostMessage(window, kEntryAddedMessage, 0, 0);
  }
}

void StatusList::OnEntryAdded() {
  if (!hwnd_) return;
  InvalidateRect(hwnd_, nullptr, false);
  // The offset stays, so the entry shown at the bottom moves on by one; the
  // thumb moves a step up with it.
  if (offset_ >= -121 && offset_ <= -6) SetScrollPos(hwnd_, SB_VERT, GetScrollPos(hwnd_, SB_VERT) - 1, true);
}

std::vector<std::string> StatusList::Messages() const {
  std::lock_guard lock(ringLock_);
  std::vector<std::string> messages;
  // The walk starts after head_, the slot before the oldest, and stops once newest_ is copied. An
  // empty ring, where head_ equals newest_, yields nothing.
  for (int slot = head_; slot != newest_;) {
    slot = Next(slot);
    messages.push_back(Text(ring_[static_cast<std::size_t>(slot)].message));
  }
  return messages;
}

void StatusList::Paint(HDC dc, const RECT& u, int w) {
  const int h = clientHeight_;
  FillRect(dc, &u, background_);
  HGDIOBJ oldPen = SelectObject(dc, innerEdge_);
  Line(dc, u.left, 1, u.right + 1, 1);
  if (u.left < 2) Line(dc, 1, 0, 1, h);
  HGDIOBJ oldFont = font_ ? SelectObject(dc, font_) : nullptr;
  SetBkMode(dc, TRANSPARENT);
  {
    std::lock_guard lock(ringLock_);
    // Fit from the bottom: skip the entries below the offset, then measure
    // older ones until the view is full or the oldest is reached.
    int space = h - 4;
    // skip counts the entries below the view; offset -3 leaves the newest three unmeasured and
    // undrawn.
    int skip = -offset_;
    int first = Next(head_);  // where drawing starts when the walk reaches the oldest
    bool full = false;
    // The walk goes from newest to oldest, and space shrinks by each message's wrapped height from
    // DT_CALCRECT.
    for (int slot = newest_; slot != head_; slot = Previous(slot)) {
      if (skip > 0) {
        --skip;
      } else {
        RECT column{kStatusMessageLeft, 0, w - 3, 0};
        space -= DrawText(dc, Text(ring_[static_cast<std::size_t>(slot)].message), &column, kMessageFormat | DT_CALCRECT);
      }
      if (space < 3) {
        full = true;
        first = slot;
        break;
      }
    }
    // The first overflow installs the full scroll range once; until then the bar set in Attach
    // stays disabled.
    if (full && !scrollBarSetUp_) {
      SCROLLINFO info;
      info.fMask = SIF_ALL | SIF_DISABLENOSCROLL;
      info.nMin = kStatusScrollMin;
      info.nMax = kStatusScrollMax;
      info.nPage = kStatusScrollPage;
      info.nPos = 0;
      SetScrollInfo(hwnd_, SB_VERT, &info, true);
      scrollBarSetUp_ = true;
    }
    if (newest_ != head_) {
      // Example: height 100 gives space 96. Messages 40, 40 and 30 high leave 56, 16 and -14, so
      // the walk stops on the third-newest entry. It is drawn from y -14, cut off at the top, and
      // the newest entry ends at 96. Without overflow, drawing starts 2 pixels down at the oldest
      // entry.
      int y = std::min(space, 2);
      for (int slot = first; y < h; slot = Next(slot)) {
        const StatusEntry& entry = ring_[static_cast<std::size_t>(slot)];
        SetTextColor(dc, entry.highlight == 1 ? kStatusHighlight : kStatusText);
        TextOut(dc, 4, y, Text(entry.time));
        RECT column{kStatusMessageLeft, y, w - 3, h};
        y += DrawText(dc, Text(entry.message), &column, kMessageFormat);
        if (slot == newest_) break;
      }
    }
  }
  SelectObject(dc, lightEdge_);
  MoveToEx(dc, u.left, h - 1, nullptr);
  LineTo(dc, u.right, h - 1);
  if (u.right >= w - 1) {
    LineTo(dc, w - 1, h - 1);
    LineTo(dc, w - 1, 0);
  }
  SelectObject(dc, darkEdge_);
  Line(dc, u.left, 0, u.right + 1, 0);
  if (u.left == 0) Line(dc, 0, 0, 0, h);
  SelectObject(dc, oldPen);
  if (oldFont) SelectObject(dc, oldFont);
}

void StatusList::OnScroll(int command, int thumbPosition) {
  int offset = offset_;
  switch (command) {
    case SB_LINEUP:
      if (offset >= -121) offset -= 1;
      break;
    case SB_LINEDOWN:
      if (offset < 0) offset += 1;
      break;
    case SB_PAGEUP:
      if (offset >= -116) offset -= 5;
      break;
    case SB_PAGEDOWN: offset = offset < -5 ? offset + 5 : 0; break;
    case SB_TOP: offset = kStatusTopOffset; break;
    case SB_BOTTOM: offset = 0; break;
    case SB_THUMBTRACK:
    // The thumb position is the offset plus 4, so thumb 0 means offset -4, and any position above
    // 4 gives offset 0.
    case SB_THUMBPOSITION: offset = std::min(thumbPosition - kStatusThumbShift, 0); break;
    default: return;
  }
  offset_ = offset;
  SetScrollPos(hwnd_, SB_VERT, offset_ + kStatusThumbShift, true);
  InvalidateRect(hwnd_, nullptr, false);
}

LRESULT StatusList::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    // The thumb position is sign-extended from the high word because the scroll range goes
    // negative.
    case WM_VSCROLL: OnScroll(LOWORD(wParam), static_cast<std::int16_t>(HIWORD(wParam))); return 0;
    case kEntryAddedMessage: OnEntryAdded(); return 0;
    default: return LPC::WindowProc(hwnd, message, wParam, lParam);
  }
}

}  // namespace quillo
