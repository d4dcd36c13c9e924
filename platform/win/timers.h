// Timers: WM_TIMER messages made by the loop when a timer is due and the
// queue is empty. A timer that falls behind fires once, not once per period.
#pragma once

#include "platform/win/types.h"

namespace quillo::win {

// With a window: (re)starts the window's timer `id` and answers it. Without
// a window: a thread timer with a new id, answered.
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT periodMs, TIMERPROC proc = nullptr);
bool KillTimer(HWND hwnd, UINT_PTR id);
// Milliseconds of the window system's clock.
DWORD GetTickCount();

}  // namespace quillo::win
