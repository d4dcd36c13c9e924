/*
 * Keeps track of what needs repainting and turns it into painting. Each window holds a single
 * update rectangle in its client coordinates, an erase flag and a frame-dirty flag; invalidation
 * merges into that rectangle and recurses into the visible children it overlaps. Only top-level
 * windows own an image surface, and a device context for any window is an offset into that
 * surface, clipped to the part its ancestors leave visible. The loop asks NextWindowToPaint for
 * the window to send WM_PAINT to; BeginPaint takes and clears the update area and EndPaint frees
 * the context. Frames, captions and frame scroll bars are drawn here directly, not by window
 * procedures.
 */
#include "platform/win/paint.h"

#include <algorithm>
#include <vector>

#include "platform/win/draw_text.h"
#include "platform/win/gdi.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/message_loop.h"
#include "platform/win/messages.h"
#include "platform/win/paint_internal.h"
#include "platform/win/scroll_bar_painter.h"
#include "platform/win/styles.h"
#include "platform/win/system_state.h"
#include "platform/win/window.h"

namespace quillo::win {

using detail::Find;
using detail::State;
using detail::Window;

namespace detail {

namespace {

// The part of the top-level surface the window may draw on: its own
// rectangle (in top-level coordinates) inside every ancestor's client area.
RECT VisibleArea(const Window& w, bool clientOnly) {
  const POINT offset = OffsetInTopLevel(w);
  RECT area{offset.x, offset.y, offset.x + w.Width(), offset.y + w.Height()};
  if (clientOnly) {
    const RECT client = ClientAreaInWindow(w);
    area = Offset(client, offset.x, offset.y);
  }
  // Each ancestor's client area cuts the rectangle: a child at x 80, 50 wide, inside a parent
  // client that ends at x 100 keeps only 80 to 100.
  for (const Window* a = w.parent; a; a = a->parent) {
    const POINT ao = OffsetInTopLevel(*a);
    area = Intersect(area, Offset(ClientAreaInWindow(*a), ao.x, ao.y));
  }
  return area;
}

// The context's origin is the client's top-left corner in the top-level surface, and the surface
// is created on first use.
HDC ClientDC(Window& w) {
  Window* top = TopLevelOf(&w);
  if (!top->surface) ResizeSurface(*top);
  const POINT offset = OffsetInTopLevel(w);
  const RECT client = ClientAreaInWindow(w);
  HDC dc = NewDeviceContext(top->surface.get(), POINT{offset.x + client.left, offset.y + client.top}, VisibleArea(w, true), w.handle);
  if (w.font) SelectObject(dc, w.font);
  return dc;
}

void PaintAll(Window& w) {
  const HWND hwnd = w.handle;
  if (!IsVisibleTree(w)) return;
  if (w.frameDirty) PaintFrame(w);
  // SendMessage paints at once; the window is looked up again afterwards because its procedure may
  // have destroyed it.
  if (!IsRectEmpty(w.update)) SendMessage(hwnd, WM_PAINT, 0, 0);
  Window* again = Find(hwnd);
  if (!again) return;
  // Cleared even if the procedure never called BeginPaint, so the window is not asked again.
  again->update = RECT{};
  std::vector<HWND> children;
  for (Window* c : again->children) children.push_back(c->handle);
  // Children are kept as handles and each one is looked up again, since painting one child may
  // destroy another.
  for (HWND c : children) {
    if (Window* child = Find(c)) PaintAll(*child);
  }
}

}  // namespace

void MarkScreenChanged() { State().screenChanged = true; }

// clientRect is in client coordinates and is first cut to the client size, so a rectangle wholly
// outside does nothing.
void InvalidateClient(Window& w, RECT clientRect, bool erase) {
  if (!IsVisibleTree(w)) return;
  const RECT client = ClientAreaInWindow(w);
  const RECT bounds{0, 0, RectWidth(client), RectHeight(client)};
  const RECT r = Intersect(clientRect, bounds);
  if (IsRectEmpty(r)) return;
  // The union of two distant small rectangles is their whole bounding box, which is then
  // repainted.
  w.update = Union(w.update, r);
  if (erase) w.erasePending = true;
  MarkScreenChanged();
  for (Window* c : w.children) {
    if (!(c->style & WS_VISIBLE)) continue;
    const RECT overlap = Intersect(r, c->rect);
    if (IsRectEmpty(overlap)) continue;
    c->frameDirty = true;
    const RECT childClient = ClientAreaInWindow(*c);
    // Moves the overlap into the child's client coordinates: a child at (10,20) whose client
    // starts at (1,1) turns overlap (15,25,30,40) into (4,4,19,19).
    InvalidateClient(*c, Offset(overlap, -c->rect.left - childClient.left, -c->rect.top - childClient.top), erase);
  }
}

void InvalidateWhole(Window& w) {
  w.frameDirty = true;
  const RECT client = ClientAreaInWindow(w);
  InvalidateClient(w, RECT{0, 0, RectWidth(client), RectHeight(client)}, true);
  MarkScreenChanged();
}

// rectInParent is in the parent's client coordinates; a window without a parent invalidates
// nothing.
void InvalidateParentArea(Window& w, const RECT& rectInParent) {
  if (w.parent) InvalidateClient(*w.parent, rectInParent, true);
}

void ResizeSurface(Window& w) {
  if (!w.IsTopLevel()) return;
  // Clamped to at least 1 by 1; a new surface is made only when the size changes, starts white,
  // and loses the old picture.
  const int width = std::max(1, w.Width());
  const int height = std::max(1, w.Height());
  if (!w.surface || w.surface->width != width || w.surface->height != height) {
    w.surface = std::make_unique<Image>(width, height, 0xFFFFFF);
  }
}

void PaintFrame(Window& w) {
  w.frameDirty = false;
  Window* top = TopLevelOf(&w);
  if (!top->surface) ResizeSurface(*top);
  const POINT offset = OffsetInTopLevel(w);
  // Unlike ClientDC, the origin is the window's own corner and the clip covers the whole visible
  // window, frame included.
  HDC dc = NewDeviceContext(top->surface.get(), offset, VisibleArea(w, false), w.handle);
  const RECT whole{0, 0, w.Width(), w.Height()};
  const RECT client = ClientAreaInWindow(w);
  RECT inner = whole;
  if ((w.style & WS_BORDER) || (w.exStyle & (WS_EX_CLIENTEDGE | WS_EX_DLGMODALFRAME | WS_EX_STATICEDGE))) {
    const COLORREF frame = (w.exStyle & WS_EX_CLIENTEDGE) ? GetSysColor(COLOR_BTNSHADOW) : GetSysColor(COLOR_WINDOWFRAME);
    HBRUSH brush = CreateSolidBrush(frame);
    FrameRect(dc, &whole, brush);
    DeleteObject(brush);
    InflateRect(&inner, -kBorderWidth, -kBorderWidth);
  }
  // Both bits of WS_CAPTION must be set; the bold caption font is created once and then reused.
  if ((w.style & WS_CAPTION) == WS_CAPTION) {
    const RECT caption{inner.left, inner.top, inner.right, inner.top + kCaptionHeight};
    FillSolidRect(dc, caption, GetSysColor(COLOR_ACTIVECAPTION));
    static HFONT captionFont = CreateFont(kDefaultFontHeight, 0, FW_BOLD);
    if (captionFont) SelectObject(dc, captionFont);
    SetTextColor(dc, GetSysColor(COLOR_CAPTIONTEXT));
    SetBkMode(dc, TRANSPARENT);
    RECT textRect{caption.left + 4, caption.top, caption.right - 4, caption.bottom};
    DrawText(dc, w.text, &textRect, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
  }
  if (w.vscrollShown) {
    // The bar sits just right of the client rectangle and is drawn disabled when either it or the
    // window is disabled.
    const RECT bar{client.right, client.top, client.right + kScrollBarWidth, client.bottom};
    PaintScrollBar(dc, bar, w.vscroll, w.vscroll.enabled && !(w.style & WS_DISABLED));
  }
  FreeDeviceContext(dc);
  MarkScreenChanged();
}

Window* NextWindowToPaint() {
  // Parents before children, lower windows before higher ones.
  struct Walker {
    // Hidden or destroyed windows hide their whole subtree; dirty frames are painted on the way
    // even when the window itself has nothing to update.
    static Window* Visit(Window* w) {
      if (!(w->style & WS_VISIBLE) || w->destroyed) return nullptr;
      if (w->frameDirty) PaintFrame(*w);
      if (!IsRectEmpty(w->update)) return w;
      for (Window* c : w->children) {
        if (Window* found = Visit(c)) return found;
      }
      return nullptr;
    }
  };
  for (Window* top : State().topLevels) {
    if (Window* found = Walker::Visit(top)) return found;
  }
  return nullptr;
}

}  // namespace detail

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* paint) {
  Window* w = Find(hwnd);
  if (!w || !paint) return nullptr;
  if (w->frameDirty) detail::PaintFrame(*w);
  // The update area is taken and cleared before WM_ERASEBKGND and painting, so anything
  // invalidated while painting waits for the next WM_PAINT.
  const RECT update = w->update;
  const bool erase = w->erasePending;
  w->update = RECT{};
  w->erasePending = false;
  HDC dc = detail::ClientDC(*w);
  // The clip becomes the visible client area cut to the update rectangle, moved into surface
  // coordinates.
  dc->clip = Intersect(dc->clip, Offset(update, dc->origin.x, dc->origin.y));
  *paint = PAINTSTRUCT{};
  paint->hdc = dc;
  paint->rcPaint = update;
  paint->fErase = erase;
  if (erase) paint->fErase = SendMessage(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) == 0;
  detail::MarkScreenChanged();
  return dc;
}

// The window argument is ignored; only the context is freed.
bool EndPaint(HWND, const PAINTSTRUCT* paint) {
  if (!paint || !paint->hdc) return false;
  detail::FreeDeviceContext(paint->hdc);
  return true;
}

bool InvalidateRect(HWND hwnd, const RECT* rect, bool erase) {
  Window* w = Find(hwnd);
  if (!w) return false;
  // A null rectangle invalidates the whole client area.
  if (!rect) {
    const RECT client = detail::ClientAreaInWindow(*w);
    detail::InvalidateClient(*w, RECT{0, 0, RectWidth(client), RectHeight(client)}, erase);
  } else {
    detail::InvalidateClient(*w, *rect, erase);
  }
  return true;
}

bool ValidateRect(HWND hwnd, const RECT* rect) {
  Window* w = Find(hwnd);
  if (!w) return false;
  if (!rect) {
    w->update = RECT{};
    w->erasePending = false;
  } else if (IsRectEmpty(Intersect(w->update, *rect)) == false) {
    // Whole rectangles only: the update area is a single rectangle.
    const RECT& r = *rect;
    // Only a rectangle that covers the whole update area validates it: with update (0,0,100,100),
    // validating (0,0,50,100) leaves it unchanged.
    if (r.left <= w->update.left && r.top <= w->update.top && r.right >= w->update.right && r.bottom >= w->update.bottom) {
      w->update = RECT{};
      w->erasePending = false;
    }
  }
  return true;
}

// The erase argument is ignored.
bool GetUpdateRect(HWND hwnd, RECT* rect, bool) {
  const Window* w = Find(hwnd);
  if (!w) return false;
  if (rect) *rect = w->update;
  return !IsRectEmpty(w->update);
}

// Paints this window only, not its children, unlike RDW_UPDATENOW.
bool UpdateWindow(HWND hwnd) {
  Window* w = Find(hwnd);
  if (!w) return false;
  if (w->frameDirty && detail::IsVisibleTree(*w)) detail::PaintFrame(*w);
  if (!IsRectEmpty(w->update) && detail::IsVisibleTree(*w)) SendMessage(hwnd, WM_PAINT, 0, 0);
  if ((w = Find(hwnd)) != nullptr) w->update = RECT{};
  return true;
}

bool RedrawWindow(HWND hwnd, const RECT* rect, UINT flags) {
  Window* w = Find(hwnd);
  if (!w) return false;
  // Invalidation runs before validation, so passing both flags in one call ends with the area
  // validated.
  if (flags & RDW_INVALIDATE) {
    if (flags & RDW_FRAME) w->frameDirty = true;
    InvalidateRect(hwnd, rect, (flags & RDW_ERASE) != 0);
  }
  if (flags & RDW_VALIDATE) ValidateRect(hwnd, rect);
  if (flags & RDW_UPDATENOW) {
    if ((w = Find(hwnd)) != nullptr) detail::PaintAll(*w);
  }
  return true;
}

HDC GetDC(HWND hwnd) {
  Window* w = Find(hwnd);
  if (!w) return nullptr;
  detail::MarkScreenChanged();
  return detail::ClientDC(*w);
}

int ReleaseDC(HWND, HDC dc) {
  // Memory contexts answer 0 and are not freed here.
  if (!dc || dc->memory) return 0;
  detail::FreeDeviceContext(dc);
  return 1;
}

}  // namespace quillo::win
