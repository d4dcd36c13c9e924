/*
 * Draws a menu bar along the bottom of the screen, its width split evenly among top-level items,
 * plus chains of popup menus. Bar popups open upward and nested ones open sideways. MenuBarState
 * and PopupState ride on their windows as extensions; each popup links to its bar, owner, parent
 * popup and at most one child. Opening a bar popup sets the menu-mode bar and gives that popup
 * capture for the whole chain. Choosing a command closes everything through CloseMenus and posts
 * WM_COMMAND to the owner. WM_INITMENUPOPUP is sent before sizing, so state is fetched again
 * afterwards.
 */
#include "platform/win/menu_bar.h"

#include <algorithm>
#include <cctype>

#include "platform/text.h"

#include "platform/win/controls/control_support.h"
#include "platform/win/draw_text.h"
#include "platform/win/font_face.h"
#include "platform/win/gdi.h"
#include "platform/win/geometry.h"
#include "platform/win/input.h"
#include "platform/win/menu_internal.h"
#include "platform/win/menu_object.h"
#include "platform/win/mnemonic.h"
#include "platform/win/menus.h"
#include "platform/win/message_loop.h"
#include "platform/win/paint.h"
#include "platform/win/window.h"

namespace quillo::win {

namespace detail {

// The bar owns its menu, which is destroyed together with the bar's state.
MenuBarState::~MenuBarState() { DestroyMenu(menu); }

MenuBarState* BarStateOf(HWND bar) { return ExtensionOf<MenuBarState>(bar); }
PopupState* PopupStateOf(HWND popup) { return ExtensionOf<PopupState>(popup); }

// At most one bar is in menu mode; the reference lets callers both set and clear it.
HWND& MenuModeBar() {
  static HWND bar = nullptr;
  return bar;
}

bool Separator(const Menu::Item& item) { return (item.flags & MF_SEPARATOR) != 0; }

// Separators, greyed and disabled items cannot be chosen.
bool Selectable(const Menu::Item& item) { return !(item.flags & (MF_SEPARATOR | MF_GRAYED | MF_DISABLED)); }

// The first non-separator whose mnemonic letter matches wins, so duplicate letters resolve to the
// earlier item; -1 when none matches.
int MnemonicItem(const Menu& menu, int letter) {
  for (std::size_t i = 0; i < menu.items.size(); ++i) {
    if (!Separator(menu.items[i]) && MnemonicLetter(menu.items[i].text) == letter) return static_cast<int>(i);
  }
  return -1;
}

namespace {

constexpr const char* kPopupClass = "popupmenu";
constexpr int kItemHeight = 18;
constexpr int kSeparatorHeight = 7;
constexpr int kMarkWidth = 16;
constexpr int kArrowWidth = 12;
constexpr COLORREF kBarColor = RGB(34, 44, 60);

HFONT MenuFont() { return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)); }

// Never below 1, so an empty bar still divides its width safely.
int KeyCount(const MenuBarState& s) { return s.menu ? std::max(1, static_cast<int>(s.menu->items.size())) : 1; }

// The last key takes the leftover pixels. A 240-pixel bar with 7 keys gives keys 34 wide, and the
// last spans 204 to 240.
RECT KeyRect(HWND bar, const MenuBarState& s, int index) {
  const RECT client = ClientRect(bar);
  const int count = KeyCount(s);
  const int width = RectWidth(client) / count;
  return RECT{index * width, 0, index == count - 1 ? client.right : (index + 1) * width, client.bottom};
}

// Sums the heights of the rows above. For an item, a separator and an item, index 2 starts at 18 +
// 7 = 25.
int ItemTop(const Menu& menu, int index) {
  int y = 0;
  for (int i = 0; i < index; ++i) y += Separator(menu.items[static_cast<std::size_t>(i)]) ? kSeparatorHeight : kItemHeight;
  return y;
}

// The inverse of ItemTop; -1 outside every row.
int ItemAt(const Menu& menu, int y) {
  int top = 0;
  for (std::size_t i = 0; i < menu.items.size(); ++i) {
    const int height = Separator(menu.items[i]) ? kSeparatorHeight : kItemHeight;
    if (y >= top && y < top + height) return static_cast<int>(i);
    top += height;
  }
  return -1;
}

// At least 60 wide, or the widest text plus check margins on both sides and the arrow. Two pixels
// are added for the border, and the width is capped at the screen.
SIZE PopupSize(const Menu& menu) {
  HFONT font = MenuFont();
  int width = 60;
  for (const Menu::Item& item : menu.items) {
    if (font && !Separator(item)) width = std::max(width, font->face->Measure(ToCodePoints(item.text)) + 2 * kMarkWidth + kArrowWidth);
  }
  return SIZE{std::min(width + 2, GetSystemMetrics(SM_CXSCREEN)), ItemTop(menu, static_cast<int>(menu.items.size())) + 2};
}

// Topmost and non-activating, and shown with SW_SHOWNA, so opening a menu never moves activation
// away from the owner.
HWND MakePopup(HMENU menu, HWND bar, HWND owner, HWND parent, int left, int top, SIZE size) {
  const HWND popup = CreateWindowEx(WS_EX_TOPMOST | WS_EX_NOACTIVATE, kPopupClass, "", WS_POPUP | WS_BORDER, left, top, size.cx, size.cy, owner);
  if (!popup) return nullptr;
  auto* p = PopupStateOf(popup);
  p->menu = menu;
  p->bar = bar;
  p->owner = owner;
  p->parent = parent;
  ShowWindow(popup, SW_SHOWNA);
  return popup;
}

// The popup of the chain from `top` whose window holds the screen point, or null.
HWND PopupAt(HWND top, POINT screen) {
  // Later matches overwrite earlier ones, so where popups overlap the deepest one wins.
  HWND found = nullptr;
  for (HWND p = top; p; p = PopupStateOf(p) ? PopupStateOf(p)->child : nullptr) {
    RECT r;
    GetWindowRect(p, &r);
    if (PtInRect(r, screen)) found = p;
  }
  return found;
}

POINT ToScreen(HWND hwnd, LPARAM lParam) {
  POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  ClientToScreen(hwnd, &pt);
  return pt;
}

POINT ToClient(HWND hwnd, POINT screen) {
  ScreenToClient(hwnd, &screen);
  return screen;
}

}  // namespace

// Closes innermost first. The parent is repainted since its open-submenu state changed.
void CloseNested(HWND popup) {
  auto* p = PopupStateOf(popup);
  if (!p || !p->child) return;
  const HWND child = p->child;
  CloseNested(child);
  p->child = nullptr;
  DestroyWindow(child);
  InvalidateRect(popup, nullptr, false);
}

// State is cleared before any window is destroyed. The WM_CAPTURECHANGED caused by ReleaseCapture
// then finds no open popup and does not call back in here.
void CloseMenus(HWND bar) {
  if (MenuModeBar() == bar) MenuModeBar() = nullptr;
  auto* s = BarStateOf(bar);
  if (!s) return;
  if (s->hot >= 0) {
    s->hot = -1;
    InvalidateRect(bar, nullptr, false);
  }
  if (!s->popup) return;
  const HWND popup = s->popup;
  s->popup = nullptr;
  s->open = -1;
  CloseNested(popup);
  if (GetCapture() == popup) ReleaseCapture();
  DestroyWindow(popup);
  InvalidateRect(bar, nullptr, false);
}

// An item without a submenu gives null; the caller decides whether it is a command.
HWND OpenBarPopup(HWND bar, int index) {
  auto* s = BarStateOf(bar);
  if (!s || !s->menu || index < 0 || index >= static_cast<int>(s->menu->items.size())) return nullptr;
  Menu::Item& key = s->menu->items[static_cast<std::size_t>(index)];
  const HWND owner = GetParent(bar);
  if (!key.popup) return nullptr;
  HMENU popupMenu = key.popup.get();
  SendMessage(owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popupMenu), index);
  // The owner's WM_INITMENUPOPUP handler may have destroyed the bar.
  if (!(s = BarStateOf(bar))) return nullptr;
  const SIZE size = PopupSize(*popupMenu);
  RECT keyRect = KeyRect(bar, *s, index);
  RECT barRect;
  GetWindowRect(bar, &barRect);
  int left = barRect.left + keyRect.left;
  // Kept on screen horizontally and opened upward above the bar, never above the top edge.
  if (left + size.cx > GetSystemMetrics(SM_CXSCREEN)) left = GetSystemMetrics(SM_CXSCREEN) - size.cx;
  const int top = std::max(0, static_cast<int>(barRect.top) - static_cast<int>(size.cy));
  const HWND popup = MakePopup(popupMenu, bar, owner, nullptr, left, top, size);
  if (!popup) return nullptr;
  s->popup = popup;
  s->open = index;
  s->hot = -1;
  MenuModeBar() = bar;  // while a popup is open it owns the keyboard
  // Capture sends every click to the popup chain, so a click anywhere can close it.
  SetCapture(popup);
  InvalidateRect(bar, nullptr, false);
  return popup;
}

// An already open child for the same submenu is returned as is. Otherwise it opens beside the
// parent, overlapping by 2 pixels, and flips left when it would pass the right edge.
HWND OpenNestedPopup(HWND popup, int index) {
  auto* p = PopupStateOf(popup);
  if (!p || index < 0 || index >= static_cast<int>(p->menu->items.size())) return nullptr;
  Menu::Item& item = p->menu->items[static_cast<std::size_t>(index)];
  if (!item.popup || !Selectable(item)) return nullptr;
  if (p->child && PopupStateOf(p->child)->menu == item.popup.get()) return p->child;
  CloseNested(popup);
  HMENU menu = item.popup.get();
  SendMessage(p->owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), index);
  if (!(p = PopupStateOf(popup))) return nullptr;
  const SIZE size = PopupSize(*menu);
  RECT parentRect;
  GetWindowRect(popup, &parentRect);
  const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
  const int screenHeight = GetSystemMetrics(SM_CYSCREEN);
  int left = parentRect.right - 2;
  if (left + size.cx > screenWidth) left = std::max(0, static_cast<int>(parentRect.left) - static_cast<int>(size.cx) + 2);
  int top = parentRect.top + 1 + ItemTop(*p->menu, index) - 1;
  // Kept between the screen top and the top of the menu bar.
  top = std::max(0, std::min(top, screenHeight - kMenuBarHeight - static_cast<int>(size.cy)));
  const HWND child = MakePopup(menu, p->bar, p->owner, popup, left, top, size);
  if (child) p->child = child;
  return child;
}

// Repaints only when the highlight actually moves.
void SetHotItem(HWND popup, int index) {
  auto* p = PopupStateOf(popup);
  if (!p || p->hot == index) return;
  p->hot = index;
  InvalidateRect(popup, nullptr, false);
}

HWND InnermostPopup(HWND bar) {
  auto* s = BarStateOf(bar);
  HWND popup = s ? s->popup : nullptr;
  while (popup && PopupStateOf(popup) && PopupStateOf(popup)->child) popup = PopupStateOf(popup)->child;
  return popup;
}

// The highlight moves even onto unselectable items. A submenu opens with its first non-separator
// highlighted. For a command, id and owner are copied first, because CloseMenus destroys this
// popup and its state.
void ChooseItem(HWND popup, int index) {
  auto* p = PopupStateOf(popup);
  if (!p || index < 0 || index >= static_cast<int>(p->menu->items.size())) return;
  const Menu::Item& item = p->menu->items[static_cast<std::size_t>(index)];
  SetHotItem(popup, index);
  if (!Selectable(item)) return;
  if (item.popup) {
    if (HWND child = OpenNestedPopup(popup, index)) {
      const Menu& menu = *PopupStateOf(child)->menu;
      for (std::size_t i = 0; i < menu.items.size(); ++i) {
        if (!Separator(menu.items[i])) {
          SetHotItem(child, static_cast<int>(i));
          break;
        }
      }
    }
    return;
  }
  const UINT id = item.id;
  const HWND owner = p->owner;
  CloseMenus(p->bar);
  PostMessage(owner, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), 0), 0);
}

namespace {

// "Open\tCtrl+O" shows as "Open".
std::string Shown(const std::string& text) {
  // Only the text before a tab shows; accelerator hints are not drawn.
  return text.substr(0, text.find('\t'));
}

// State is attached on WM_CREATE from the create parameter, which CreateMenuBar sets to the menu.
// Messages arriving before that go to DefWindowProc.
LRESULT MenuBarProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* s = ExtensionOf<MenuBarState>(hwnd);
  if (!s && message != WM_CREATE) return DefWindowProc(hwnd, message, wParam, lParam);
  switch (message) {
    case WM_CREATE:
      AttachExtension<MenuBarState>(hwnd)->menu = static_cast<HMENU>(reinterpret_cast<const CREATESTRUCT*>(lParam)->lpCreateParams);
      return 0;
    case SHCMBM_GETMENU: return reinterpret_cast<LRESULT>(s->menu);
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      const RECT client = ClientRect(hwnd);
      FillSolidRect(dc, client, kBarColor);
      SelectObject(dc, MenuFont());
      SetBkMode(dc, TRANSPARENT);
      for (int i = 0; s->menu && i < static_cast<int>(s->menu->items.size()); ++i) {
        const Menu::Item& item = s->menu->items[static_cast<std::size_t>(i)];
        RECT key = KeyRect(hwnd, *s, i);
        if (i == s->open || i == s->hot) FillSolidRect(dc, key, GetSysColor(COLOR_HIGHLIGHT));
        if (i > 0) FillSolidRect(dc, RECT{key.left, 5, key.left + 1, client.bottom - 5}, RGB(90, 100, 120));
        // Items that have a submenu stay white even when not selectable.
        SetTextColor(dc, Selectable(item) || item.popup ? RGB(255, 255, 255) : RGB(130, 130, 130));
        DrawText(dc, Shown(item.text), &key, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
      }
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND: return 1;
    // The key is picked from x, with the divisor kept at least 1. Clicking the open key only
    // closes it; a key without a submenu posts its command.
    case WM_LBUTTONDOWN: {
      const int x = GET_X_LPARAM(lParam);
      const int count = KeyCount(*s);
      const int index = std::clamp(x / std::max<int>(1, RectWidth(ClientRect(hwnd)) / count), 0, count - 1);
      const bool wasOpen = s->open == index;
      CloseMenus(hwnd);
      if (wasOpen) return 0;
      if (!OpenBarPopup(hwnd, index) && s->menu && index < static_cast<int>(s->menu->items.size())) {
        const Menu::Item& key = s->menu->items[static_cast<std::size_t>(index)];
        if (!key.popup && Selectable(key)) PostMessage(GetParent(hwnd), WM_COMMAND, MAKEWPARAM(static_cast<WORD>(key.id), 0), 0);
      }
      return 0;
    }
    // Popups are closed so none outlive their bar.
    case WM_DESTROY: CloseMenus(hwnd); return 0;
    default: return DefWindowProc(hwnd, message, wParam, lParam);
  }
}

LRESULT PopupProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* p = ExtensionOf<PopupState>(hwnd);
  if (!p && message != WM_CREATE) return DefWindowProc(hwnd, message, wParam, lParam);
  switch (message) {
    case WM_CREATE: AttachExtension<PopupState>(hwnd); return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      const RECT client = ClientRect(hwnd);
      FillSolidRect(dc, client, GetSysColor(COLOR_MENU));
      SelectObject(dc, MenuFont());
      SetBkMode(dc, TRANSPARENT);
      for (int i = 0; p->menu && i < static_cast<int>(p->menu->items.size()); ++i) {
        const Menu::Item& item = p->menu->items[static_cast<std::size_t>(i)];
        const int top = ItemTop(*p->menu, i);
        if (item.flags & MF_SEPARATOR) {
          FillSolidRect(dc, RECT{2, top + 3, client.right - 2, top + 4}, GetSysColor(COLOR_BTNSHADOW));
          continue;
        }
        RECT row{0, top, client.right, top + kItemHeight};
        const bool hot = i == p->hot;  // a disabled item shows where the keyboard is, greyed
        if (hot) FillSolidRect(dc, row, GetSysColor(COLOR_HIGHLIGHT));
        // Disabled items stay grey, lighter when highlighted; enabled ones use the menu or
        // highlight text colours.
        const COLORREF ink = !Selectable(item) ? (hot ? GetSysColor(COLOR_BTNFACE) : GetSysColor(COLOR_GRAYTEXT)) : hot ? GetSysColor(COLOR_HIGHLIGHTTEXT) : GetSysColor(COLOR_MENUTEXT);
        SetTextColor(dc, ink);
        if (item.flags & MF_CHECKED) {
          const int cy = top + kItemHeight / 2;
          if (item.flags & MFT_RADIOCHECK) {
            HBRUSH dot = CreateSolidBrush(ink);
            HGDIOBJ oldBrush = SelectObject(dc, dot);
            HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
            // A radio-checked item shows a filled dot drawn with no outline.
            Ellipse(dc, 5, cy - 3, 11, cy + 3);
            SelectObject(dc, oldBrush);
            SelectObject(dc, oldPen);
            DeleteObject(dot);
          } else {
            HPEN pen = CreatePen(PS_SOLID, 2, ink);
            HGDIOBJ old = SelectObject(dc, pen);
            // Other checked items show a two-pixel tick.
            MoveToEx(dc, 4, cy, nullptr);
            LineTo(dc, 7, cy + 3);
            LineTo(dc, 12, cy - 3);
            SelectObject(dc, old);
            DeleteObject(pen);
          }
        }
        RECT text{kMarkWidth, top, client.right - 4 - (item.popup ? kArrowWidth : 0), top + kItemHeight};
        DrawText(dc, Shown(item.text), &text, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
        if (item.popup) {
          const int cy = top + kItemHeight / 2;
          // Four one-pixel columns of height 7, 5, 3 and 1 form a right-pointing arrow.
          for (int dx = 0; dx < 4; ++dx) FillSolidRect(dc, RECT{client.right - 10 + dx, cy - 3 + dx, client.right - 9 + dx, cy + 4 - dx}, ink);
        }
      }
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_MOUSEMOVE: {
      // The top popup holds the capture for the whole chain of nested popups.
      const POINT screen = ToScreen(hwnd, lParam);
      const HWND under = PopupAt(hwnd, screen);
      if (!under) return 0;
      auto* u = PopupStateOf(under);
      const int index = ItemAt(*u->menu, ToClient(under, screen).y);
      SetHotItem(under, index);
      // Hovering a submenu item opens it, and hovering another item closes any open child; off the
      // rows, the child stays.
      if (index >= 0 && u->menu->items[static_cast<std::size_t>(index)].popup) {
        OpenNestedPopup(under, index);
      } else if (u->child && index >= 0) {
        CloseNested(under);
      }
      return 0;
    }
    case WM_LBUTTONDOWN:
      // Capture brings clicks from anywhere here; a click outside every popup of the chain closes
      // the menus.
      if (!PopupAt(hwnd, ToScreen(hwnd, lParam))) CloseMenus(p->bar);
      return 0;
    // Choosing happens on release, over whichever popup is under the pointer.
    case WM_LBUTTONUP: {
      const POINT screen = ToScreen(hwnd, lParam);
      const HWND under = PopupAt(hwnd, screen);
      if (!under) return 0;
      const int index = ItemAt(*PopupStateOf(under)->menu, ToClient(under, screen).y);
      if (index >= 0) ChooseItem(under, index);
      return 0;
    }
    // Losing capture to another window closes the menus, but only for the bar's first popup, which
    // is the one holding capture.
    case WM_CAPTURECHANGED:
      if (reinterpret_cast<HWND>(lParam) != hwnd) {
        if (auto* bar = BarStateOf(p->bar); bar && bar->popup == hwnd) CloseMenus(p->bar);
      }
      return 0;
    default: return DefWindowProc(hwnd, message, wParam, lParam);
  }
}

}  // namespace

// Both classes use the arrow cursor.
void RegisterMenuClasses() {
  WNDCLASS bar;
  bar.lpfnWndProc = MenuBarProc;
  bar.hCursor = LoadCursor(IDC_ARROW);
  bar.lpszClassName = kMenuBarClass;
  RegisterClass(bar);
  WNDCLASS popup;
  popup.lpfnWndProc = PopupProc;
  popup.hCursor = LoadCursor(IDC_ARROW);
  popup.lpszClassName = kPopupClass;
  RegisterClass(popup);
}

}  // namespace detail

// Spans the screen width at the bottom. Once owner and menu pass the check, the bar owns the menu,
// which is destroyed even if creation fails.
HWND CreateMenuBar(HWND owner, HMENU menu) {
  if (!IsWindow(owner) || !menu) return nullptr;
  const int width = GetSystemMetrics(SM_CXSCREEN);
  const int height = GetSystemMetrics(SM_CYSCREEN);
  const HWND bar = CreateWindowEx(WS_EX_TOPMOST | WS_EX_NOACTIVATE, kMenuBarClass, "", WS_POPUP | WS_VISIBLE, 0, height - kMenuBarHeight,
                                  width, kMenuBarHeight, owner, 0, menu);
  if (!bar) DestroyMenu(menu);
  return bar;
}

// SHCMBF_EMPTYBAR makes an empty menu instead of loading nToolBarId; SHCMBF_HIDDEN hides the bar
// after creation.
bool SHCreateMenuBar(SHMENUBARINFO* info) {
  if (!info || !IsWindow(info->hwndParent)) return false;
  HMENU menu = (info->dwFlags & SHCMBF_EMPTYBAR) ? CreateMenu() : LoadMenu(ResourceId(static_cast<int>(info->nToolBarId)));
  if (!menu) return false;
  info->hwndMB = CreateMenuBar(info->hwndParent, menu);
  if (info->hwndMB && (info->dwFlags & SHCMBF_HIDDEN)) ShowWindow(info->hwndMB, SW_HIDE);
  return info->hwndMB != nullptr;
}

HWND SHFindMenuBar(HWND owner) {
  // Several bars may exist (one per dialog): the one owned by `owner`.
  for (const detail::Window* top : detail::State().topLevels) {
    // Class names match case-insensitively, and destroyed windows are skipped.
    if (!top->destroyed && EqualsIgnoreCase(top->windowClass->name, kMenuBarClass) && top->owner == owner) return top->handle;
  }
  return nullptr;
}

// Only repaints the bar.
bool DrawMenuBar(HWND bar) { return InvalidateRect(bar, nullptr, false); }

}  // namespace quillo::win
