/*
 * Win32 helpers for dialog controls. One subclass procedure forces a control to repaint whenever
 * it moves, another helper gives the seconds spinner its range and acceleration, and a third
 * stretches a bitmap into a rectangle of a device context.
 */
#include "ui/control_behaviours.h"

#include <iterator>

#include "platform/win/win.h"
#include "ui/subclass.h"

namespace quillo {

using namespace win;

namespace {

LRESULT RepaintOnMoveProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam) {
  // The previous procedure is fetched before WM_DESTROY unsubclasses the control, so the destroy
  // message still reaches it. When there is none, DefWindowProc handles the message.
  const WNDPROC previous = OldWndProc(control);
  if (!previous) return DefWindowProc(control, message, wParam, lParam);
  // A null rectangle with erase set to true redraws the whole client area on its background.
  if (message == WM_MOVE) InvalidateRect(control, nullptr, true);
  if (message == WM_DESTROY) Unsubclass(control);
  return CallWindowProc(previous, control, message, wParam, lParam);
}

}  // namespace

bool SubclassRepaintOnMove(Dialog& dialog, int id) {
  HWND control = GetDlgItem(dialog.hwnd(), id);
  return control && Subclass(control, RepaintOnMoveProc);
}

void SetUpSecondsSpinner(Dialog& dialog) {
  // Each entry is {seconds held, step}: 1 at once, 10 after 1 second, and 100 after 5 seconds.
  static const UDACCEL kSteps[] = {{0, 1}, {1, 10}, {5, 100}};
  HWND spinner = GetDlgItem(dialog.hwnd(), kSecondsSpinnerId);
  if (!spinner) return;
  // The range runs from 0 to kSecondsSpinnerMax; UDM_SETRANGE32 takes the minimum in wParam and
  // the maximum in lParam.
  SendMessage(spinner, UDM_SETRANGE32, 0, kSecondsSpinnerMax);
  SendMessage(spinner, UDM_SETACCEL, std::size(kSteps), reinterpret_cast<LPARAM>(kSteps));
}

void StretchBitmap(HDC dc, const RECT& rect, HBITMAP bitmap) {
  BITMAP info;
  // When GetObject returns 0 the bitmap is unusable, and nothing is drawn.
  if (!dc || !bitmap || GetObject(bitmap, sizeof info, &info) == 0) return;
  HDC source = CreateCompatibleDC(dc);
  // The memory DC's original object is selected back before DeleteDC, so deleting the DC leaves
  // the caller's bitmap in place.
  HGDIOBJ old = SelectObject(source, bitmap);
  StretchBlt(dc, rect.left, rect.top, RectWidth(rect), RectHeight(rect), source, 0, 0, info.bmWidth, info.bmHeight, SRCCOPY);
  SelectObject(source, old);
  DeleteDC(source);
}

}  // namespace quillo
