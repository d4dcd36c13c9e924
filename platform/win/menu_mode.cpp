// Menu mode: the keyboard side of the soft-key bar and its popups.
#include <algorithm>

#include "platform/win/input.h"
#include "platform/win/keys.h"
#include "platform/win/menu_bar.h"
#include "platform/win/menu_internal.h"
#include "platform/win/message_loop.h"
#include "platform/win/paint.h"
#include "platform/win/system_state.h"
#include "platform/win/window.h"

namespace quillo::win {

namespace detail {

namespace {

// Alt went down with nothing else since: its release enters menu mode.
bool altAlone = false;
// The Alt press that left menu mode: its release must not enter it again.
bool swallowAltUp = false;

// True while the input state records `key` as down; the virtual-key code indexes keyDown directly.
bool Held(int key) { return State().keyDown[static_cast<std::size_t>(key)]; }

// Mnemonics match uppercase virtual-key codes only, so lowercase letter codes never count.
bool IsLetterOrDigit(int key) { return (key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9'); }

// The bar of the active window, when it may take input now.
HWND ActiveBar() {
  const HWND active = GetActiveWindow();
  // Null unless the active window is enabled and has a visible bar with at least one item, so a
  // window disabled by a modal never enters menu mode.
  if (!active || !IsWindowEnabled(active)) return nullptr;
  const HWND bar = SHFindMenuBar(active);
  if (!bar || !IsWindowVisible(bar)) return nullptr;
  auto* s = BarStateOf(bar);
  return s && s->menu && !s->menu->items.empty() ? bar : nullptr;
}

// The bar in menu mode, after dropping a mode whose bar or owner went away
// or was disabled by a modal.
HWND ModeBar() {
  const HWND bar = MenuModeBar();
  if (!bar) return nullptr;
  const HWND owner = IsWindow(bar) ? GetParent(bar) : nullptr;
  if (!BarStateOf(bar) || !owner || !IsWindowEnabled(owner)) {
    // A bar window that still exists goes through CloseMenus, which also leaves menu mode. For a
    // destroyed one, only the stored handle is cleared.
    if (IsWindow(bar)) {
      CloseMenus(bar);
    } else {
      MenuModeBar() = nullptr;
    }
    return nullptr;
  }
  return bar;
}

int ItemCount(HWND popup) { return static_cast<int>(PopupStateOf(popup)->menu->items.size()); }

// The next item from `from` in `step` direction that is not a separator, wrapping.
int NextItem(HWND popup, int from, int step) {
  const Menu& menu = *PopupStateOf(popup)->menu;
  const int count = ItemCount(popup);
  if (count == 0) return -1;
  int i = from;
  // With no current item the walk starts just outside the list, at -1 going down or at count going
  // up. The double modulo keeps the index non-negative: with count 4, from 0 and step -1, ((0 - 1)
  // % 4 + 4) % 4 = 3. After count steps of only separators, -1 is returned.
  if (i < 0) i = step > 0 ? -1 : count;
  for (int n = 0; n < count; ++n) {
    i = ((i + step) % count + count) % count;
    if (!Separator(menu.items[static_cast<std::size_t>(i)])) return i;
  }
  return -1;
}

int CurrentBarItem(HWND bar) {
  const auto* s = BarStateOf(bar);
  // An open popup's item wins over a command-key highlight; -1 when neither.
  return s->open >= 0 ? s->open : s->hot;
}

void MoveAcrossBar(HWND bar, int step) {
  const auto* s = BarStateOf(bar);
  const int count = static_cast<int>(s->menu->items.size());
  // No current item counts as item 0, so Right then goes to item 1. With 3 items, Left from 0
  // gives ((0 - 1) % 3 + 3) % 3 = 2, the last item.
  const int current = std::max(0, CurrentBarItem(bar));
  EnterMenuMode(bar, ((current + step) % count + count) % count);
}

void ChooseBarCommand(HWND bar) {
  const auto* s = BarStateOf(bar);
  const int index = s->hot;
  if (index < 0 || index >= static_cast<int>(s->menu->items.size())) return;
  const Menu::Item& item = s->menu->items[static_cast<std::size_t>(index)];
  if (!Selectable(item)) return;
  const UINT id = item.id;
  const HWND owner = GetParent(bar);
  // The id and owner are read before CloseMenus clears the highlight. Posting, not sending, lets
  // the owner handle the command after the menus are closed and this key has returned.
  CloseMenus(bar);
  PostMessage(owner, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), 0), 0);
}

void Navigate(HWND bar, int key) {
  const HWND popup = InnermostPopup(bar);
  auto* p = popup ? PopupStateOf(popup) : nullptr;
  switch (key) {
    case VK_ESCAPE:
      // Escape backs out one level: a nested popup closes back to its parent, and a bar popup or
      // command highlight leaves menu mode.
      if (p && p->parent) {
        CloseNested(p->parent);
      } else {
        CloseMenus(bar);
      }
      return;
    case VK_MENU:
      // Alt leaves menu mode. swallowAltUp makes MenuModeKey consume its release, so that release
      // neither re-enters the mode nor reaches the window.
      swallowAltUp = true;
      CloseMenus(bar);
      return;
    case VK_F10:
    case VK_APPS: CloseMenus(bar); return;
    case VK_LEFT:
      if (p && p->parent) {
        CloseNested(p->parent);
      } else {
        MoveAcrossBar(bar, -1);
      }
      return;
    case VK_RIGHT:
      // Right opens the highlighted item's nested popup when it has one; otherwise it moves to the
      // next bar item, wrapping.
      if (p && p->hot >= 0 && p->menu->items[static_cast<std::size_t>(p->hot)].popup) {
        ChooseItem(popup, p->hot);
      } else {
        MoveAcrossBar(bar, 1);
      }
      return;
    case VK_UP:
    case VK_DOWN:
      if (p) SetHotItem(popup, NextItem(popup, p->hot, key == VK_DOWN ? 1 : -1));
      return;
    case VK_RETURN:
    case VK_SPACE:
      if (p) {
        // With no highlighted item Enter does nothing; with no popup open, it chooses the bar's
        // highlighted command key.
        if (p->hot >= 0) ChooseItem(popup, p->hot);
      } else {
        ChooseBarCommand(bar);
      }
      return;
    default: break;
  }
  if (!IsLetterOrDigit(key)) return;
  // A plain letter picks from the open popup's mnemonics. With Alt held, or with no popup open, it
  // is matched against the bar and opens that item.
  if (p && !Held(VK_MENU)) {
    const int index = MnemonicItem(*p->menu, key);
    if (index >= 0) ChooseItem(popup, index);
    return;
  }
  const int index = MnemonicItem(*BarStateOf(bar)->menu, key);
  if (index >= 0) EnterMenuMode(bar, index);
}

}  // namespace

void EnterMenuMode(HWND bar, int index) {
  // Closing first means switching items never leaves an earlier popup open. An item with a popup
  // gets its first non-separator item highlighted; a command key becomes the bar's hot item, and
  // the bar becomes the menu-mode bar and is repainted.
  CloseMenus(bar);
  auto* s = BarStateOf(bar);
  if (!s || !s->menu || index < 0 || index >= static_cast<int>(s->menu->items.size())) return;
  if (HWND popup = OpenBarPopup(bar, index)) {
    SetHotItem(popup, NextItem(popup, -1, 1));
    return;
  }
  if (!(s = BarStateOf(bar))) return;
  s->hot = index;
  MenuModeBar() = bar;
  InvalidateRect(bar, nullptr, false);
}

bool MenuModeKey(int key, bool down) {
  // In menu mode every key, down or up, is consumed. A key down after an Alt press clears altAlone
  // at the shared path below, so Alt released after Alt+Tab or Alt+Ctrl does not enter menu mode.
  if (const HWND bar = ModeBar()) {
    if (down) {
      Navigate(bar, key);
    } else if (key == VK_MENU) {
      swallowAltUp = false;
    }
    return true;
  }
  if (key == VK_MENU) {
    if (down) {
      if (!Held(VK_CONTROL) && !Held(VK_SHIFT)) altAlone = true;
      return false;
    }
    const bool enter = altAlone;
    altAlone = false;
    // The release that closed menu mode is consumed after altAlone is cleared, so it cannot enter
    // menu mode again.
    if (swallowAltUp) {
      swallowAltUp = false;
      return true;
    }
    // The release itself still reaches the window, as any key release does.
    if (enter) {
      if (const HWND bar = ActiveBar()) EnterMenuMode(bar, 0);
    }
    return false;
  }
  if (!down) return false;
  altAlone = false;
  const bool ctrl = Held(VK_CONTROL);
  const bool alt = Held(VK_MENU);
  const bool shift = Held(VK_SHIFT);
  // F10 counts only with no modifier, and kKeepsF10Property lets the window keep it. Unlike F10,
  // the Menu key below ignores Shift.
  if (key == VK_F10 && !ctrl && !alt && !shift) {
    const HWND active = GetActiveWindow();
    if (active && GetProp(active, kKeepsF10Property)) return false;
    if (const HWND bar = ActiveBar()) {
      EnterMenuMode(bar, 0);
      return true;
    }
    return false;
  }
  if (key == VK_APPS && !ctrl && !alt) {
    if (const HWND bar = ActiveBar()) {
      EnterMenuMode(bar, 0);
      return true;
    }
    return false;
  }
  // With no bar item for this letter, the key is not consumed and reaches the window.
  if (alt && !ctrl && IsLetterOrDigit(key)) {
    if (const HWND bar = ActiveBar()) {
      const int index = MnemonicItem(*BarStateOf(bar)->menu, key);
      if (index >= 0) {
        EnterMenuMode(bar, index);
        return true;
      }
    }
  }
  return false;
}

void ResetMenuMode() {
  altAlone = false;
  swallowAltUp = false;
  MenuModeBar() = nullptr;
}

void MenuModeFocusLost() {
  altAlone = false;
  swallowAltUp = false;
  EndMenuMode();
}

void MenuModeMouseDown() {
  altAlone = false;
  const HWND bar = ModeBar();
  // Only a command-key highlight with no popup open ends here; with a popup open, the mode is left
  // as it is.
  if (bar && !BarStateOf(bar)->popup) CloseMenus(bar);
}

}  // namespace detail

// barItem uses the same choice as CurrentBarItem. menu and item stay null and -1 when no popup is
// open. A null `info` answers false.
bool GetMenuModeInfo(MenuModeInfo* info) {
  const HWND bar = detail::MenuModeBar();
  auto* s = bar ? detail::BarStateOf(bar) : nullptr;
  if (!info || !s) return false;
  *info = MenuModeInfo{};
  info->bar = bar;
  info->barItem = s->open >= 0 ? s->open : s->hot;
  if (const HWND popup = detail::InnermostPopup(bar)) {
    info->menu = detail::PopupStateOf(popup)->menu;
    info->item = detail::PopupStateOf(popup)->hot;
  }
  return true;
}

void EndMenuMode() {
  // Same split as ModeBar: a live bar is closed through CloseMenus, and a destroyed one only has
  // the handle cleared.
  if (const HWND bar = detail::MenuModeBar()) {
    if (IsWindow(bar)) {
      detail::CloseMenus(bar);
    } else {
      detail::MenuModeBar() = nullptr;
    }
  }
}

}  // namespace quillo::win
