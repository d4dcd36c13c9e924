// The soft-key menu bar: a 26-pixel strip at the bottom of the screen that
// shows the top-level items of a menu; each opens its popup above the bar,
// and a chosen command reaches the owner as WM_COMMAND.
#pragma once

#include "platform/win/types.h"

namespace quillo::win {

inline constexpr int kMenuBarHeight = 26;
inline constexpr const char* kMenuBarClass = "menu_worker";

inline constexpr DWORD SHCMBF_EMPTYBAR = 0x0001;
inline constexpr DWORD SHCMBF_HIDDEN = 0x0002;
inline constexpr DWORD SHCMBF_HMENU = 0x0010;  // nToolBarId names a menu resource

struct SHMENUBARINFO {
  DWORD cbSize = sizeof(SHMENUBARINFO);
  HWND hwndParent = nullptr;
  DWORD dwFlags = 0;
  UINT nToolBarId = 0;
  HWND hwndMB = nullptr;  // set by SHCreateMenuBar
};

// Creates the bar for `info->hwndParent` from menu resource nToolBarId;
// false when the resource is missing.
bool SHCreateMenuBar(SHMENUBARINFO* info);
// The bar of `owner`, or null.
HWND SHFindMenuBar(HWND owner);
// A bar showing `menu`, which the bar then owns.
HWND CreateMenuBar(HWND owner, HMENU menu);
bool DrawMenuBar(HWND bar);

// Menu mode: Alt pressed and released alone, F10 or the Menu key highlight
// the first item of the active window's bar (opening it when it is a popup);
// Alt+letter opens the item with that '&' letter. While in menu mode, or
// while any popup is open, the menus own the keyboard.
//
// A top-level window that keeps F10 for itself (Quillo's main window records
// with it) sets this property to a nonzero value: F10 then goes on to the
// window as an ordinary key. Alt and the Menu key still open its bar.
inline constexpr const char* kKeepsF10Property = "KeepsF10";

struct MenuModeInfo {
  HWND bar = nullptr;
  int barItem = -1;      // the highlighted or open item of the bar
  HMENU menu = nullptr;  // the deepest open popup's menu, or null
  int item = -1;         // the highlighted item of that popup, or -1
};
// False when no menu is open and the bar is not in menu mode.
bool GetMenuModeInfo(MenuModeInfo* info);
// Closes every open menu and leaves menu mode.
void EndMenuMode();

}  // namespace quillo::win
