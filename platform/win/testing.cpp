/*
 * Gives tests control over the window system's global state: a full reset, a clock override that
 * lasts as long as a FakeClock, setters for the modal, message-box and diagnostic hooks, and
 * synthetic clicks. The clicks go through the same inject-then-pump path as real mouse input.
 */
#include "platform/win/testing.h"

#include <vector>

#include "platform/win/geometry.h"
#include "platform/win/input.h"
#include "platform/win/menu_internal.h"
#include "platform/win/message_loop.h"
#include "platform/win/message_queue.h"
#include "platform/win/screen.h"
#include "platform/win/system_state.h"
#include "platform/win/timers_internal.h"
#include "platform/win/window.h"

namespace quillo::win::testing {

void ResetWindowSystem() {
  auto& state = detail::State();
  std::vector<HWND> tops;
  // Handles are copied first because destroying a window changes topLevels; the topmost windows
  // are destroyed first.
  for (detail::Window* w : state.topLevels) tops.push_back(w->handle);
  for (auto it = tops.rbegin(); it != tops.rend(); ++it) DestroyWindow(*it);
  // Destroyed windows are freed now rather than waiting for a later dispatch.
  detail::CollectGraveyard();
  detail::ResetMenuMode();
  state.timers.clear();
  state.hotKeys.clear();
  state.focus = state.active = state.capture = state.hover = nullptr;
  state.keyDown.fill(false);
  state.asyncKeyDown.fill(false);
  state.mouseButtons = 0;
  state.minimized = false;
  state.lastClickWindow = nullptr;
  state.cursor = nullptr;
  state.screenWidth = kScreenShortSide;
  state.screenHeight = kScreenLongSide;
  detail::Queue().Clear();
  detail::ModalHook() = nullptr;
  detail::MessageBoxHook() = nullptr;
  detail::DiagnosticHook() = nullptr;
}

// The override points at now_, so Advance takes effect at once without registering again; the
// destructor removes it and restores the real clock.
FakeClock::FakeClock(std::int64_t startMs) : now_(startMs) { detail::SetClockOverride(&now_); }
FakeClock::~FakeClock() { detail::SetClockOverride(nullptr); }

void SetDiagnosticHook(std::function<void(const std::string&)> hook) { detail::DiagnosticHook() = std::move(hook); }

void SetModalHook(std::function<void(HWND)> hook) { detail::ModalHook() = std::move(hook); }

void SetMessageBoxHook(std::function<int(const MessageBoxCall&)> hook) { detail::MessageBoxHook() = std::move(hook); }

POINT ScreenPoint(HWND hwnd, int x, int y) {
  POINT p{x, y};
  ClientToScreen(hwnd, &p);
  return p;
}

void Click(HWND hwnd, int x, int y) {
  const POINT p = ScreenPoint(hwnd, x, y);
  InjectMouseMove(p.x, p.y);
  InjectMouseButton(p.x, p.y, true, true);
  // Pumping between press and release lets the press be fully handled before the release arrives,
  // as with a real click.
  PumpMessages();
  InjectMouseButton(p.x, p.y, true, false);
  PumpMessages();
}

}  // namespace quillo::win::testing
