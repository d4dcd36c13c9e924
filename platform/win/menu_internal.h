// What the soft-key bar, its popups and menu mode share inside platform/win.
#pragma once

#include "platform/win/menu_object.h"
#include "platform/win/types.h"
#include "platform/win/window_object.h"

namespace quillo::win::detail {

class MenuBarState final : public WindowExtension {
 public:
  ~MenuBarState() override;
  HMENU menu = nullptr;
  HWND popup = nullptr;  // the open popup of item `open`
  int open = -1;
  int hot = -1;  // a command key highlighted in menu mode, no popup open
};

class PopupState final : public WindowExtension {
 public:
  HMENU menu = nullptr;
  HWND bar = nullptr;
  HWND owner = nullptr;
  HWND parent = nullptr;  // the popup this one opened from, or null
  HWND child = nullptr;   // the nested popup open from this one, or null
  int hot = -1;
};

MenuBarState* BarStateOf(HWND bar);
PopupState* PopupStateOf(HWND popup);

bool Separator(const Menu::Item& item);
bool Selectable(const Menu::Item& item);
// The index of the item whose text marks `letter` with '&', or -1.
int MnemonicItem(const Menu& menu, int letter);

// Opens the popup of bar item `index`; answers it (null for a command key).
HWND OpenBarPopup(HWND bar, int index);
// Opens the nested popup of item `index` of `popup`.
HWND OpenNestedPopup(HWND popup, int index);
// Closes the bar's popups, leaves menu mode and clears the highlight.
void CloseMenus(HWND bar);
// Closes the popups nested in `popup`.
void CloseNested(HWND popup);
void SetHotItem(HWND popup, int index);
// The deepest open popup of the bar, or null.
HWND InnermostPopup(HWND bar);
// Chooses item `index` of `popup`: a nested popup opens; a disabled item
// stays; a command closes the menus and reaches the owner as WM_COMMAND.
void ChooseItem(HWND popup, int index);
// Chooses or opens bar item `index` from the keyboard, in menu mode.
void EnterMenuMode(HWND bar, int index);

// The bar in menu mode (keyboard goes to it), or null.
HWND& MenuModeBar();

// The input router offers every key to menu mode first: it enters menu mode
// (Alt alone, F10, the Menu key, Alt+mnemonic) and, while in it, takes every
// key. True when the key was used up.
bool MenuModeKey(int key, bool down);
// Forgets menu mode and a pending Alt (between tests).
void ResetMenuMode();
// The program lost the keyboard: forget a pending Alt, close the menus.
void MenuModeFocusLost();
// A mouse button went down: a menu mode without an open popup ends.
void MenuModeMouseDown();

}  // namespace quillo::win::detail
