/*
 * Handles a window's own vertical scroll bar: SCROLLINFO-style settings and mouse tracking on the
 * bar in the frame. SB_CTL requests are forwarded as SBM_ messages to the control, SB_VERT acts on
 * the window's vscroll state, and every other bar fails. BeginFrameScrollBar starts tracking and
 * takes the mouse capture; TrackFrameScrollBar then handles moves and the button-up that ends
 * tracking. The painter's ScrollPress, ScrollDrag and ScrollRelease decide the WM_VSCROLL
 * commands, which are sent to the window.
 */
#include "platform/win/scroll.h"

#include <algorithm>

#include "platform/win/input.h"
#include "platform/win/message_loop.h"
#include "platform/win/messages.h"
#include "platform/win/paint_internal.h"
#include "platform/win/scroll_bar_painter.h"
#include "platform/win/scroll_tracking.h"
#include "platform/win/styles.h"
#include "platform/win/system_state.h"

namespace quillo::win {

using detail::Find;
using detail::Window;

namespace detail {

// A max below min is raised to min: min 10, max 5 gives 10..10. disableNoScroll is replaced on
// every call from the mask alone, so a call without SIF_DISABLENOSCROLL clears it.
void ApplyScrollInfo(ScrollState& state, UINT mask, int min, int max, UINT page, int pos) {
  if (mask & SIF_RANGE) {
    state.min = min;
    state.max = std::max(min, max);
  }
  if (mask & SIF_PAGE) state.page = static_cast<int>(page);
  if (mask & SIF_POS) state.pos = pos;
  state.disableNoScroll = (mask & SIF_DISABLENOSCROLL) != 0;
  NormaliseScroll(state);
}

// The bar lies just right of the client area, kScrollBarWidth wide and as tall as the client area.
RECT FrameScrollBarOnScreen(const Window& w) {
  const RECT screen = ScreenRect(w);
  const RECT client = ClientAreaInWindow(w);
  return RECT{screen.left + client.right, screen.top + client.top, screen.left + client.right + kScrollBarWidth,
              screen.top + client.bottom};
}

namespace {

// The window is checked before each command because a WM_VSCROLL handler may destroy it. Only the
// low 16 bits of the position travel in wParam.
void Send(HWND hwnd, const std::vector<ScrollCommand>& commands) {
  for (const ScrollCommand& c : commands) {
    if (!Find(hwnd)) return;
    SendMessage(hwnd, WM_VSCROLL, MAKEWPARAM(c.code, static_cast<WORD>(c.position)), 0);
  }
}

}  // namespace

void BeginFrameScrollBar(Window& w, POINT screen) {
  // Nothing starts for a hidden bar, a range that fits one page, or a disabled window.
  if (!w.vscrollShown || !w.vscroll.CanScroll() || (w.style & WS_DISABLED)) return;
  const HWND hwnd = w.handle;
  const auto commands = ScrollPress(w.vscroll, FrameScrollBarOnScreen(w), screen);
  // A press that hit no part leaves no tracking, so no capture is taken.
  if (w.vscroll.trackingPart == kScrollNone) return;
  w.scrollTracking = true;
  w.frameDirty = true;
  MarkScreenChanged();
  // Capture is taken before the commands are sent, so the following moves reach this window.
  SetCapture(hwnd);
  Send(hwnd, commands);
}

void TrackFrameScrollBar(Window& w, const MSG& msg) {
  const HWND hwnd = w.handle;
  const POINT origin = ClientOriginOnScreen(w);
  // lParam holds client coordinates; they are turned into screen coordinates to match
  // FrameScrollBarOnScreen.
  const POINT screen{origin.x + GET_X_LPARAM(msg.lParam), origin.y + GET_Y_LPARAM(msg.lParam)};
  if (msg.message == WM_MOUSEMOVE) {
    const auto commands = ScrollDrag(w.vscroll, FrameScrollBarOnScreen(w), screen);
    if (!commands.empty()) w.frameDirty = true;
    Send(hwnd, commands);
  } else if (msg.message == WM_LBUTTONUP) {
    // Tracking ends and capture is released before SB_THUMBPOSITION and SB_ENDSCROLL go out, so
    // their handlers see the bar already let go.
    w.scrollTracking = false;
    const auto commands = ScrollRelease(w.vscroll);
    w.frameDirty = true;
    MarkScreenChanged();
    if (GetCapture() == hwnd) ReleaseCapture();
    Send(hwnd, commands);
  }
}

}  // namespace detail

int SetScrollInfo(HWND hwnd, int bar, const SCROLLINFO* info, bool redraw) {
  // A null info does nothing and answers 0.
  if (!info) return 0;
  if (bar == SB_CTL) return static_cast<int>(SendMessage(hwnd, SBM_SETSCROLLINFO, redraw ? 1 : 0, reinterpret_cast<LPARAM>(info)));
  Window* w = Find(hwnd);
  if (!w || bar != SB_VERT) return 0;
  detail::ApplyScrollInfo(w->vscroll, info->fMask, info->nMin, info->nMax, info->nPage, info->nPos);
  // A bar that has something to show appears even on a window made without WS_VSCROLL.
  if (w->vscroll.disableNoScroll || w->vscroll.CanScroll()) w->style |= WS_VSCROLL;
  // The answered position is the one after NormaliseScroll clamped it.
  const int pos = w->vscroll.pos;
  detail::UpdateScrollBarVisibility(*w);
  if (redraw) detail::MarkScreenChanged();
  return pos;
}

bool GetScrollInfo(HWND hwnd, int bar, SCROLLINFO* info) {
  if (!info) return false;
  if (bar == SB_CTL) return SendMessage(hwnd, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(info)) != 0;
  const Window* w = Find(hwnd);
  if (!w || bar != SB_VERT) return false;
  const detail::ScrollState& s = w->vscroll;
  if (info->fMask & SIF_RANGE) {
    info->nMin = s.min;
    info->nMax = s.max;
  }
  if (info->fMask & SIF_PAGE) info->nPage = static_cast<UINT>(s.page);
  if (info->fMask & SIF_POS) info->nPos = s.pos;
  // nTrackPos equals nPos unless the thumb is being dragged.
  if (info->fMask & SIF_TRACKPOS) info->nTrackPos = s.trackingPart == detail::kScrollThumb ? s.trackPos : s.pos;
  return true;
}

int SetScrollPos(HWND hwnd, int bar, int position, bool redraw) {
  // Read before the change, since the previous position is the answer.
  const int previous = GetScrollPos(hwnd, bar);
  SCROLLINFO info;
  info.fMask = SIF_POS;
  info.nPos = position;
  if (bar == SB_VERT) {
    // The flag is passed again because ApplyScrollInfo would otherwise clear it.
    if (const Window* w = Find(hwnd); w && w->vscroll.disableNoScroll) info.fMask |= SIF_DISABLENOSCROLL;
  }
  SetScrollInfo(hwnd, bar, &info, redraw);
  return previous;
}

int GetScrollPos(HWND hwnd, int bar) {
  SCROLLINFO info;
  info.fMask = SIF_POS;
  return GetScrollInfo(hwnd, bar, &info) ? info.nPos : 0;
}

bool SetScrollRange(HWND hwnd, int bar, int min, int max, bool redraw) {
  SCROLLINFO info;
  info.fMask = SIF_RANGE;
  info.nMin = min;
  info.nMax = max;
  SetScrollInfo(hwnd, bar, &info, redraw);
  // Answers true even when the window or bar does not exist.
  return true;
}

}  // namespace quillo::win
