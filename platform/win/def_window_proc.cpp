// The default answers to messages that a window procedure passes on.
#include <algorithm>

#include "platform/win/gdi.h"
#include "platform/win/geometry.h"
#include "platform/win/input.h"
#include "platform/win/keys.h"
#include "platform/win/message_loop.h"
#include "platform/win/paint.h"
#include "platform/win/paint_internal.h"
#include "platform/win/scroll_tracking.h"
#include "platform/win/styles.h"
#include "platform/win/system_state.h"
#include "platform/win/window.h"

namespace quillo::win {

namespace {

// A class background may be a brush or a system colour index plus one.
HBRUSH BackgroundBrush(HBRUSH stored) {
  // Values from 1 to 32 are read as a stored system colour index plus one, so a stored 6 gives the
  // system brush for index 5. Anything else, including null, is used as the brush itself.
  const auto value = reinterpret_cast<std::uintptr_t>(stored);
  if (value > 0 && value <= 32) return GetSysColorBrush(static_cast<int>(value) - 1);
  return stored;
}

}  // namespace

// Looks up the window record first and answers 0 for handles it does not know. Each case below
// reads or updates that record or forwards to the parent, and any message not listed also answers
// 0.
LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  detail::Window* w = detail::Find(hwnd);
  if (!w) return 0;
  switch (message) {
    // Returns 1 so that, by default, WM_NCCREATE is accepted.
    case WM_NCCREATE: return 1;
    case WM_SETTEXT:
      // A null lParam clears the text instead of being read.
      w->text = lParam ? reinterpret_cast<const char*>(lParam) : "";
      // Both bits of WS_CAPTION must be set. Only such windows mark their frame dirty and report a
      // screen change when the title changes.
      if ((w->style & WS_CAPTION) == WS_CAPTION) {
        w->frameDirty = true;
        detail::MarkScreenChanged();
      }
      return 1;
    // wParam is the buffer size. The value returned is whatever CopyTextToBuffer reports.
    case WM_GETTEXT: return CopyTextToBuffer(w->text, reinterpret_cast<char*>(lParam), wParam);
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(w->text.size());
    case WM_PAINT: {
      // BeginPaint and EndPaint are paired with nothing drawn between them, so the paint
      // bookkeeping in those calls still runs.
      PAINTSTRUCT ps;
      BeginPaint(hwnd, &ps);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND: {
      // A class with no background answers 0 and nothing is filled.
      HBRUSH brush = BackgroundBrush(w->windowClass->background);
      if (!brush) return 0;
      RECT client;
      GetClientRect(hwnd, &client);
      FillRect(reinterpret_cast<HDC>(wParam), &client, brush);
      return 1;
    }
    case WM_CLOSE: DestroyWindow(hwnd); return 0;
    case WM_SETCURSOR:
      // Answers 1 only when the class has a cursor and it was set.
      if (w->windowClass->cursor) {
        SetCursor(w->windowClass->cursor);
        return 1;
      }
      return 0;
    case WM_SETFONT:
      w->font = reinterpret_cast<HFONT>(wParam);
      // A nonzero lParam also invalidates the whole client area so it repaints with the new font.
      if (lParam) InvalidateRect(hwnd, nullptr, true);
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(w->font);
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSTATIC: {
      // Every control colour message except the scroll bar one gets window-text on window colours
      // and the window brush.
      auto dc = reinterpret_cast<HDC>(wParam);
      SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
      SetBkColor(dc, GetSysColor(COLOR_WINDOW));
      return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
    }
    case WM_CTLCOLORSCROLLBAR: return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_SCROLLBAR));
    case WM_NCLBUTTONDOWN:
      // Only a press on the frame's vertical scroll bar starts tracking. The point comes from
      // lParam as signed coordinates.
      if (wParam == HTVSCROLL) detail::BeginFrameScrollBar(*w, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      return 0;
    case WM_MOUSEWHEEL: {
      if (w->vscrollShown && w->vscroll.CanScroll()) {
        // The signed high word is the wheel delta, and a positive delta scrolls up. Each wheel
        // message sends three line scrolls followed by SB_ENDSCROLL.
        const int delta = static_cast<std::int16_t>(HIWORD(wParam));
        const WORD command = delta > 0 ? SB_LINEUP : SB_LINEDOWN;
        for (int i = 0; i < 3; ++i) SendMessage(hwnd, WM_VSCROLL, MAKEWPARAM(command, 0), 0);
        SendMessage(hwnd, WM_VSCROLL, MAKEWPARAM(SB_ENDSCROLL, 0), 0);
        return 0;
      }
      // A window with no scrollable vertical bar passes the wheel up to its parent.
      if (w->parent) return SendMessage(w->parent->handle, message, wParam, lParam);
      return 0;
    }
    case WM_KEYDOWN:
      // F1 asks for help; unanswered, WM_HELP rises to the top window.
      if (wParam == VK_F1) SendMessage(hwnd, WM_HELP, 0, 0);
      return 0;
    case WM_HELP:
      // Each window without its own answer passes WM_HELP to its parent, up to the first window
      // that has none.
      if (w->parent) return SendMessage(w->parent->handle, message, wParam, lParam);
      return 0;
    case WM_MOUSEACTIVATE: return 1;
    default: return 0;
  }
}

}  // namespace quillo::win
