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

}  // namespace quillo::win
