/*
 * Positions, stacks, maps and hit-tests windows in the tree held in the shared state. SetWindowPos
 * does the real work: it computes the new rectangle, invalidates what must repaint, resizes
 * top-level surfaces, reorders siblings, then sends WM_MOVE and WM_SIZE synchronously before any
 * show or hide. MoveWindow and the deferred batch both end in SetWindowPos. The coordinate calls
 * all rest on ClientOriginOnScreen and ClientAreaInWindow, and the hit test walks sibling lists
 * from their back, where the topmost window sits.
 */
#include "platform/win/geometry.h"

#include <algorithm>
#include <vector>

#include "platform/win/message_loop.h"
#include "platform/win/messages.h"
#include "platform/win/paint_internal.h"
#include "platform/win/styles.h"
#include "platform/win/system_state.h"
#include "platform/win/window.h"

namespace quillo::win {

using detail::Find;
using detail::State;
using detail::Window;

// Holds the calls in the order they were deferred; nothing moves until EndDeferWindowPos replays
// them.
struct DeferredPositions {
  struct Entry {
    HWND hwnd;
    HWND insertAfter;
    int x, y, cx, cy;
    UINT flags;
  };
  std::vector<Entry> entries;
};

namespace {

// Sibling lists run from bottom (front) to top (back), which is why the hit test scans them in
// reverse. The window is removed first, so it never appears twice. If insertAfter is not in the
// list, or is the window itself, find returns end and the window goes to the top.
void ChangeZOrder(Window* w, HWND insertAfter) {
  auto& list = w->parent ? w->parent->children : State().topLevels;
  list.erase(std::remove(list.begin(), list.end(), w), list.end());
  if (insertAfter == HWND_BOTTOM) {
    list.insert(list.begin(), w);
  } else if (insertAfter == HWND_TOP) {
    list.push_back(w);
  } else {
    Window* after = Find(insertAfter);
    auto at = std::find(list.begin(), list.end(), after);
    // "After" in the stacking sense: below that window, painted before it.
    list.insert(at, w);
  }
  // A child repaints only itself; a top-level change needs the screen recomposited.
  if (w->parent) {
    detail::InvalidateWhole(*w);
  } else {
    detail::MarkScreenChanged();
  }
}

}  // namespace

// Example: old {10,10,110,60}, x=20, y=10, cx=100, cy=50 gives next {20,10,120,60}, so moved is
// true and sized is false. Negative sizes clamp to 0.
bool SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
  Window* w = Find(hwnd);
  if (!w) return false;
  const RECT old = w->rect;
  RECT next = old;
  if (!(flags & SWP_NOMOVE)) next = Offset(next, x - old.left, y - old.top);
  if (!(flags & SWP_NOSIZE)) {
    next.right = next.left + std::max(0, cx);
    next.bottom = next.top + std::max(0, cy);
  }
  const bool moved = next.left != old.left || next.top != old.top;
  const bool sized = RectWidth(next) != RectWidth(old) || RectHeight(next) != RectHeight(old);
  const bool visible = detail::IsVisibleTree(*w);
  if (moved || sized) {
    // The old area is invalidated before the rectangle changes, so whatever the window uncovers
    // gets repainted.
    if (visible && !(flags & SWP_NOREDRAW)) {
      if (w->parent) {
        detail::InvalidateParentArea(*w, old);
      } else {
        detail::MarkScreenChanged();
      }
    }
    w->rect = next;
    if (w->IsTopLevel() && sized) detail::ResizeSurface(*w);
    // A resized top-level is invalidated even under SWP_NOREDRAW, because its new surface has
    // never been painted.
    if (visible && (!(flags & SWP_NOREDRAW) || (w->IsTopLevel() && sized))) detail::InvalidateWhole(*w);
  }
  // Without SWP_NOZORDER, a null insertAfter equals HWND_TOP and raises the window.
  if (!(flags & SWP_NOZORDER)) ChangeZOrder(w, insertAfter);
  if (flags & SWP_FRAMECHANGED) {
    detail::UpdateScrollBarVisibility(*w);
    detail::InvalidateWhole(*w);
  }
  if (moved) {
    const RECT client = detail::ClientAreaInWindow(*w);
    // The lParam is the window rectangle's origin plus the client area's offset inside it.
    SendMessage(hwnd, WM_MOVE, 0, PointToLParam(next.left + client.left, next.top + client.top));
  }
  // The WM_MOVE handler may destroy the window, so it is looked up again before w is used.
  // MAKELPARAM keeps only the low 16 bits of each client dimension.
  if (sized && Find(hwnd)) {
    w = Find(hwnd);
    const RECT client = detail::ClientAreaInWindow(*w);
    SendMessage(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(static_cast<WORD>(RectWidth(client)), static_cast<WORD>(RectHeight(client))));
  }
  if (flags & SWP_SHOWWINDOW) ShowWindow(hwnd, (flags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
  if (flags & SWP_HIDEWINDOW) ShowWindow(hwnd, SW_HIDE);
  return true;
}

// Never changes the stacking order; repaint false becomes SWP_NOREDRAW.
bool MoveWindow(HWND hwnd, int x, int y, int width, int height, bool repaint) {
  return SetWindowPos(hwnd, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

// A negative count reserves nothing; the batch is owned by the caller until EndDeferWindowPos
// frees it.
HDWP BeginDeferWindowPos(int expected) {
  auto* batch = new DeferredPositions;
  batch->entries.reserve(static_cast<std::size_t>(std::max(expected, 0)));
  return batch;
}

// An unknown window frees the whole batch and returns null, so the old handle must not be used
// again. Windows are checked only here; one destroyed before the end makes its SetWindowPos fail.
HDWP DeferWindowPos(HDWP batch, HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
  if (!batch) return nullptr;
  if (!Find(hwnd)) {
    delete batch;
    return nullptr;
  }
  batch->entries.push_back(DeferredPositions::Entry{hwnd, insertAfter, x, y, cx, cy, flags});
  return batch;
}

bool EndDeferWindowPos(HDWP batch) {
  if (!batch) return false;
  bool ok = true;
  // The call comes before && ok, so a failed entry never short-circuits the entries after it.
  for (const auto& e : batch->entries) ok = SetWindowPos(e.hwnd, e.insertAfter, e.x, e.y, e.cx, e.cy, e.flags) && ok;
  delete batch;
  return ok;
}

bool GetWindowRect(HWND hwnd, RECT* rect) {
  const Window* w = Find(hwnd);
  if (!w || !rect) return false;
  *rect = detail::ScreenRect(*w);
  return true;
}

// The result always starts at (0,0) and only carries the client area's size.
bool GetClientRect(HWND hwnd, RECT* rect) {
  const Window* w = Find(hwnd);
  if (!w || !rect) return false;
  const RECT client = detail::ClientAreaInWindow(*w);
  *rect = RECT{0, 0, RectWidth(client), RectHeight(client)};
  return true;
}

bool ClientToScreen(HWND hwnd, POINT* point) {
  const Window* w = Find(hwnd);
  if (!w || !point) return false;
  const POINT origin = detail::ClientOriginOnScreen(*w);
  point->x += origin.x;
  point->y += origin.y;
  return true;
}

bool ScreenToClient(HWND hwnd, POINT* point) {
  const Window* w = Find(hwnd);
  if (!w || !point) return false;
  const POINT origin = detail::ClientOriginOnScreen(*w);
  point->x -= origin.x;
  point->y -= origin.y;
  return true;
}

// A null window stands for the screen, origin (0,0). Example: from origin (100,50) and to origin
// (30,20) give dx=70, dy=30, so (5,5) becomes (75,35). An unknown window returns 0 and leaves the
// points unchanged. The result packs the low 16 bits of dx and dy, so negative offsets appear in
// two's complement.
int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count) {
  POINT fromOrigin{0, 0};
  POINT toOrigin{0, 0};
  if (from) {
    const Window* w = Find(from);
    if (!w) return 0;
    fromOrigin = detail::ClientOriginOnScreen(*w);
  }
  if (to) {
    const Window* w = Find(to);
    if (!w) return 0;
    toOrigin = detail::ClientOriginOnScreen(*w);
  }
  const int dx = fromOrigin.x - toOrigin.x;
  const int dy = fromOrigin.y - toOrigin.y;
  for (UINT i = 0; i < count; ++i) {
    points[i].x += dx;
    points[i].y += dy;
  }
  return static_cast<int>(MAKELONG(static_cast<WORD>(dx), static_cast<WORD>(dy)));
}

// The menu flag is ignored. The caption height is added only when every WS_CAPTION bit is set.
bool AdjustWindowRectEx(RECT* rect, DWORD style, bool, DWORD exStyle) {
  if (!rect) return false;
  if ((style & WS_BORDER) || (exStyle & (WS_EX_CLIENTEDGE | WS_EX_DLGMODALFRAME | WS_EX_STATICEDGE))) {
    InflateRect(rect, detail::kBorderWidth, detail::kBorderWidth);
  }
  if ((style & WS_CAPTION) == WS_CAPTION) rect->top -= detail::kCaptionHeight;
  if (style & WS_VSCROLL) rect->right += detail::kScrollBarWidth;
  return true;
}

namespace {

// Returns w itself when the point lies in its frame outside the client area or over no child.
// Children are tried topmost first. A disabled child at the point stops the search at its parent
// instead of looking at windows behind it.
Window* DeepestAt(Window* w, POINT screen) {
  const POINT origin = detail::ClientOriginOnScreen(*w);
  const RECT client = detail::ClientAreaInWindow(*w);
  const RECT clientOnScreen = Offset(RECT{0, 0, RectWidth(client), RectHeight(client)}, origin.x, origin.y);
  if (!PtInRect(clientOnScreen, screen)) return w;
  for (auto it = w->children.rbegin(); it != w->children.rend(); ++it) {
    Window* c = *it;
    if (!(c->style & WS_VISIBLE) || c->destroyed) continue;
    if (!PtInRect(detail::ScreenRect(*c), screen)) continue;
    if (c->style & WS_DISABLED) return w;
    return DeepestAt(c, screen);
  }
  return w;
}

}  // namespace

// A top-level's rect is compared directly with the screen point. A disabled top-level at the point
// yields null, not a window beneath it.
HWND WindowFromPoint(POINT screen) {
  auto& tops = State().topLevels;
  for (auto it = tops.rbegin(); it != tops.rend(); ++it) {
    Window* w = *it;
    if (!(w->style & WS_VISIBLE) || w->destroyed) continue;
    if (!PtInRect(w->rect, screen)) continue;
    if (w->style & WS_DISABLED) return nullptr;
    return DeepestAt(w, screen)->handle;
  }
  return nullptr;
}

}  // namespace quillo::win
