// Menus: popups of commands with separators, check and radio marks and
// enabling; built in code or loaded from menu resources.
#pragma once

#include <string>
#include <string_view>

#include "platform/win/resources.h"
#include "platform/win/types.h"

namespace quillo::win {

inline constexpr UINT MF_STRING = 0x0000;
inline constexpr UINT MF_BYCOMMAND = 0x0000;
inline constexpr UINT MF_BYPOSITION = 0x0400;
inline constexpr UINT MF_ENABLED = 0x0000;
inline constexpr UINT MF_GRAYED = 0x0001;
inline constexpr UINT MF_DISABLED = 0x0002;
inline constexpr UINT MF_UNCHECKED = 0x0000;
inline constexpr UINT MF_CHECKED = 0x0008;
inline constexpr UINT MF_POPUP = 0x0010;
inline constexpr UINT MFT_RADIOCHECK = 0x0200;
inline constexpr UINT MF_SEPARATOR = 0x0800;
inline constexpr UINT kMenuFailed = 0xFFFFFFFF;

HMENU CreateMenu();
HMENU CreatePopupMenu();
// Destroys the menu with its popups.
bool DestroyMenu(HMENU menu);
// With MF_POPUP, `idOrPopup` is an HMENU that the menu then owns.
bool AppendMenu(HMENU menu, UINT flags, UINT_PTR idOrPopup, std::string_view text);
bool InsertMenu(HMENU menu, UINT position, UINT flags, UINT_PTR idOrPopup, std::string_view text);
// Removes an item; DeleteMenu also destroys its popup.
bool DeleteMenu(HMENU menu, UINT item, UINT flags);
bool RemoveMenu(HMENU menu, UINT item, UINT flags);
// By command (searching popups too) or by position. Answer the previous
// state (MF_GRAYED / MF_CHECKED), or kMenuFailed when there is no such item.
UINT EnableMenuItem(HMENU menu, UINT item, UINT flags);
UINT CheckMenuItem(HMENU menu, UINT item, UINT flags);
// Checks `check` with a radio mark and clears the other items first..last of its popup.
bool CheckMenuRadioItem(HMENU menu, UINT first, UINT last, UINT check, UINT flags);
HMENU GetSubMenu(HMENU menu, int position);
int GetMenuItemCount(HMENU menu);
UINT GetMenuItemID(HMENU menu, int position);
UINT GetMenuState(HMENU menu, UINT item, UINT flags);
std::string GetMenuString(HMENU menu, UINT item, UINT flags);
// A new menu from a menu resource; null when there is none.
HMENU LoadMenu(const ResourceId& id);

}  // namespace quillo::win
