// SCROLLBAR: a vertical scroll-bar control; it tells its parent with WM_VSCROLL.
#include "platform/win/controls/control_support.h"
#include "platform/win/geometry.h"
#include "platform/win/input.h"
#include "platform/win/message_loop.h"
#include "platform/win/paint.h"
#include "platform/win/scroll.h"
#include "platform/win/scroll_bar_painter.h"
#include "platform/win/scroll_tracking.h"
#include "platform/win/window.h"

namespace quillo::win::detail {

namespace {

// Per-window state, attached on WM_CREATE and fetched at the top of every message the scroll bar
// handles.
class ScrollBarState final : public WindowExtension {
 public:
  // Range, page, position and the part being tracked; ScrollPress, ScrollDrag and ScrollRelease
  // update it, PaintScrollBar reads it, and the SBM_ messages read and write it.
  ScrollState scroll;
};

// Sends each command to the parent as WM_VSCROLL, with the position cut to 16 bits (70000 arrives
// as 4464). The parent and the window are checked again on each pass because the parent's handler
// may destroy the scroll bar; the remaining commands are then dropped.
void Send(HWND hwnd, const std::vector<ScrollCommand>& commands) {
  for (const ScrollCommand& c : commands) {
    HWND parent = GetParent(hwnd);
    if (!parent || !IsWindow(hwnd)) return;
    SendMessage(parent, WM_VSCROLL, MAKEWPARAM(c.code, static_cast<WORD>(c.position)), reinterpret_cast<LPARAM>(hwnd));
  }
}

// Until WM_CREATE has attached the state, and after it is gone, messages go to DefWindowProc, so
// every case below may use s without a null check.
LRESULT ScrollBarProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* s = ExtensionOf<ScrollBarState>(hwnd);
  if (!s && message != WM_CREATE) return DefWindowProc(hwnd, message, wParam, lParam);
  switch (message) {
    case WM_CREATE: {
      auto* state = AttachExtension<ScrollBarState>(hwnd);
      // A new bar starts with an empty range (max 0) and keeps showing disabled when there is
      // nothing to scroll.
      state->scroll.max = 0;
      state->scroll.disableNoScroll = true;
      return 0;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      PaintScrollBar(dc, ClientRect(hwnd), s->scroll, IsWindowEnabled(hwnd));
      EndPaint(hwnd, &ps);
      return 0;
    }
    // Reporting the erase as done leaves all drawing to WM_PAINT.
    case WM_ERASEBKGND: return 1;
    case WM_ENABLE: InvalidateRect(hwnd, nullptr, false); return 0;
    case WM_LBUTTONDOWN: {
      const auto commands = ScrollPress(s->scroll, ClientRect(hwnd), POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      // A press that hit no part takes no capture, causes no repaint and sends none of the
      // commands.
      if (s->scroll.trackingPart == kScrollNone) return 0;
      // Capture makes the moves and the release come here even when the pointer leaves the bar.
      SetCapture(hwnd);
      InvalidateRect(hwnd, nullptr, false);
      // Commands go out last, after the local state and repaint are settled, since the parent may
      // destroy the window while handling them.
      Send(hwnd, commands);
      return 0;
    }
    case WM_MOUSEMOVE: {
      const auto commands = ScrollDrag(s->scroll, ClientRect(hwnd), POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      // A move that produced no commands did not change the thumb, so no repaint is needed.
      if (!commands.empty()) InvalidateRect(hwnd, nullptr, false);
      Send(hwnd, commands);
      return 0;
    }
    case WM_LBUTTONUP: {
      // A button-up with no press in progress, such as one whose press missed every part, is
      // ignored.
      if (s->scroll.trackingPart == kScrollNone) return 0;
      const auto commands = ScrollRelease(s->scroll);
      if (GetCapture() == hwnd) ReleaseCapture();
      InvalidateRect(hwnd, nullptr, false);
      Send(hwnd, commands);
      return 0;
    }
    case SBM_SETSCROLLINFO: {
      const auto* info = reinterpret_cast<const SCROLLINFO*>(lParam);
      // A null SCROLLINFO changes nothing and only reports the position.
      if (!info) return s->scroll.pos;
      // SIF_DISABLENOSCROLL is always added, so a caller's mask cannot turn it off; wParam is the
      // redraw flag, and the return value is the position after clamping.
      ApplyScrollInfo(s->scroll, info->fMask | SIF_DISABLENOSCROLL, info->nMin, info->nMax, info->nPage, info->nPos);
      if (wParam) InvalidateRect(hwnd, nullptr, false);
      return s->scroll.pos;
    }
    case SBM_GETSCROLLINFO: {
      auto* info = reinterpret_cast<SCROLLINFO*>(lParam);
      if (!info) return 0;
      if (info->fMask & SIF_RANGE) {
        info->nMin = s->scroll.min;
        info->nMax = s->scroll.max;
      }
      if (info->fMask & SIF_PAGE) info->nPage = static_cast<UINT>(s->scroll.page);
      if (info->fMask & SIF_POS) info->nPos = s->scroll.pos;
      // The drag position is reported only while the thumb is being tracked; otherwise the settled
      // position is given.
      if (info->fMask & SIF_TRACKPOS) info->nTrackPos = s->scroll.trackingPart == kScrollThumb ? s->scroll.trackPos : s->scroll.pos;
      return 1;
    }
    case SBM_SETPOS: {
      const int old = s->scroll.pos;
      // wParam is the new position and lParam the redraw flag; the old position is returned.
      ApplyScrollInfo(s->scroll, SIF_POS | SIF_DISABLENOSCROLL, 0, 0, 0, static_cast<int>(wParam));
      if (lParam) InvalidateRect(hwnd, nullptr, false);
      return old;
    }
    case SBM_GETPOS: return s->scroll.pos;
    case SBM_SETRANGE:
      // wParam is the minimum and lParam the maximum; unlike the other setters this always
      // repaints.
      ApplyScrollInfo(s->scroll, SIF_RANGE | SIF_DISABLENOSCROLL, static_cast<int>(wParam), static_cast<int>(lParam), 0, 0);
      InvalidateRect(hwnd, nullptr, false);
      return 0;
    default: return DefWindowProc(hwnd, message, wParam, lParam);
  }
}

}  // namespace

void RegisterScrollBarClass() {
  WNDCLASS wc;
  wc.lpfnWndProc = ScrollBarProc;
  wc.hCursor = LoadCursor(IDC_ARROW);
  wc.lpszClassName = WC_SCROLLBAR;
  RegisterClass(wc);
}

}  // namespace quillo::win::detail
