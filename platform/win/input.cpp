#include "platform/win/input.h"

#include <cstdlib>

#include "platform/text.h"
#include "platform/win/backend.h"
#include "platform/win/geometry.h"
#include "platform/win/keys.h"
#include "platform/win/message_loop.h"
#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "platform/win/styles.h"
#include "platform/win/system_state.h"
#include "platform/win/window.h"

namespace quillo::win {

class Cursor {
 public:
  explicit Cursor(int id) : id_(id) {}
  int id() const { return id_; }

 private:
  int id_;
};

using detail::Find;
using detail::State;
using detail::Window;

namespace {

constexpr int kDoubleClickMs = 500;
constexpr int kDoubleClickDistance = 4;

void Post(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  MSG msg;
  msg.hwnd = hwnd;
  msg.message = message;
  msg.wParam = wParam;
  msg.lParam = lParam;
  msg.time = static_cast<DWORD>(detail::Now());
  msg.pt = State().cursorPos;
  detail::Queue().Post(msg);
}

UINT CurrentModifiers() {
  const auto& keys = State().keyDown;
  UINT mods = 0;
  if (keys[VK_MENU]) mods |= MOD_ALT;
  if (keys[VK_CONTROL]) mods |= MOD_CONTROL;
  if (keys[VK_SHIFT]) mods |= MOD_SHIFT;
  if (keys[VK_LWIN]) mods |= MOD_WIN;
  return mods;
}

WPARAM MouseKeyFlags() {
  const auto& state = State();
  WPARAM flags = state.mouseButtons;
  if (state.keyDown[VK_SHIFT]) flags |= MK_SHIFT;
  if (state.keyDown[VK_CONTROL]) flags |= MK_CONTROL;
  return flags;
}

// Keeps WM_MOUSELEAVE promises when the window under the pointer changes.
void UpdateHover(HWND under) {
  auto& state = State();
  if (under == state.hover) return;
  if (Window* old = Find(state.hover); old && old->trackLeave) {
    old->trackLeave = false;
    Post(old->handle, WM_MOUSELEAVE, 0, 0);
  }
  state.hover = under;
}

bool InFrameScrollBar(const Window& w, POINT screen) {
  if (!w.vscrollShown) return false;
  const RECT windowRect = detail::ScreenRect(w);
  const RECT client = detail::ClientAreaInWindow(w);
  const RECT bar{windowRect.left + client.right, windowRect.top + client.top, windowRect.left + client.right + detail::kScrollBarWidth,
                 windowRect.top + client.bottom};
  return PtInRect(bar, screen);
}

void PostMouse(UINT message, int x, int y, WPARAM extra = 0) {
  auto& state = State();
  const POINT screen{x, y};
  const HWND under = WindowFromPoint(screen);
  UpdateHover(under);
  const HWND target = state.capture ? state.capture : under;
  Window* w = Find(target);
  if (!w) return;
  if (!state.capture && message == WM_LBUTTONDOWN && InFrameScrollBar(*w, screen)) {
    Post(target, WM_NCLBUTTONDOWN, HTVSCROLL, PointToLParam(x, y));
    return;
  }
  if (message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN) {
    Window* top = detail::TopLevelOf(w);
    if (top->handle != state.active && !(top->exStyle & WS_EX_NOACTIVATE) && !(top->style & WS_DISABLED)) {
      SetActiveWindow(top->handle);
    }
    if (message == WM_LBUTTONDOWN && (w->windowClass->style & CS_DBLCLKS)) {
      const std::int64_t now = detail::Now();
      if (state.lastClickWindow == target && now - state.lastClickTime <= kDoubleClickMs &&
          std::abs(x - state.lastClickPos.x) <= kDoubleClickDistance && std::abs(y - state.lastClickPos.y) <= kDoubleClickDistance) {
        message = WM_LBUTTONDBLCLK;
        state.lastClickTime = -1000000;
      } else {
        state.lastClickWindow = target;
        state.lastClickTime = now;
        state.lastClickPos = screen;
      }
    }
  }
  const POINT origin = detail::ClientOriginOnScreen(*w);
  Post(target, message, MouseKeyFlags() | extra, PointToLParam(x - origin.x, y - origin.y));
}

}  // namespace

HWND SetCapture(HWND hwnd) {
  auto& state = State();
  const HWND old = state.capture;
  if (!Find(hwnd)) return old;
  state.capture = hwnd;
  if (old && old != hwnd && Find(old)) SendMessage(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
  return old;
}

bool ReleaseCapture() {
  auto& state = State();
  const HWND old = state.capture;
  state.capture = nullptr;
  if (old && Find(old)) SendMessage(old, WM_CAPTURECHANGED, 0, 0);
  return true;
}

HWND GetCapture() { return State().capture; }

std::int16_t GetKeyState(int virtualKey) {
  if (virtualKey < 0 || virtualKey > 255) return 0;
  return State().keyDown[static_cast<std::size_t>(virtualKey)] ? static_cast<std::int16_t>(0x8000) : 0;
}

std::int16_t GetAsyncKeyState(int virtualKey) { return GetKeyState(virtualKey); }

bool RegisterHotKey(HWND hwnd, int id, UINT modifiers, UINT virtualKey) {
  auto& keys = State().hotKeys;
  if (hwnd && !Find(hwnd)) return false;
  for (const detail::HotKey& k : keys) {
    if (k.modifiers == modifiers && k.key == virtualKey) return false;
    if (k.hwnd == hwnd && k.id == id) return false;
  }
  keys.push_back(detail::HotKey{hwnd, id, modifiers, virtualKey});
  return true;
}

bool UnregisterHotKey(HWND hwnd, int id) {
  auto& keys = State().hotKeys;
  const auto before = keys.size();
  std::erase_if(keys, [&](const detail::HotKey& k) { return k.hwnd == hwnd && k.id == id; });
  return keys.size() != before;
}

bool TrackMouseEvent(TRACKMOUSEEVENT* request) {
  if (!request) return false;
  Window* w = Find(request->hwndTrack);
  if (!w) return false;
  if (request->dwFlags & TME_CANCEL) {
    if (request->dwFlags & TME_LEAVE) w->trackLeave = false;
    return true;
  }
  if (request->dwFlags & TME_LEAVE) {
    if (State().hover == request->hwndTrack) {
      w->trackLeave = true;
    } else {
      Post(request->hwndTrack, WM_MOUSELEAVE, 0, 0);
    }
  }
  return true;
}

HCURSOR LoadCursor(int id) {
  static Cursor arrow(IDC_ARROW), ibeam(IDC_IBEAM), wait(IDC_WAIT), cross(IDC_CROSS), sizens(IDC_SIZENS), hand(IDC_HAND);
  switch (id) {
    case IDC_ARROW: return &arrow;
    case IDC_IBEAM: return &ibeam;
    case IDC_WAIT: return &wait;
    case IDC_CROSS: return &cross;
    case IDC_SIZENS: return &sizens;
    case IDC_HAND: return &hand;
    default: return nullptr;
  }
}

HCURSOR SetCursor(HCURSOR cursor) {
  auto& state = State();
  const HCURSOR old = state.cursor;
  if (cursor != old) {
    state.cursor = cursor;
    detail::Backend().ApplyCursor(cursor);
  }
  return old;
}

HCURSOR GetCursor() { return State().cursor; }

int CursorId(HCURSOR cursor) { return cursor ? cursor->id() : 0; }

bool GetCursorPos(POINT* point) {
  if (!point) return false;
  *point = State().cursorPos;
  return true;
}

void InjectKey(int virtualKey, bool down) {
  if (virtualKey <= 0 || virtualKey > 255) return;
  auto& state = State();
  const bool wasDown = state.keyDown[static_cast<std::size_t>(virtualKey)];
  state.keyDown[static_cast<std::size_t>(virtualKey)] = down;
  if (down) {
    const UINT mods = CurrentModifiers();
    for (const detail::HotKey& k : state.hotKeys) {
      if (k.key == static_cast<UINT>(virtualKey) && k.modifiers == mods) {
        Post(k.hwnd, WM_HOTKEY, static_cast<WPARAM>(k.id), MAKELPARAM(static_cast<WORD>(mods), static_cast<WORD>(virtualKey)));
        return;
      }
    }
  }
  const HWND target = state.focus ? state.focus : state.active;
  if (!target) return;
  const bool alt = state.keyDown[VK_MENU] && virtualKey != VK_MENU;
  UINT message = down ? WM_KEYDOWN : WM_KEYUP;
  if (alt) message = down ? WM_SYSKEYDOWN : WM_SYSKEYUP;
  LPARAM lParam = 1;
  if (alt) lParam |= 1 << 29;
  if (down && wasDown) lParam |= 1 << 30;
  if (!down) lParam |= static_cast<LPARAM>(0xC0000000u);
  Post(target, message, static_cast<WPARAM>(virtualKey), lParam);
}

void InjectChar(char32_t character) {
  auto& state = State();
  const HWND target = state.focus ? state.focus : state.active;
  if (!target) return;
  Post(target, WM_CHAR, static_cast<WPARAM>(character), 1);
}

void InjectText(std::string_view utf8) {
  const std::u16string units = Utf8ToUtf16(utf8);
  for (std::size_t i = 0; i < units.size(); ++i) {
    char32_t c = units[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < units.size()) {
      c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00);
    }
    InjectChar(c);
  }
}

void InjectMouseMove(int x, int y) {
  State().cursorPos = POINT{x, y};
  PostMouse(WM_MOUSEMOVE, x, y);
}

void InjectMouseButton(int x, int y, bool leftButton, bool down) {
  auto& state = State();
  state.cursorPos = POINT{x, y};
  const WPARAM bit = leftButton ? MK_LBUTTON : MK_RBUTTON;
  if (down) {
    state.mouseButtons |= bit;
  } else {
    state.mouseButtons &= ~bit;
  }
  UINT message = leftButton ? (down ? WM_LBUTTONDOWN : WM_LBUTTONUP) : (down ? WM_RBUTTONDOWN : WM_RBUTTONUP);
  PostMouse(message, x, y);
}

void InjectMouseWheel(int x, int y, int delta) {
  auto& state = State();
  const HWND target = state.focus ? state.focus : WindowFromPoint(POINT{x, y});
  if (!target) return;
  Post(target, WM_MOUSEWHEEL, MAKEWPARAM(static_cast<WORD>(MouseKeyFlags()), static_cast<WORD>(static_cast<std::int16_t>(delta))),
       PointToLParam(x, y));
}

void InjectMouseExit() { UpdateHover(nullptr); }

}  // namespace quillo::win
