// The classes every program has: the standard controls, dialogs and menus.
#include "platform/win/controls/control_support.h"
#include "platform/win/dialogs.h"
#include "platform/win/input.h"
#include "platform/win/window.h"

namespace quillo::win::detail {

// Passed to SetFocusObserver when the dialog class is registered.
void RememberFocus(HWND focus);

// Dialog windows run DefDlgProc and reserve DLGWINDOWEXTRA bytes of window data.
void RegisterDialogClass() {
  WNDCLASS wc;
  wc.lpfnWndProc = DefDlgProc;
  wc.cbWndExtra = DLGWINDOWEXTRA;
  wc.hCursor = LoadCursor(IDC_ARROW);
  wc.lpszClassName = kDialogClass;
  RegisterClass(wc);
  SetFocusObserver(RememberFocus);
}

void RegisterSystemClasses() {
  // The flag is set before registering, so a second call, including one made during registration,
  // returns at once.
  static bool done = false;
  if (done) return;
  done = true;
  RegisterButtonClass();
  RegisterStaticClass();
  RegisterEditClass();
  RegisterComboBoxClass();
  RegisterListViewClass();
  RegisterUpDownClass();
  RegisterScrollBarClass();
  RegisterDialogClass();
  RegisterMenuClasses();
}

}  // namespace quillo::win::detail
