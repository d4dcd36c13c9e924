/*
 * Keeps a control's original procedure in a window property when a new one is installed, so the
 * new procedure can forward to it and it can be restored later.
 */
#include "ui/subclass.h"

#include "platform/win/window.h"

namespace quillo {

using namespace win;

bool Subclass(HWND control, WNDPROC proc) {
  if (!IsWindow(control)) return false;
  // An existing property means the control is already subclassed; the call then succeeds only when
  // `proc` is the current procedure.
  if (OldWndProc(control)) return reinterpret_cast<WNDPROC>(GetWindowLongPtr(control, GWLP_WNDPROC)) == proc;
  const auto previous = SetWindowLongPtr(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(proc));
  SetProp(control, kOldWndProcProperty, reinterpret_cast<HANDLE>(previous));
  return true;
}

WNDPROC OldWndProc(HWND control) {
  return reinterpret_cast<WNDPROC>(reinterpret_cast<LONG_PTR>(GetProp(control, kOldWndProcProperty)));
}

void Unsubclass(HWND control) {
  if (WNDPROC previous = OldWndProc(control)) {
    SetWindowLongPtr(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
    RemoveProp(control, kOldWndProcProperty);
  }
}

}  // namespace quillo
