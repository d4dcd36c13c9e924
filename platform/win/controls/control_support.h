// Shared helpers of the built-in controls.
#pragma once

#include <memory>

#include "platform/win/controls.h"
#include "platform/win/gdi.h"
#include "platform/win/system_state.h"

namespace quillo::win::detail {

template <typename T>
T* ExtensionOf(HWND hwnd) {
  Window* w = Find(hwnd);
  return w ? dynamic_cast<T*>(w->extension.get()) : nullptr;
}

template <typename T>
T* AttachExtension(HWND hwnd) {
  Window* w = Find(hwnd);
  if (!w) return nullptr;
  auto extension = std::make_unique<T>();
  T* raw = extension.get();
  w->extension = std::move(extension);
  return raw;
}

// WM_COMMAND (id, code) to the parent, with the control as lParam.
void NotifyParent(HWND control, WORD code);
// WM_NOTIFY to the parent; answers the parent's result.
LRESULT NotifyParent(HWND control, NMHDR* header, UINT code);
// Asks the parent for the colours of `message` (WM_CTLCOLOR...); sets them in `dc`
// and answers the brush to fill with.
HBRUSH ParentColors(HWND control, HDC dc, UINT message);
// WM_SETTEXT through the default procedure, then a repaint.
LRESULT SetTextAndRepaint(HWND hwnd, WPARAM wParam, LPARAM lParam);
// The control's own font, or the default one.
HFONT FontOf(HWND hwnd);
RECT ClientRect(HWND hwnd);
// A one-pixel frame.
void Frame(HDC dc, const RECT& r, COLORREF color);

// Registration of the built-in classes (each in its own file).
void RegisterButtonClass();
void RegisterStaticClass();
void RegisterEditClass();
void RegisterComboBoxClass();
void RegisterListViewClass();
void RegisterUpDownClass();
void RegisterScrollBarClass();
void RegisterDialogClass();
void RegisterMenuClasses();

}  // namespace quillo::win::detail
