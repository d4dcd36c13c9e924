// Small behaviours added to standard controls of the dialogs: repainting a
// control whenever it moves, the autosend seconds spinner, and stretching a
// bitmap into a rectangle.
#pragma once

#include "platform/win/types.h"
#include "ui/dialog.h"

namespace quillo {

inline constexpr int kSecondsSpinnerId = 104;
inline constexpr int kSecondsSpinnerMax = 3600;

// Makes the dialog's control `id` repaint itself whenever it is moved, as
// labels drawn over a background must. Installed once; false when there is
// no such control or it is subclassed for something else.
bool SubclassRepaintOnMove(Dialog& dialog, int id);

// Up-down control 104: 0 to 3600 seconds; held, it steps by 1, after one
// second by 10 and after five seconds by 100.
void SetUpSecondsSpinner(Dialog& dialog);

// Copies the whole bitmap into `rect`, scaled.
void StretchBitmap(win::HDC dc, const win::RECT& rect, win::HBITMAP bitmap);

}  // namespace quillo
