#include "platform/win/menu_bar.h"

#include <algorithm>

#include "platform/text.h"

#include "platform/win/controls/control_support.h"
#include "platform/win/draw_text.h"
#include "platform/win/font_face.h"
#include "platform/win/gdi.h"
#include "platform/win/geometry.h"
#include "platform/win/input.h"
#include "platform/win/menu_object.h"
#include "platform/win/menus.h"
#include "platform/win/message_loop.h"
#include "platform/win/paint.h"
#include "platform/win/window.h"

namespace quillo::win {

namespace detail {

namespace {

constexpr const char* kPopupClass = "popupmenu";
constexpr int kItemHeight = 18;
constexpr int kSeparatorHeight = 7;
constexpr int kMarkWidth = 16;
constexpr COLORREF kBarColor = RGB(34, 44, 60);

class MenuBarState final : public WindowExtension {
 public:
  ~MenuBarState() override { DestroyMenu(menu); }
  HMENU menu = nullptr;
  HWND popup = nullptr;
  int open = -1;
};

class PopupState final : public WindowExtension {
 public:
  HMENU menu = nullptr;
  HWND bar = nullptr;
  HWND owner = nullptr;
  int hot = -1;
};

HFONT MenuFont() { return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)); }

int KeyCount(const MenuBarState& s) { return s.menu ? std::max(1, static_cast<int>(s.menu->items.size())) : 1; }

RECT KeyRect(HWND bar, const MenuBarState& s, int index) {
  const RECT client = ClientRect(bar);
  const int count = KeyCount(s);
  const int width = RectWidth(client) / count;
  return RECT{index * width, 0, index == count - 1 ? client.right : (index + 1) * width, client.bottom};
}

int ItemTop(const Menu& menu, int index) {
  int y = 0;
  for (int i = 0; i < index; ++i) y += (menu.items[static_cast<std::size_t>(i)].flags & MF_SEPARATOR) ? kSeparatorHeight : kItemHeight;
  return y;
}

int ItemAt(const Menu& menu, int y) {
  int top = 0;
  for (std::size_t i = 0; i < menu.items.size(); ++i) {
    const int height = (menu.items[i].flags & MF_SEPARATOR) ? kSeparatorHeight : kItemHeight;
    if (y >= top && y < top + height) return static_cast<int>(i);
    top += height;
  }
  return -1;
}

bool Selectable(const Menu::Item& item) { return !(item.flags & (MF_SEPARATOR | MF_GRAYED | MF_DISABLED)); }

void ClosePopup(HWND bar) {
  auto* s = ExtensionOf<MenuBarState>(bar);
  if (!s || !s->popup) return;
  const HWND popup = s->popup;
  s->popup = nullptr;
  s->open = -1;
  if (GetCapture() == popup) ReleaseCapture();
  DestroyWindow(popup);
  InvalidateRect(bar, nullptr, false);
}

void OpenPopup(HWND bar, int index) {
  auto* s = ExtensionOf<MenuBarState>(bar);
  if (!s || !s->menu || index < 0 || index >= static_cast<int>(s->menu->items.size())) return;
  Menu::Item& key = s->menu->items[static_cast<std::size_t>(index)];
  const HWND owner = GetParent(bar);
  if (!key.popup) {
    if (Selectable(key)) PostMessage(owner, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(key.id), 0), 0);
    return;
  }
  HMENU popupMenu = key.popup.get();
  SendMessage(owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popupMenu), index);
  if (!(s = ExtensionOf<MenuBarState>(bar))) return;
  HFONT font = MenuFont();
  int width = 60;
  for (const Menu::Item& item : popupMenu->items) {
    if (font && !(item.flags & MF_SEPARATOR)) width = std::max(width, font->face->Measure(ToCodePoints(item.text)) + 2 * kMarkWidth);
  }
  const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
  width = std::min(width + 2, screenWidth);
  const int height = ItemTop(*popupMenu, static_cast<int>(popupMenu->items.size())) + 2;
  RECT keyRect = KeyRect(bar, *s, index);
  RECT barRect;
  GetWindowRect(bar, &barRect);
  int left = barRect.left + keyRect.left;
  if (left + width > screenWidth) left = screenWidth - width;
  const int top = std::max(0, static_cast<int>(barRect.top) - height);
  const HWND popup = CreateWindowEx(WS_EX_TOPMOST | WS_EX_NOACTIVATE, kPopupClass, "", WS_POPUP | WS_BORDER, left, top, width, height, owner);
  if (!popup) return;
  auto* p = ExtensionOf<PopupState>(popup);
  p->menu = popupMenu;
  p->bar = bar;
  p->owner = owner;
  s->popup = popup;
  s->open = index;
  ShowWindow(popup, SW_SHOWNA);
  SetCapture(popup);
  InvalidateRect(bar, nullptr, false);
}

std::string Shown(const std::string& text) {
  // Only the text before a tab shows; accelerator hints are not drawn.
  return text.substr(0, text.find('\t'));
}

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
        if (i == s->open) FillSolidRect(dc, key, GetSysColor(COLOR_HIGHLIGHT));
        if (i > 0) FillSolidRect(dc, RECT{key.left, 5, key.left + 1, client.bottom - 5}, RGB(90, 100, 120));
        SetTextColor(dc, Selectable(item) || item.popup ? RGB(255, 255, 255) : RGB(130, 130, 130));
        DrawText(dc, Shown(item.text), &key, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
      }
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND: return 1;
    case WM_LBUTTONDOWN: {
      const int x = GET_X_LPARAM(lParam);
      const int count = KeyCount(*s);
      const int index = std::clamp(x / std::max<int>(1, RectWidth(ClientRect(hwnd)) / count), 0, count - 1);
      const bool wasOpen = s->open == index;
      ClosePopup(hwnd);
      if (!wasOpen) OpenPopup(hwnd, index);
      return 0;
    }
    case WM_DESTROY: ClosePopup(hwnd); return 0;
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
        const bool hot = i == p->hot && Selectable(item);
        if (hot) FillSolidRect(dc, row, GetSysColor(COLOR_HIGHLIGHT));
        const COLORREF ink = !Selectable(item) ? GetSysColor(COLOR_GRAYTEXT) : hot ? GetSysColor(COLOR_HIGHLIGHTTEXT) : GetSysColor(COLOR_MENUTEXT);
        SetTextColor(dc, ink);
        if (item.flags & MF_CHECKED) {
          const int cy = top + kItemHeight / 2;
          if (item.flags & MFT_RADIOCHECK) {
            HBRUSH dot = CreateSolidBrush(ink);
            HGDIOBJ oldBrush = SelectObject(dc, dot);
            HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
            Ellipse(dc, 5, cy - 3, 11, cy + 3);
            SelectObject(dc, oldBrush);
            SelectObject(dc, oldPen);
            DeleteObject(dot);
          } else {
            HPEN pen = CreatePen(PS_SOLID, 2, ink);
            HGDIOBJ old = SelectObject(dc, pen);
            MoveToEx(dc, 4, cy, nullptr);
            LineTo(dc, 7, cy + 3);
            LineTo(dc, 12, cy - 3);
            SelectObject(dc, old);
            DeleteObject(pen);
          }
        }
        RECT text{kMarkWidth, top, client.right - 4, top + kItemHeight};
        DrawText(dc, Shown(item.text), &text, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
      }
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_MOUSEMOVE: {
      const POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      const int index = PtInRect(ClientRect(hwnd), pt) ? ItemAt(*p->menu, pt.y) : -1;
      if (index != p->hot) {
        p->hot = index;
        InvalidateRect(hwnd, nullptr, false);
      }
      return 0;
    }
    case WM_LBUTTONDOWN:
      if (!PtInRect(ClientRect(hwnd), POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)})) ClosePopup(p->bar);
      return 0;
    case WM_LBUTTONUP: {
      const POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      if (!PtInRect(ClientRect(hwnd), pt)) return 0;
      const int index = ItemAt(*p->menu, pt.y);
      if (index < 0) return 0;
      const Menu::Item& item = p->menu->items[static_cast<std::size_t>(index)];
      if (!Selectable(item) || item.popup) return 0;
      const UINT id = item.id;
      const HWND owner = p->owner;
      ClosePopup(p->bar);
      PostMessage(owner, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), 0), 0);
      return 0;
    }
    case WM_CAPTURECHANGED:
      if (reinterpret_cast<HWND>(lParam) != hwnd) {
        if (auto* bar = ExtensionOf<MenuBarState>(p->bar); bar && bar->popup == hwnd) ClosePopup(p->bar);
      }
      return 0;
    default: return DefWindowProc(hwnd, message, wParam, lParam);
  }
}

}  // namespace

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

HWND CreateMenuBar(HWND owner, HMENU menu) {
  if (!IsWindow(owner) || !menu) return nullptr;
  const int width = GetSystemMetrics(SM_CXSCREEN);
  const int height = GetSystemMetrics(SM_CYSCREEN);
  const HWND bar = CreateWindowEx(WS_EX_TOPMOST | WS_EX_NOACTIVATE, kMenuBarClass, "", WS_POPUP | WS_VISIBLE, 0, height - kMenuBarHeight,
                                  width, kMenuBarHeight, owner, 0, menu);
  if (!bar) DestroyMenu(menu);
  return bar;
}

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
    if (!top->destroyed && EqualsIgnoreCase(top->windowClass->name, kMenuBarClass) && top->owner == owner) return top->handle;
  }
  return nullptr;
}

bool DrawMenuBar(HWND bar) { return InvalidateRect(bar, nullptr, false); }

}  // namespace quillo::win
