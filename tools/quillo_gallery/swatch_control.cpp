/*
 * Paints the swatch as four equal vertical colour bands, adds a white frame while the mouse is
 * over it and a small white cross at the last click. Mouse enter, leave and click only invalidate
 * the whole control; the click also records its point and calls the callback given at
 * construction, so painting always works from the stored mark.
 */
#include "tools/quillo_gallery/swatch_control.h"

#include "platform/win/win.h"

namespace quillo::gallery {

using namespace win;

void SwatchControl::Paint(HDC dc, const RECT& update, int clientWidth) {
  static const COLORREF kBands[] = {RGB(0, 39, 68), RGB(153, 204, 102), RGB(192, 0, 85), RGB(167, 174, 166)};
  const int bands = 4;
  for (int i = 0; i < bands; ++i) {
    // Integer edges: at width 98 the bands are 0-24, 24-49, 49-73 and 73-98, so the last band
    // always ends at the full width.
    const RECT band{clientWidth * i / bands, 0, clientWidth * (i + 1) / bands, clientHeight()};
    const RECT visible = Intersect(band, update);
    if (!IsRectEmpty(visible)) FillSolidRect(dc, visible, kBands[i]);
  }
  if (mouseInside()) {
    HBRUSH white = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    const RECT all{0, 0, clientWidth, clientHeight()};
    FrameRect(dc, &all, white);
  }
  // The mark stays at -1 until the first click, so no cross is drawn before it.
  if (markX_ >= 0) {
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
    HGDIOBJ old = SelectObject(dc, pen);
    // LineTo leaves out its end point, so each arm covers from 4 before to 4 after the click
    // point.
    MoveToEx(dc, markX_ - 4, markY_, nullptr);
    LineTo(dc, markX_ + 5, markY_);
    MoveToEx(dc, markX_, markY_ - 4, nullptr);
    LineTo(dc, markX_, markY_ + 5);
    SelectObject(dc, old);
    DeleteObject(pen);
  }
}

void SwatchControl::OnMouseEnter() { InvalidateRect(hwnd(), nullptr, false); }
void SwatchControl::OnMouseLeave() { InvalidateRect(hwnd(), nullptr, false); }

void SwatchControl::OnButtonDown(int x, int y) {
  markX_ = x;
  markY_ = y;
  InvalidateRect(hwnd(), nullptr, false);
  if (onClick_) onClick_(x, y);
}

}  // namespace quillo::gallery
