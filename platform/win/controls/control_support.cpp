/*
 * Helpers shared by the built-in controls: they send WM_COMMAND and WM_NOTIFY notifications to the
 * parent with the control's id, ask the parent for WM_CTLCOLOR colours, and supply small font,
 * client-rectangle and frame-drawing aids. Each helper keeps no state and works from the handles
 * it is given.
 */
#include "platform/win/controls/control_support.h"

#include "platform/win/geometry.h"
#include "platform/win/message_loop.h"
#include "platform/win/paint.h"
#include "platform/win/window.h"

namespace quillo::win::detail {

void NotifyParent(HWND control, WORD code) {
  HWND parent = GetParent(control);
  if (!parent) return;
  // The dialog id is cut to 16 bits so it fits the low word beside the notification code.
  SendMessage(parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(control)), code), reinterpret_cast<LPARAM>(control));
}

// Fills hwndFrom, idFrom and code itself, so callers pass a header with those fields unset; with
// no parent the answer is 0 and nothing is sent.
LRESULT NotifyParent(HWND control, NMHDR* header, UINT code) {
  HWND parent = GetParent(control);
  if (!parent) return 0;
  header->hwndFrom = control;
  header->idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(control));
  header->code = code;
  return SendMessage(parent, WM_NOTIFY, header->idFrom, reinterpret_cast<LPARAM>(header));
}

HBRUSH ParentColors(HWND control, HDC dc, UINT message) {
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  SetBkColor(dc, GetSysColor(COLOR_WINDOW));
  HWND parent = GetParent(control);
  HBRUSH brush = nullptr;
  if (parent) brush = reinterpret_cast<HBRUSH>(SendMessage(parent, message, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(control)));
  // With no parent, or a parent that answers a null brush, the brush comes from the default
  // procedure; the system text colours set above stay unless the parent's handler changed them in
  // `dc`.
  if (!brush) brush = reinterpret_cast<HBRUSH>(DefWindowProc(control, message, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(control)));
  return brush;
}

LRESULT SetTextAndRepaint(HWND hwnd, WPARAM wParam, LPARAM lParam) {
  const LRESULT result = DefWindowProc(hwnd, WM_SETTEXT, wParam, lParam);
  InvalidateRect(hwnd, nullptr, true);
  return result;
}

HFONT FontOf(HWND hwnd) {
  auto font = reinterpret_cast<HFONT>(SendMessage(hwnd, WM_GETFONT, 0, 0));
  return font ? font : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

RECT ClientRect(HWND hwnd) {
  RECT r;
  GetClientRect(hwnd, &r);
  return r;
}

// Four one-pixel strips along the inside edges of `r`, so the frame never paints outside it; each
// corner is painted twice.
void Frame(HDC dc, const RECT& r, COLORREF color) {
  FillSolidRect(dc, RECT{r.left, r.top, r.right, r.top + 1}, color);
  FillSolidRect(dc, RECT{r.left, r.bottom - 1, r.right, r.bottom}, color);
  FillSolidRect(dc, RECT{r.left, r.top, r.left + 1, r.bottom}, color);
  FillSolidRect(dc, RECT{r.right - 1, r.top, r.right, r.bottom}, color);
}

}  // namespace quillo::win::detail
