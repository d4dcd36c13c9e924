/*
 * Registers window class "LPC", whose procedure finds an LPC object in the window's first extra
 * word and forwards every message to its WindowProc, or to DefWindowProc when no object is there.
 * Attach stores the object, and the destructor removes it only if the word still points to it.
 * WindowProc turns mouse, size, paint and key messages into the virtual hooks. It tracks mouse
 * enter and leave and caches the client size that Paint receives.
 */
#include "ui/lpc.h"

#include "platform/win/win.h"
#include "ui/modeless_dialog.h"

namespace quillo {

using namespace win;

namespace {

LRESULT LpcClassProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // The object slot is zeroed on creation, so WM_CREATE and every message before Attach go to
  // DefWindowProc.
  if (message == WM_CREATE) SetWindowLongPtr(hwnd, 0, 0);
  if (auto* control = reinterpret_cast<LPC*>(GetWindowLongPtr(hwnd, 0))) return control->WindowProc(hwnd, message, wParam, lParam);
  return DefWindowProc(hwnd, message, wParam, lParam);
}

}  // namespace

LPC::LPC() {
  WNDCLASS wc;
  wc.lpfnWndProc = LpcClassProc;
  wc.cbWndExtra = sizeof(LPC*);
  wc.hCursor = LoadCursor(IDC_ARROW);
  wc.lpszClassName = kLpcClassName;
  RegisterClass(wc);  // a second registration changes nothing
}

LPC::~LPC() {
  if (IsWindow(hwnd_) && GetWindowLongPtr(hwnd_, 0) == reinterpret_cast<LONG_PTR>(this)) SetWindowLongPtr(hwnd_, 0, 0);
}

void LPC::OnMouseEnter() {}
void LPC::OnMouseLeave() {}
void LPC::OnMouseMove(int, int) {}
void LPC::OnButtonDown(int, int) {}
void LPC::OnButtonUp(int, int) {}
bool LPC::OnKey(int) { return false; }

// The client size is read here because any earlier WM_SIZE went to DefWindowProc before an object
// was attached.
bool LPC::Attach(HWND dialog, int id) {
  HWND control = GetDlgItem(dialog, id);
  if (!control) return false;
  hwnd_ = control;
  RECT client;
  GetClientRect(control, &client);
  clientWidth_ = RectWidth(client);
  clientHeight_ = RectHeight(client);
  SetWindowLongPtr(control, 0, reinterpret_cast<LONG_PTR>(this));
  return true;
}

LRESULT LPC::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_MOUSEMOVE:
      if (!mouseInside_) {
        TRACKMOUSEEVENT request;
        request.dwFlags = TME_LEAVE;
        request.hwndTrack = hwnd;
        // A TME_LEAVE request yields a single WM_MOUSELEAVE and then lapses, so it is made again
        // on the first move after each entry; mouseInside_ pairs every OnMouseEnter with one
        // OnMouseLeave.
        TrackMouseEvent(&request);
        OnMouseEnter();
        mouseInside_ = true;
      }
      OnMouseMove(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
      return 0;
    case WM_LBUTTONDOWN: OnButtonDown(LOWORD(static_cast<std::uintptr_t>(lParam)), HIWORD(static_cast<std::uintptr_t>(lParam))); return 0;
    case WM_LBUTTONUP: OnButtonUp(LOWORD(static_cast<std::uintptr_t>(lParam)), HIWORD(static_cast<std::uintptr_t>(lParam))); return 0;
    case WM_MOUSELEAVE:
      if (mouseInside_) {
        OnMouseLeave();
        mouseInside_ = false;
      }
      return 0;
    case WM_SIZE: {
      RECT client;
      GetClientRect(hwnd, &client);
      clientWidth_ = RectWidth(client);
      clientHeight_ = RectHeight(client);
      return 0;
    }
    case WM_ENABLE: InvalidateRect(hwnd, nullptr, false); return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      RECT update = ps.rcPaint;
      // The right edge is clipped to the cached width and the left edge to 0 before Paint.
      if (update.right > clientWidth_) update.right = clientWidth_;
      if (update.left < 0) update.left = 0;
      Paint(dc, update, clientWidth_);
      EndPaint(hwnd, &ps);
      return 0;
    }
    // The background is never erased, so Paint must cover the whole update rectangle.
    case WM_ERASEBKGND: return 1;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      // Bit 30 of lParam is set for auto-repeat, so only the first press reaches OnKey, with the
      // modifier flags OR'ed into the key code; keys OnKey does not handle go to DefWindowProc.
      if (!(lParam & (1 << 30)) && OnKey(static_cast<int>(wParam) | KeyModifierFlags())) return 1;
      return DefWindowProc(hwnd, message, wParam, lParam);
    default: return DefWindowProc(hwnd, message, wParam, lParam);
  }
}

}  // namespace quillo
