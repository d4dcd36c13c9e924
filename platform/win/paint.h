// Invalidation and painting. Invalidating a window also invalidates the
// matching parts of its children, which paint after it, so a window never
// has to keep out of its children's way.
#pragma once

#include "platform/win/types.h"

namespace quillo::win {

struct PAINTSTRUCT {
  HDC hdc = nullptr;
  bool fErase = false;  // true when the background still needs erasing
  RECT rcPaint;         // the update rectangle, client coordinates
};

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* paint);
bool EndPaint(HWND hwnd, const PAINTSTRUCT* paint);
// A null rectangle: the whole client area.
bool InvalidateRect(HWND hwnd, const RECT* rect, bool erase);
bool ValidateRect(HWND hwnd, const RECT* rect);
// False when nothing is due.
bool GetUpdateRect(HWND hwnd, RECT* rect, bool erase);
// Paints the window now when it has something due.
bool UpdateWindow(HWND hwnd);

inline constexpr UINT RDW_INVALIDATE = 0x0001;
inline constexpr UINT RDW_ERASE = 0x0004;
inline constexpr UINT RDW_VALIDATE = 0x0008;
inline constexpr UINT RDW_ALLCHILDREN = 0x0080;
inline constexpr UINT RDW_UPDATENOW = 0x0100;
inline constexpr UINT RDW_FRAME = 0x0400;
// RDW_UPDATENOW paints the window and its descendants before returning.
bool RedrawWindow(HWND hwnd, const RECT* rect, UINT flags);

// A device context for drawing in the client area outside WM_PAINT.
HDC GetDC(HWND hwnd);
int ReleaseDC(HWND hwnd, HDC dc);

}  // namespace quillo::win
