/*
 * Holds the single SystemState used by the UI thread, together with the helpers that read it.
 * These cover handle lookup, coordinates between a window, its top-level window and the screen,
 * visibility and enabled checks up the parent chain, and choosing the next window to activate.
 * CallProc and CollectGraveyard work as a pair: every procedure runs through CallProc, which
 * counts the nesting depth, and destroyed windows are freed only once that depth is back at zero.
 * The RECT helpers at the end turn any empty result into the zero rectangle.
 */
#include "platform/win/system_state.h"

#include <algorithm>
#include <chrono>

#include "platform/text.h"
#include "platform/win/message_loop.h"
#include "platform/win/messages.h"
#include "platform/win/paint_internal.h"
#include "platform/win/styles.h"
#include "platform/win/window.h"

namespace quillo::win::detail {

namespace {
FocusObserver focusObserver = nullptr;
}  // namespace

bool NoCaseLess::operator()(const std::string& a, const std::string& b) const {
  // Both names are lowercased before comparing, so class lookup ignores case, though for ASCII
  // letters only.
  return ToLowerAscii(a) < ToLowerAscii(b);
}

SystemState& State() {
  static SystemState state;
  return state;
}

Window* Find(HWND hwnd) {
  if (!hwnd) return nullptr;
  auto& windows = State().windows;
  // Handles are keys of the windows map, so a handle that is absent from it gives null.
  auto found = windows.find(reinterpret_cast<std::uintptr_t>(hwnd));
  return found == windows.end() ? nullptr : found->second.get();
}

void RegisterSystemClasses();

WindowClass* FindClass(const std::string& name) {
  // Called before each lookup, so the built-in classes are present from the very first search.
  RegisterSystemClasses();
  auto& classes = State().classes;
  auto found = classes.find(name);
  return found == classes.end() ? nullptr : found->second.get();
}

LRESULT CallProc(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto& state = State();
  // Nested sends made from inside proc raise the depth further, so only the outermost return can
  // free windows.
  ++state.dispatchDepth;
  const LRESULT result = proc(hwnd, message, wParam, lParam);
  --state.dispatchDepth;
  CollectGraveyard();
  return result;
}

void CollectGraveyard() {
  auto& state = State();
  if (state.dispatchDepth == 0 && !state.graveyard.empty()) {
    // Moved out first: freeing a window's extension may destroy other windows.
    auto dead = std::move(state.graveyard);
    // Clearing after the move leaves the vector definitely empty, because a moved-from vector is
    // only in a valid but unspecified state.
    state.graveyard.clear();
    dead.clear();
  }
}

RECT ClientAreaInWindow(const Window& w) {
  RECT r{0, 0, w.Width(), w.Height()};
  // Any border-like style takes kBorderWidth off every side. A 100 x 80 window with WS_BORDER and
  // a full caption gets client {1, 21, 99, 79}, and right becomes 86 when the bar shows.
  if ((w.style & WS_BORDER) || (w.exStyle & (WS_EX_CLIENTEDGE | WS_EX_DLGMODALFRAME | WS_EX_STATICEDGE))) {
    InflateRect(&r, -kBorderWidth, -kBorderWidth);
  }
  if ((w.style & WS_CAPTION) == WS_CAPTION) r.top += kCaptionHeight;
  if (w.vscrollShown) r.right -= kScrollBarWidth;
  // Clamping keeps a window smaller than its frame from reporting a negative client size.
  if (r.right < r.left) r.right = r.left;
  if (r.bottom < r.top) r.bottom = r.top;
  return r;
}

POINT OffsetInTopLevel(const Window& w) {
  POINT p{0, 0};
  const Window* current = &w;
  while (current->parent) {
    const RECT client = ClientAreaInWindow(*current->parent);
    // Each step adds the window's position inside its parent plus the parent's client offset,
    // because children are placed relative to the parent's client area.
    p.x += current->rect.left + client.left;
    p.y += current->rect.top + client.top;
    current = current->parent;
  }
  return p;
}

Window* TopLevelOf(Window* w) {
  while (w && w->parent) w = w->parent;
  return w;
}

RECT ScreenRect(const Window& w) {
  const Window* top = &w;
  while (top->parent) top = top->parent;
  const POINT offset = OffsetInTopLevel(w);
  const int x = top->rect.left + offset.x;
  const int y = top->rect.top + offset.y;
  // The top-level rect is taken as screen coordinates, and the accumulated offset places the child
  // within it.
  return RECT{x, y, x + w.Width(), y + w.Height()};
}

POINT ClientOriginOnScreen(const Window& w) {
  const RECT screen = ScreenRect(w);
  const RECT client = ClientAreaInWindow(w);
  return POINT{screen.left + client.left, screen.top + client.top};
}

bool IsVisibleTree(const Window& w) {
  for (const Window* current = &w; current; current = current->parent) {
    if (!(current->style & WS_VISIBLE) || current->destroyed) return false;
  }
  return true;
}

bool IsEnabledTree(const Window& w) {
  for (const Window* current = &w; current; current = current->parent) {
    if (current->style & WS_DISABLED) return false;
  }
  return true;
}

bool IsDescendant(const Window* ancestor, const Window* w) {
  for (const Window* current = w; current; current = current->parent) {
    if (current == ancestor) return true;
  }
  return false;
}

void UpdateScrollBarVisibility(Window& w) {
  // The bar shows when WS_VSCROLL is set and either the range can scroll or the bar is kept even
  // when nothing scrolls.
  const bool shown = (w.style & WS_VSCROLL) && (w.vscroll.disableNoScroll || w.vscroll.CanScroll());
  w.frameDirty = true;
  // frameDirty is set before the early return, so a range change that keeps the visibility still
  // redraws the frame.
  if (shown == w.vscrollShown) return;
  w.vscrollShown = shown;
  InvalidateWhole(w);
  const RECT client = ClientAreaInWindow(w);
  // WM_SIZE carries the new client width in the low word and the height in the high word, so the
  // window can lay out again after gaining or losing the bar's 13 pixels.
  SendMessage(w.handle, WM_SIZE, SIZE_RESTORED,
              MAKELPARAM(static_cast<WORD>(RectWidth(client)), static_cast<WORD>(RectHeight(client))));
}

void ActivateNextTopLevel(HWND leaving) {
  auto& state = State();
  const Window* gone = Find(leaving);
  HWND preferred = gone ? gone->owner : nullptr;
  // The owner comes first when it can take activation, so closing an owned window returns to the
  // window that owns it.
  if (Window* owner = Find(preferred); owner && IsVisibleTree(*owner) && !(owner->style & WS_DISABLED) &&
                                        !(owner->exStyle & WS_EX_NOACTIVATE)) {
    SetActiveWindow(preferred);
    return;
  }
  // Otherwise topLevels is walked from the top, since it is stored bottom to top, skipping the
  // leaving window and any that cannot be activated; if none qualifies, activation is left
  // unchanged.
  for (auto it = state.topLevels.rbegin(); it != state.topLevels.rend(); ++it) {
    Window* w = *it;
    if (w->handle == leaving || w->destroyed || !IsVisibleTree(*w) || (w->style & WS_DISABLED) ||
        (w->exStyle & WS_EX_NOACTIVATE)) {
      continue;
    }
    SetActiveWindow(w->handle);
    return;
  }
}

void SetFocusObserver(FocusObserver observer) { focusObserver = observer; }
FocusObserver GetFocusObserver() { return focusObserver; }

}  // namespace quillo::win::detail

namespace quillo::win {

RECT Intersect(const RECT& a, const RECT& b) {
  // Disjoint inputs give the zero rectangle: {0,0,10,10} and {20,0,30,10} yield {20,0,10,10},
  // which is empty, so RECT{} is returned.
  RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  if (IsRectEmpty(r)) return RECT{};
  return r;
}

RECT Union(const RECT& a, const RECT& b) {
  // Empty inputs are skipped, so a union with RECT{} does not stretch to include the origin.
  if (IsRectEmpty(a)) return IsRectEmpty(b) ? RECT{} : b;
  if (IsRectEmpty(b)) return a;
  return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

RECT Offset(RECT r, int dx, int dy) {
  r.left += dx;
  r.right += dx;
  r.top += dy;
  r.bottom += dy;
  return r;
}

bool IntersectRect(RECT* out, const RECT* a, const RECT* b) {
  *out = Intersect(*a, *b);
  return !IsRectEmpty(*out);
}

bool UnionRect(RECT* out, const RECT* a, const RECT* b) {
  *out = Union(*a, *b);
  return !IsRectEmpty(*out);
}

void OffsetRect(RECT* r, int dx, int dy) { *r = Offset(*r, dx, dy); }

// Positive amounts grow every side; ClientAreaInWindow passes -kBorderWidth to shrink instead.
void InflateRect(RECT* r, int dx, int dy) {
  r->left -= dx;
  r->right += dx;
  r->top -= dy;
  r->bottom += dy;
}

}  // namespace quillo::win
