/*
 * Shared main-window behaviour: at WM_INITDIALOG it builds the soft-key menu bar from the main
 * menu resource, shortens the window by the bar's height and adds a separator and "E&xit" to the
 * first submenu. Its dispatcher then handles close, end of session and the private end and show
 * messages. A close request first asks OnCancel, then posts kEndWindowMessage, which calls End(2).
 * WM_DESTROY destroys the bar and posts the quit message that ends the thread's message loop.
 */
#include "app/handheld_window.h"

#include <cstdint>

#include "app/app_ids.h"
#include "platform/win/win.h"

namespace quillo::app {

using namespace win;

void HandheldWindow::Layout(int, int) {}

void HandheldWindow::CreateMenuBar() {
  SHMENUBARINFO info;
  info.hwndParent = hwnd();
  info.dwFlags = SHCMBF_HMENU;
  info.nToolBarId = kMainMenuResource;
  if (!SHCreateMenuBar(&info)) return;  // the window still works through its buttons
  menuBar_ = info.hwndMB;
  RECT r;
  GetWindowRect(hwnd(), &r);
  MoveWindow(hwnd(), r.left, r.top, r.right, r.bottom - kMenuBarHeight, false);
  // Without a menu handle no Exit item is added, but the bar is still drawn.
  auto menu = reinterpret_cast<HMENU>(SendMessage(menuBar_, SHCMBM_GETMENU, 0, 0));
  if (HMENU first = menu ? GetSubMenu(menu, 0) : nullptr) {
    AppendMenu(first, MF_SEPARATOR, 0, "");
    AppendMenu(first, MF_STRING, kCmdExit, "E&xit");
  }
  DrawMenuBar(menuBar_);
}

LRESULT HandheldWindow::DialogProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SETTINGCHANGE:
      Relayout(message, wParam);
      return 0;
    case WM_DESTROY:
      if (menuBar_ && IsWindow(menuBar_)) DestroyWindow(menuBar_);
      // Clearing the handle makes menuBar() report no bar once the window is gone.
      menuBar_ = nullptr;
      // PostQuitMessage(0) ends the thread's message loop, so destroying this window ends the loop
      // that runs it.
      PostQuitMessage(0);
      return ModelessDialog::DialogProc(message, wParam, lParam);
    case WM_SIZE:
      Relayout(message, wParam);
      // A wParam of 1 is SIZE_MINIMIZED, so a minimised window is not laid out.
      if (wParam != 1) Layout(LOWORD(static_cast<std::uintptr_t>(lParam)), HIWORD(static_cast<std::uintptr_t>(lParam)));
      return OfferToHandlers(message, wParam, lParam);
    case WM_ACTIVATE: return 0;
    case WM_CLOSE:
      // Returning 1 keeps the default handling from destroying the window. The window ends only
      // when OnCancel agrees, and through a posted message, so the end runs after this message
      // returns.
      if (OnCancel()) PostMessage(hwnd(), kEndWindowMessage, 0, 0);
      return 1;
    case WM_ENDSESSION:
      // A nonzero wParam means the session really ends, not a cancelled query.
      if (wParam) End(2);
      return 1;
    case WM_INITDIALOG:
      CreateMenuBar();
      return ModelessDialog::DialogProc(message, wParam, lParam);
    case WM_COMMAND: {
      const int id = LOWORD(wParam);
      if (id == IDOK || id == IDCANCEL) return 1;  // Enter and Escape never end the main window
      if (id == kCmdExit) {
        // Exit goes through WM_CLOSE, so it gets the same OnCancel check as the close box.
        PostMessage(hwnd(), WM_CLOSE, 0, 0);
        return 1;
      }
      return ModelessDialog::DialogProc(message, wParam, lParam);
    }
    case kEndWindowMessage:
      End(2);
      return 1;
    case kShowWindowMessage:
      ShowWindow(hwnd(), SW_SHOW);
      SetForegroundWindow(hwnd());
      return 1;
    default: return ModelessDialog::DialogProc(message, wParam, lParam);
  }
}

}  // namespace quillo::app
