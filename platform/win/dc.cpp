// Device contexts and their drawing calls.
#include <algorithm>
#include <cstdlib>

#include "platform/win/gdi.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/render.h"
#include "platform/win/system_state.h"

namespace quillo::win {

namespace detail {

// Builds a heap DC over an image it does not own. Device coordinates are shifted by origin, and
// clip is in target coordinates. The stock black pen, white brush and default GUI font start out
// selected.
HDC NewDeviceContext(Image* target, POINT origin, RECT clip, HWND window) {
  auto* dc = new DeviceContext;
  dc->target = target;
  dc->origin = origin;
  dc->clip = clip;
  dc->window = window;
  dc->pen = static_cast<HPEN>(GetStockObject(BLACK_PEN));
  dc->brush = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  dc->font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  return dc;
}

// Drops the selection count of each object still selected, then frees the DC.
void FreeDeviceContext(HDC dc) {
  if (!dc) return;
  if (dc->pen) --dc->pen->selectedIn;
  if (dc->brush) --dc->brush->selectedIn;
  if (dc->font) --dc->font->selectedIn;
  if (dc->bitmap) --dc->bitmap->selectedIn;
  delete dc;
}

}  // namespace detail

namespace {

using detail::ToPixel;

// Device coordinates to target coordinates.
RECT ToTarget(HDC dc, RECT r) { return Offset(r, dc->origin.x, dc->origin.y); }

// Null or hollow brushes and a missing target draw nothing. Pattern brushes are anchored at origin
// plus brush origin, so the pattern lines up across separate fills.
void FillWithBrush(HDC dc, const RECT& deviceRect, HBRUSH brush) {
  if (!dc || !dc->target || !brush || brush->isNull) return;
  const RECT area = ToTarget(dc, deviceRect);
  if (brush->pattern) {
    detail::FillPattern(*dc->target, dc->clip, area, *brush->pattern, dc->origin.x + dc->brushOrigin.x,
                        dc->origin.y + dc->brushOrigin.y);
  } else {
    detail::FillSolid(*dc->target, dc->clip, area, ToPixel(brush->color));
  }
}

// With skipEnd the last pixel is left out, so joined segments do not draw their shared point
// twice. PS_NULL pens draw nothing.
void PenLine(HDC dc, int x0, int y0, int x1, int y1, bool skipEnd) {
  if (!dc->pen || dc->pen->style == PS_NULL) return;
  detail::DrawLine(*dc->target, dc->clip, x0 + dc->origin.x, y0 + dc->origin.y, x1 + dc->origin.x, y1 + dc->origin.y,
                   ToPixel(dc->pen->color), dc->pen->width, skipEnd);
}

// Moves one selection count from the object in the slot to next, which must not be null, and
// reports the old one.
void Swap(HGDIOBJ& slot, HGDIOBJ next, HGDIOBJ* previous) {
  *previous = slot;
  if (slot) --slot->selectedIn;
  slot = next;
  ++next->selectedIn;
}

const Image* SourceImage(HDC source) { return source ? source->target : nullptr; }

}  // namespace

// The argument is ignored. The DC draws into its own 1x1 default bitmap, held in defaultBitmap,
// until a real bitmap is selected.
HDC CreateCompatibleDC(HDC) {
  auto bitmap = std::make_unique<Bitmap>(Image(1, 1, 0));
  HDC dc = detail::NewDeviceContext(&bitmap->image, POINT{0, 0}, RECT{0, 0, 1, 1}, nullptr);
  dc->memory = true;
  dc->bitmap = bitmap.get();
  dc->bitmap->selectedIn++;
  dc->defaultBitmap = std::move(bitmap);
  return dc;
}

bool DeleteDC(HDC dc) {
  // Only memory DCs may be deleted this way; any other DC returns false.
  if (!dc || !dc->memory) return false;
  detail::FreeDeviceContext(dc);
  return true;
}

// Returns the object that was in the slot, or null for a null argument or a bitmap offered to a
// non-memory DC.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
  if (!dc || !object) return nullptr;
  HGDIOBJ previous = nullptr;
  switch (object->kind()) {
    case GdiObject::Kind::kPen: {
      HGDIOBJ slot = dc->pen;
      Swap(slot, object, &previous);
      dc->pen = static_cast<HPEN>(slot);
      break;
    }
    case GdiObject::Kind::kBrush: {
      HGDIOBJ slot = dc->brush;
      Swap(slot, object, &previous);
      dc->brush = static_cast<HBRUSH>(slot);
      break;
    }
    case GdiObject::Kind::kFont: {
      HGDIOBJ slot = dc->font;
      Swap(slot, object, &previous);
      dc->font = static_cast<HFONT>(slot);
      break;
    }
    case GdiObject::Kind::kBitmap: {
      if (!dc->memory) return nullptr;
      HGDIOBJ slot = dc->bitmap;
      Swap(slot, object, &previous);
      dc->bitmap = static_cast<HBITMAP>(slot);
      dc->target = &dc->bitmap->image;
      // Selecting a bitmap resets the clip to its bounds, which drops any earlier
      // IntersectClipRect.
      dc->clip = detail::ImageBounds(dc->bitmap->image);
      break;
    }
  }
  return previous;
}

HGDIOBJ GetCurrentObject(HDC dc, UINT type) {
  if (!dc) return nullptr;
  switch (type) {
    case OBJ_PEN: return dc->pen;
    case OBJ_BRUSH: return dc->brush;
    case OBJ_FONT: return dc->font;
    case OBJ_BITMAP: return dc->bitmap;
    default: return nullptr;
  }
}

COLORREF SetTextColor(HDC dc, COLORREF color) {
  if (!dc) return CLR_INVALID;
  const COLORREF old = dc->textColor;
  // Only the low 24 bits are kept, so the top byte of a COLORREF is dropped.
  dc->textColor = color & 0xFFFFFF;
  return old;
}
COLORREF GetTextColor(HDC dc) { return dc ? dc->textColor : CLR_INVALID; }
COLORREF SetBkColor(HDC dc, COLORREF color) {
  if (!dc) return CLR_INVALID;
  const COLORREF old = dc->bkColor;
  dc->bkColor = color & 0xFFFFFF;
  return old;
}
COLORREF GetBkColor(HDC dc) { return dc ? dc->bkColor : CLR_INVALID; }
int SetBkMode(HDC dc, int mode) {
  // Modes other than TRANSPARENT and OPAQUE are rejected with 0 and leave the DC unchanged.
  if (!dc || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
  const int old = dc->bkMode;
  dc->bkMode = mode;
  return old;
}
int GetBkMode(HDC dc) { return dc ? dc->bkMode : 0; }

bool SetBrushOrgEx(HDC dc, int x, int y, POINT* previous) {
  if (!dc) return false;
  if (previous) *previous = dc->brushOrigin;
  dc->brushOrigin = POINT{x, y};
  return true;
}

bool GetBrushOrgEx(HDC dc, POINT* origin) {
  if (!dc || !origin) return false;
  *origin = dc->brushOrigin;
  return true;
}

int IntersectClipRect(HDC dc, int left, int top, int right, int bottom) {
  if (!dc) return 0;
  // The rectangle is in device coordinates and is moved into target coordinates before it is
  // intersected. The result is 1 when the clip becomes empty and 2 otherwise.
  dc->clip = Intersect(dc->clip, ToTarget(dc, RECT{left, top, right, bottom}));
  return IsRectEmpty(dc->clip) ? 1 : 2;
}

int SaveDC(HDC dc) {
  if (!dc) return 0;
  // Saves clip, pen, brush, font, colours, background mode and brush origin. Bitmap and current
  // position are not saved. The returned depth starts at 1.
  dc->saved.push_back(DeviceContext::Saved{dc->clip, dc->pen, dc->brush, dc->font, dc->textColor, dc->bkColor, dc->bkMode,
                                           dc->brushOrigin});
  return static_cast<int>(dc->saved.size());
}

bool RestoreDC(HDC dc, int saved) {
  if (!dc || dc->saved.empty()) return false;
  // A negative level counts back from the newest save: with 3 saved, -1 gives 3 and -2 gives 2.
  // With -5 the unsigned sum wraps to a huge value, which the next check rejects.
  std::size_t level = saved < 0 ? dc->saved.size() + 1 - static_cast<std::size_t>(-saved) : static_cast<std::size_t>(saved);
  if (level == 0 || level > dc->saved.size()) return false;
  const DeviceContext::Saved s = dc->saved[level - 1];
  // The restored entry and every later one are discarded.
  dc->saved.resize(level - 1);
  dc->clip = s.clip;
  // Objects are put back through SelectObject so their selection counts stay right.
  SelectObject(dc, s.pen);
  SelectObject(dc, s.brush);
  if (s.font) SelectObject(dc, s.font);
  dc->textColor = s.textColor;
  dc->bkColor = s.bkColor;
  dc->bkMode = s.bkMode;
  dc->brushOrigin = s.brushOrigin;
  return true;
}

bool MoveToEx(HDC dc, int x, int y, POINT* previous) {
  if (!dc) return false;
  if (previous) *previous = dc->position;
  dc->position = POINT{x, y};
  return true;
}

bool LineTo(HDC dc, int x, int y) {
  if (!dc || !dc->target) return false;
  // The end point is left undrawn but becomes the current position.
  PenLine(dc, dc->position.x, dc->position.y, x, y, true);
  dc->position = POINT{x, y};
  return true;
}

bool Polyline(HDC dc, const POINT* points, int count) {
  if (!dc || count < 2) return false;
  // Draws from the points alone; the current position is neither used nor changed.
  for (int i = 1; i < count; ++i) PenLine(dc, points[i - 1].x, points[i - 1].y, points[i].x, points[i].y, true);
  return true;
}

int FillRect(HDC dc, const RECT* rect, HBRUSH brush) {
  if (!dc || !rect) return 0;
  FillWithBrush(dc, *rect, brush);
  return 1;
}

int FrameRect(HDC dc, const RECT* rect, HBRUSH brush) {
  if (!dc || !rect || IsRectEmpty(*rect)) return 0;
  const RECT& r = *rect;
  // Four 1-pixel strips inside the rectangle; each corner pixel is filled twice.
  FillWithBrush(dc, RECT{r.left, r.top, r.right, r.top + 1}, brush);
  FillWithBrush(dc, RECT{r.left, r.bottom - 1, r.right, r.bottom}, brush);
  FillWithBrush(dc, RECT{r.left, r.top, r.left + 1, r.bottom}, brush);
  FillWithBrush(dc, RECT{r.right - 1, r.top, r.right, r.bottom}, brush);
  return 1;
}

bool InvertRect(HDC dc, const RECT* rect) {
  if (!dc || !rect) return false;
  detail::InvertArea(*dc->target, dc->clip, ToTarget(dc, *rect));
  return true;
}

bool Rectangle(HDC dc, int left, int top, int right, int bottom) {
  if (!dc) return false;
  // The interior, inset by one pixel, gets the brush. A pen then outlines the last row and column
  // inside the rectangle with end points included; without a pen the brush covers the whole
  // rectangle.
  FillWithBrush(dc, RECT{left + 1, top + 1, right - 1, bottom - 1}, dc->brush);
  if (dc->pen && dc->pen->style != PS_NULL) {
    const POINT corners[5] = {{left, top}, {right - 1, top}, {right - 1, bottom - 1}, {left, bottom - 1}, {left, top}};
    for (int i = 1; i < 5; ++i) PenLine(dc, corners[i - 1].x, corners[i - 1].y, corners[i].x, corners[i].y, false);
  } else {
    FillWithBrush(dc, RECT{left, top, right, bottom}, dc->brush);
  }
  return true;
}

bool Ellipse(HDC dc, int left, int top, int right, int bottom) {
  if (!dc || right - left < 1 || bottom - top < 1) return false;
  const double cx = (left + right - 1) / 2.0;
  const double cy = (top + bottom - 1) / 2.0;
  const double rx = (right - left) / 2.0;
  const double ry = (bottom - top) / 2.0;
  const bool outline = dc->pen && dc->pen->style != PS_NULL;
  // Pixels whose normalised distance d passes (1 - 1/min radius) squared form the outline. A 10x10
  // ellipse has radius 5, giving a band where d > 0.64.
  const double inner = outline ? 1.0 / std::min(rx, ry) : 0.0;
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) {
      const double nx = (x - cx) / rx;
      const double ny = (y - cy) / ry;
      const double d = nx * nx + ny * ny;
      if (d > 1.0) continue;
      const int tx = x + dc->origin.x;
      const int ty = y + dc->origin.y;
      if (outline && d > (1.0 - inner) * (1.0 - inner)) {
        detail::PutPixel(*dc->target, dc->clip, tx, ty, ToPixel(dc->pen->color));
      } else if (dc->brush && !dc->brush->isNull) {
        // Interior pixels are filled one by one through the brush, so pattern brushes stay
        // aligned.
        FillWithBrush(dc, RECT{x, y, x + 1, y + 1}, dc->brush);
      }
    }
  }
  return true;
}

COLORREF SetPixel(HDC dc, int x, int y, COLORREF color) {
  if (!dc) return CLR_INVALID;
  detail::PutPixel(*dc->target, dc->clip, x + dc->origin.x, y + dc->origin.y, ToPixel(color));
  // The requested colour is returned, not the colour stored.
  return color;
}

COLORREF GetPixel(HDC dc, int x, int y) {
  if (!dc || !dc->target) return CLR_INVALID;
  const int tx = x + dc->origin.x;
  const int ty = y + dc->origin.y;
  // Points outside the clip or the image give CLR_INVALID.
  if (!PtInRect(dc->clip, POINT{tx, ty}) || !dc->target->Contains(tx, ty)) return CLR_INVALID;
  return detail::ToColorRef(dc->target->At(tx, ty));
}

bool PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop) {
  if (!dc) return false;
  const RECT r{x, y, x + width, y + height};
  switch (rop) {
    case PATCOPY: FillWithBrush(dc, r, dc->brush); return true;
    case BLACKNESS: detail::FillSolid(*dc->target, dc->clip, ToTarget(dc, r), 0); return true;
    case WHITENESS: detail::FillSolid(*dc->target, dc->clip, ToTarget(dc, r), 0xFFFFFF); return true;
    case DSTINVERT: detail::InvertArea(*dc->target, dc->clip, ToTarget(dc, r)); return true;
    // The brush is rendered into a scratch image the size of the area. Origin (-x, -y) maps the
    // area to (0, 0), and the brush origin is kept so the pattern matches a direct fill. The
    // result is then XORed onto the target.
    case PATINVERT: {
      // A width or height of zero or less still gets a 1-pixel scratch image.
      Image pattern(width > 0 ? width : 1, height > 0 ? height : 1, 0);
      HDC scratch = detail::NewDeviceContext(&pattern, POINT{-x, -y}, detail::ImageBounds(pattern), nullptr);
      scratch->brushOrigin = dc->brushOrigin;
      FillWithBrush(scratch, r, dc->brush);
      detail::FreeDeviceContext(scratch);
      detail::CopyBlock(*dc->target, dc->clip, x + dc->origin.x, y + dc->origin.y, width, height, pattern, 0, 0, SRCINVERT);
      return true;
    }
    default: return false;
  }
}

bool BitBlt(HDC dc, int x, int y, int width, int height, HDC source, int sx, int sy, DWORD rop) {
  if (!dc) return false;
  // Raster ops that use no source are handed to PatBlt, so a null source works for them.
  if (rop == PATCOPY || rop == BLACKNESS || rop == WHITENESS || rop == DSTINVERT || rop == PATINVERT) {
    return PatBlt(dc, x, y, width, height, rop);
  }
  const Image* src = SourceImage(source);
  // Every other op needs a source DC with a target image.
  if (!src) return false;
  detail::CopyBlock(*dc->target, dc->clip, x + dc->origin.x, y + dc->origin.y, width, height, *src, sx + source->origin.x,
                    sy + source->origin.y, rop);
  return true;
}

bool StretchBlt(HDC dc, int x, int y, int width, int height, HDC source, int sx, int sy, int sw, int sh, DWORD rop) {
  if (!dc) return false;
  const Image* src = SourceImage(source);
  if (!src) return false;
  const RECT dst = ToTarget(dc, RECT{x, y, x + width, y + height});
  // Source coordinates are shifted by the source DC's origin.
  const RECT from = Offset(RECT{sx, sy, sx + sw, sy + sh}, source->origin.x, source->origin.y);
  detail::StretchBlock(*dc->target, dc->clip, dst, *src, from, rop);
  return true;
}

bool DrawEdge(HDC dc, RECT* rect, UINT edge, UINT flags) {
  if (!dc || !rect) return false;
  RECT r = *rect;
  // Draws one 1-pixel side along the current rectangle, and only if flags includes that side.
  auto side = [&](UINT which, COLORREF color) {
    const std::uint32_t p = ToPixel(color);
    if ((flags & which) == 0) return;
    RECT line{};
    if (which == BF_LEFT) line = RECT{r.left, r.top, r.left + 1, r.bottom};
    if (which == BF_TOP) line = RECT{r.left, r.top, r.right, r.top + 1};
    if (which == BF_RIGHT) line = RECT{r.right - 1, r.top, r.right, r.bottom};
    if (which == BF_BOTTOM) line = RECT{r.left, r.bottom - 1, r.right, r.bottom};
    detail::FillSolid(*dc->target, dc->clip, ToTarget(dc, line), p);
  };
  auto ring = [&](COLORREF topLeft, COLORREF bottomRight) {
    // BF_MONO draws every side in the window-frame colour, and BF_FLAT in the shadow colour.
    if (flags & (BF_FLAT | BF_MONO)) bottomRight = topLeft = (flags & BF_MONO) ? GetSysColor(COLOR_WINDOWFRAME) : GetSysColor(COLOR_BTNSHADOW);
    side(BF_TOP, topLeft);
    side(BF_LEFT, topLeft);
    side(BF_BOTTOM, bottomRight);
    side(BF_RIGHT, bottomRight);
    // Each ring moves the rectangle inward, so the outer ring is drawn before the inner. Raised
    // outer and inner on {0,0,10,10} with all four sides leave {2,2,8,8}.
    if (flags & BF_LEFT) ++r.left;
    if (flags & BF_TOP) ++r.top;
    if (flags & BF_RIGHT) --r.right;
    if (flags & BF_BOTTOM) --r.bottom;
  };
  if (edge & BDR_RAISEDOUTER) ring(GetSysColor(COLOR_3DLIGHT), GetSysColor(COLOR_3DDKSHADOW));
  if (edge & BDR_SUNKENOUTER) ring(GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
  if (edge & BDR_RAISEDINNER) ring(GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_BTNSHADOW));
  if (edge & BDR_SUNKENINNER) ring(GetSysColor(COLOR_3DDKSHADOW), GetSysColor(COLOR_3DLIGHT));
  // With BF_ADJUST the caller gets back the area left inside the border.
  if (flags & BF_ADJUST) *rect = r;
  return true;
}

bool DrawFocusRect(HDC dc, const RECT* rect) {
  // XORs every other pixel, so drawing the same rectangle twice restores the image.
  if (!dc || !rect || IsRectEmpty(*rect)) return false;
  const RECT r = ToTarget(dc, *rect);
  auto flip = [&](int x, int y) {
    if (PtInRect(dc->clip, POINT{x, y}) && dc->target->Contains(x, y)) dc->target->At(x, y) ^= 0xFFFFFFu;
  };
  for (int x = r.left; x < r.right; x += 2) {
    flip(x, r.top);
    // A one-pixel-high rectangle has its single row flipped once, not twice.
    if (r.bottom - 1 != r.top) flip(x, r.bottom - 1);
  }
  // The sides start at top + 2 to keep the dot spacing after the corner pixel drawn by the top
  // row.
  for (int y = r.top + 2; y < r.bottom - 1; y += 2) {
    flip(r.left, y);
    if (r.right - 1 != r.left) flip(r.right - 1, y);
  }
  return true;
}

void FillSolidRect(HDC dc, const RECT& rect, COLORREF color) {
  if (!dc || !dc->target) return;
  detail::FillSolid(*dc->target, dc->clip, ToTarget(dc, rect), ToPixel(color));
}

}  // namespace quillo::win
