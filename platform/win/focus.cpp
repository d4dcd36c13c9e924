// Keyboard focus and window activation.
#include <algorithm>

#include "platform/win/backend.h"
#include "platform/win/input.h"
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

namespace {

// Keeps every WS_EX_TOPMOST window after all the others in topLevels. Raising moves w to the end
// of its own band: a topmost window goes last, and any other goes just before the first topmost
// one.
void RaiseTopLevel(Window* w) {
  auto& tops = State().topLevels;
  // w is removed first, so it is never listed twice.
  tops.erase(std::remove(tops.begin(), tops.end(), w), tops.end());
  if (w->exStyle & WS_EX_TOPMOST) {
    tops.push_back(w);
  } else {
    auto firstTopmost = std::find_if(tops.begin(), tops.end(), [](Window* t) { return (t->exStyle & WS_EX_TOPMOST) != 0; });
    tops.insert(firstTopmost, w);
  }
  detail::MarkScreenChanged();
}

}  // namespace

// A hidden or disabled window, or one in a hidden or disabled tree, is refused. Otherwise its
// top-level window is activated first. A null handle just clears the focus.
HWND SetFocus(HWND hwnd) {
  auto& state = State();
  if (hwnd) {
    Window* w = Find(hwnd);
    if (!w || !detail::IsVisibleTree(*w) || !detail::IsEnabledTree(*w)) return nullptr;
    Window* top = detail::TopLevelOf(w);
    if (top->handle != state.active) SetActiveWindow(top->handle);
  }
  const HWND old = state.focus;
  if (old == hwnd) return old;
  // Focus is recorded before WM_KILLFOCUS is sent. If the handler moves focus again, that later
  // choice stands and this call sends no WM_SETFOCUS.
  state.focus = hwnd;
  if (Find(old)) SendMessage(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
  if (state.focus != hwnd) return old;  // moved again while the old window let go
  if (Find(hwnd)) SendMessage(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
  if (auto observer = detail::GetFocusObserver(); observer && state.focus == hwnd) observer(hwnd);
  return old;
}

HWND GetFocus() { return State().focus; }

// A child's handle is replaced by its top-level window's. The old window is deactivated, then the
// new one is raised and activated, and it takes focus itself unless focus is already inside it. A
// null handle deactivates and clears focus.
HWND SetActiveWindow(HWND hwnd) {
  auto& state = State();
  Window* w = Find(hwnd);
  if (hwnd && !w) return nullptr;
  if (w) {
    w = detail::TopLevelOf(w);
    hwnd = w->handle;
  }
  const HWND old = state.active;
  if (old == hwnd) return old;
  state.active = hwnd;
  if (Find(old)) SendMessage(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), reinterpret_cast<LPARAM>(hwnd));
  if (state.active != hwnd) return old;
  if ((w = Find(hwnd)) == nullptr) {
    if (state.focus) SetFocus(nullptr);
    return old;
  }
  RaiseTopLevel(w);
  SendMessage(hwnd, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 0), reinterpret_cast<LPARAM>(old));
  // A WM_ACTIVATE handler may destroy the window or activate another, so both are checked again
  // before focus is moved.
  if ((w = Find(hwnd)) == nullptr || state.active != hwnd) return old;
  Window* focus = Find(state.focus);
  if (!focus || !detail::IsDescendant(w, focus)) SetFocus(hwnd);
  return old;
}

HWND GetActiveWindow() { return State().active; }

bool SetForegroundWindow(HWND hwnd) {
  Window* w = Find(hwnd);
  if (!w) return false;
  SetActiveWindow(hwnd);
  detail::Backend().Raise();
  return true;
}

// The foreground window is always the active one here.
HWND GetForegroundWindow() { return State().active; }

}  // namespace quillo::win
