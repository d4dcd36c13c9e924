// Subclassing a control: a new window procedure in front of the control's
// own, which is kept in the window property "OldWndProc" so that the new
// procedure can forward to it and put it back when the control goes.
#pragma once

#include "platform/win/types.h"

namespace quillo {

inline constexpr const char* kOldWndProcProperty = "OldWndProc";

// Installs `proc` unless the control is subclassed already; answers whether
// `proc` now runs in front of the control's procedure.
bool Subclass(win::HWND control, win::WNDPROC proc);
// The procedure in front of which the subclass runs (null when none).
win::WNDPROC OldWndProc(win::HWND control);
// Puts the previous procedure back and removes the property.
void Unsubclass(win::HWND control);

}  // namespace quillo
