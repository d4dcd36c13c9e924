// STATIC: text labels (word-wrapped, centred, right-aligned or single-line), icons and bitmaps.
#include "platform/win/controls/control_support.h"
#include "platform/win/draw_text.h"
#include "platform/win/geometry.h"
#include "platform/win/input.h"
#include "platform/win/message_loop.h"
#include "platform/win/paint.h"
#include "platform/win/resources.h"
#include "platform/win/window.h"

namespace quillo::win::detail {

namespace {

// Icon and bitmap handles set through the STM_ messages; they are only stored and drawn, and
// nothing here frees them.
class StaticState final : public WindowExtension {
 public:
  HICON icon = nullptr;
  HBITMAP bitmap = nullptr;
};

// Fills the client with the brush the parent returns for WM_CTLCOLORSTATIC, then draws according
// to the type bits of the style.
void Paint(HWND hwnd, StaticState* s) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  const RECT client = ClientRect(hwnd);
  const DWORD style = static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE));
  const DWORD type = style & SS_TYPEMASK;
  HBRUSH background = ParentColors(hwnd, dc, WM_CTLCOLORSTATIC);
  FillRect(dc, &client, background);
  if (type == SS_ICON) {
    if (s->icon) {
      const SIZE size = IconSize(s->icon);
      int x = 0;
      int y = 0;
      // With SS_CENTERIMAGE a 32x32 icon in a 48x40 client is drawn at (8, 4); without it, at the
      // top-left corner.
      if (style & SS_CENTERIMAGE) {
        x = (RectWidth(client) - size.cx) / 2;
        y = (RectHeight(client) - size.cy) / 2;
      }
      DrawIcon(dc, x, y, s->icon);
    }
  } else if (type == SS_BITMAP) {
    if (s->bitmap) {
      HDC memory = CreateCompatibleDC(dc);
      HGDIOBJ old = SelectObject(memory, s->bitmap);
      BITMAP info;
      GetObject(s->bitmap, sizeof info, &info);
      // The bitmap is copied at its own size from the top-left corner, with no scaling to the
      // client.
      BitBlt(dc, 0, 0, info.bmWidth, info.bmHeight, memory, 0, 0, SRCCOPY);
      // The old bitmap goes back into the memory DC before it is deleted, so the shown bitmap's
      // selection count drops again.
      SelectObject(memory, old);
      DeleteDC(memory);
    }
  } else {
    SelectObject(dc, FontOf(hwnd));
    SetBkMode(dc, TRANSPARENT);
    // Only the disabled case sets a colour; otherwise the text colour is whatever ParentColors
    // left in the DC.
    if (!IsWindowEnabled(hwnd)) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    UINT format = (style & SS_NOPREFIX) ? DT_NOPREFIX : 0;
    switch (type) {
      case SS_CENTER: format |= DT_CENTER | DT_WORDBREAK; break;
      case SS_RIGHT: format |= DT_RIGHT | DT_WORDBREAK; break;
      case SS_LEFTNOWORDWRAP: format |= DT_LEFT | DT_SINGLELINE; break;
      // SS_LEFT and any other text type wrap at the left edge; only SS_LEFTNOWORDWRAP stays on one
      // line.
      default: format |= DT_LEFT | DT_WORDBREAK; break;
    }
    // On text, SS_CENTERIMAGE turns off wrapping and centres one line vertically: SS_CENTER
    // becomes DT_CENTER | DT_SINGLELINE | DT_VCENTER.
    if (style & SS_CENTERIMAGE) format = (format & ~DT_WORDBREAK) | DT_SINGLELINE | DT_VCENTER;
    RECT r = client;
    DrawText(dc, GetWindowText(hwnd), &r, format);
  }
  EndPaint(hwnd, &ps);
}

// An icon static without a size of its own takes the icon's size.
void FitIcon(HWND hwnd, StaticState* s) {
  const DWORD style = static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE));
  // Only icon statics that hold an icon are resized.
  if ((style & SS_TYPEMASK) != SS_ICON || !s->icon) return;
  const RECT client = ClientRect(hwnd);
  // The size is kept when both sides are positive; a width or height of zero or less means it was
  // never given one.
  if (RectWidth(client) > 0 && RectHeight(client) > 0) return;
  const SIZE size = IconSize(s->icon);
  SetWindowPos(hwnd, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// s is null for messages that arrive before WM_CREATE, so the cases that use it check it first.
LRESULT StaticProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* s = ExtensionOf<StaticState>(hwnd);
  switch (message) {
    case WM_CREATE: AttachExtension<StaticState>(hwnd); return 0;
    case WM_PAINT:
      if (s) Paint(hwnd, s);
      return 0;
    // The background is filled in Paint, so the erase is reported as done.
    case WM_ERASEBKGND: return 1;
    case WM_SETTEXT: return SetTextAndRepaint(hwnd, wParam, lParam);
    // Repaints with erase so the text switches between normal and grey.
    case WM_ENABLE: InvalidateRect(hwnd, nullptr, true); return 0;
    case WM_GETDLGCODE: return DLGC_STATIC;
    case WM_LBUTTONDOWN:
      // Clicks reach the parent as STN_CLICKED only when the style has SS_NOTIFY.
      if (GetWindowLong(hwnd, GWL_STYLE) & SS_NOTIFY) NotifyParent(hwnd, STN_CLICKED);
      return 0;
    // wParam is the new icon and the previous icon is returned; the control takes the icon's size
    // if it has none.
    case STM_SETICON: {
      if (!s) return 0;
      HICON old = s->icon;
      s->icon = reinterpret_cast<HICON>(wParam);
      FitIcon(hwnd, s);
      InvalidateRect(hwnd, nullptr, true);
      return reinterpret_cast<LRESULT>(old);
    }
    case WM_SIZE:
      if (s) FitIcon(hwnd, s);
      return 0;
    case STM_GETICON: return s ? reinterpret_cast<LRESULT>(s->icon) : 0;
    // IMAGE_ICON sets the icon and any other wParam sets the bitmap; unlike STM_SETICON this does
    // not resize the control.
    case STM_SETIMAGE: {
      if (!s) return 0;
      LRESULT old = 0;
      if (wParam == IMAGE_ICON) {
        old = reinterpret_cast<LRESULT>(s->icon);
        s->icon = reinterpret_cast<HICON>(lParam);
      } else {
        old = reinterpret_cast<LRESULT>(s->bitmap);
        s->bitmap = reinterpret_cast<HBITMAP>(lParam);
      }
      InvalidateRect(hwnd, nullptr, true);
      return old;
    }
    case STM_GETIMAGE:
      if (!s) return 0;
      return wParam == IMAGE_ICON ? reinterpret_cast<LRESULT>(s->icon) : reinterpret_cast<LRESULT>(s->bitmap);
    default: return DefWindowProc(hwnd, message, wParam, lParam);
  }
}

}  // namespace

void RegisterStaticClass() {
  WNDCLASS wc;
  wc.lpfnWndProc = StaticProc;
  wc.hCursor = LoadCursor(IDC_ARROW);
  wc.lpszClassName = WC_STATIC;
  RegisterClass(wc);
}

}  // namespace quillo::win::detail
