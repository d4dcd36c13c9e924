/*
 * Turns injected device input into window messages. The Inject functions update the shared cursor
 * position or async key table at once, then post a raw message whose wParam packs the raw kind in
 * its upper 32 bits and the value in its lower 32. PostRaw also registers RouteInput, so the
 * message loop can convert each raw message when it reaches it. RouteInput updates key and button
 * state, then applies hot keys, menu mode and the modal check. It then chooses the focus, capture
 * or hovered window and builds the real message. Capture, key state, hot keys, cursor and
 * mouse-leave tracking all live in the same global State.
 */
#include "platform/win/input.h"

#include <cstdlib>

#include "platform/text.h"
#include "platform/win/backend.h"
#include "platform/win/geometry.h"
#include "platform/win/input_router.h"
#include "platform/win/keys.h"
#include "platform/win/menu_internal.h"
#include "platform/win/message_loop.h"
#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "platform/win/styles.h"
#include "platform/win/system_state.h"
#include "platform/win/window.h"

namespace quillo::win {

// An HCURSOR points at one of these. It records only the standard id, which CursorId reads back.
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

// Two left presses in the same window count as a double click when they are at most 500 ms apart
// and at most 4 pixels apart on each axis.
constexpr int kDoubleClickMs = 500;
constexpr int kDoubleClickDistance = 4;

// Kinds of raw input waiting in the queue.
enum RawKind : WPARAM { kRawKeyDown = 1, kRawKeyUp, kRawChar, kRawMove, kRawButtonDown, kRawButtonUp, kRawWheel, kRawExit, kRawFocusLost };

bool RouteInput(const MSG& raw, MSG* out);

// The router is registered on every post, so it is in place before the loop meets the first raw
// message.
void PostRaw(RawKind kind, WPARAM value, POINT where, LPARAM extra = 0) {
  detail::SetRawInputRouter(RouteInput);
  MSG msg;
  msg.message = detail::kRawInputMessage;
  // The kind goes in the upper half and the value in the lower half. For example, a key-up (kind
  // 2) of VK_SHIFT (0x10) gives 0x0000000200000010, which RouteInput splits back apart.
  msg.wParam = (static_cast<WPARAM>(kind) << 32) | (value & 0xFFFFFFFFu);
  msg.lParam = extra;
  msg.pt = where;
  msg.time = static_cast<DWORD>(detail::Now());
  detail::Queue().Post(msg);
}

// Time and point come from the raw message, so routed messages carry the moment and screen
// position of the original input; the double-click test relies on that time.
MSG Make(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, const MSG& raw) {
  MSG msg;
  msg.hwnd = hwnd;
  msg.message = message;
  msg.wParam = wParam;
  msg.lParam = lParam;
  msg.time = raw.time;
  msg.pt = raw.pt;
  return msg;
}

// Only the left Win key sets MOD_WIN. The result must equal a hot key's modifiers exactly, so
// Ctrl+Shift+X does not fire a Ctrl+X hot key.
UINT CurrentModifiers() {
  const auto& keys = State().keyDown;
  UINT mods = 0;
  if (keys[VK_MENU]) mods |= MOD_ALT;
  if (keys[VK_CONTROL]) mods |= MOD_CONTROL;
  if (keys[VK_SHIFT]) mods |= MOD_SHIFT;
  if (keys[VK_LWIN]) mods |= MOD_WIN;
  return mods;
}

// mouseButtons already holds MK_LBUTTON and MK_RBUTTON bits; Shift and Ctrl are added from the
// routed key state.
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
  // The leave message is put ahead of other queued messages. trackLeave is cleared so each
  // TrackMouseEvent request yields at most one WM_MOUSELEAVE.
  if (Window* old = Find(state.hover); old && old->trackLeave) {
    old->trackLeave = false;
    detail::Queue().PostFront(Make(old->handle, WM_MOUSELEAVE, 0, 0, MSG{}));
  }
  state.hover = under;
}

// Keyboard and mouse input to a window disabled by a modal is dropped, and
// so is input to the tool windows (menu bar, popups) of a disabled owner.
// Posted messages are not input: they still reach such a window.
bool TakesNoInput(Window* w) {
  // A null window, or one without a top-level ancestor, takes no input.
  const Window* top = w ? detail::TopLevelOf(w) : nullptr;
  if (!top || (top->style & WS_DISABLED)) return true;
  if ((top->exStyle & WS_EX_NOACTIVATE) && top->owner) {
    const Window* owner = Find(top->owner);
    if (owner && (owner->style & WS_DISABLED)) return true;
  }
  return false;
}

// The strip kScrollBarWidth wide just right of the client area, spanning the client's height, in
// screen coordinates; it counts only while the vertical bar is shown.
bool InFrameScrollBar(const Window& w, POINT screen) {
  if (!w.vscrollShown) return false;
  const RECT windowRect = detail::ScreenRect(w);
  const RECT client = detail::ClientAreaInWindow(w);
  const RECT bar{windowRect.left + client.right, windowRect.top + client.top, windowRect.left + client.right + detail::kScrollBarWidth,
                 windowRect.top + client.bottom};
  return PtInRect(bar, screen);
}

bool RouteMouse(UINT message, const MSG& raw, MSG* out) {
  auto& state = State();
  const POINT screen = raw.pt;
  // Hover follows the window actually under the point, even while another window holds capture.
  const HWND under = WindowFromPoint(screen);
  UpdateHover(under);
  const HWND target = state.capture ? state.capture : under;
  Window* w = Find(target);
  if (!w || TakesNoInput(w)) return false;
  // A left press on the frame scroll bar becomes WM_NCLBUTTONDOWN with HTVSCROLL and screen
  // coordinates. It skips activation and double-click tracking.
  if (!state.capture && message == WM_LBUTTONDOWN && InFrameScrollBar(*w, screen)) {
    *out = Make(target, WM_NCLBUTTONDOWN, HTVSCROLL, PointToLParam(screen.x, screen.y), raw);
    return true;
  }
  if (message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN) {
    Window* top = detail::TopLevelOf(w);
    // A press activates its top-level window, unless that window is already active, never
    // activates, or is disabled.
    if (top->handle != state.active && !(top->exStyle & WS_EX_NOACTIVATE) && !(top->style & WS_DISABLED)) {
      SetActiveWindow(top->handle);
      // Activation sends messages that may destroy the target, so the handle is looked up again
      // before use.
      if (!Find(target)) return false;
    }
    if (message == WM_LBUTTONDOWN && (w->windowClass->style & CS_DBLCLKS)) {
      const std::int64_t now = raw.time;
      if (state.lastClickWindow == target && now - state.lastClickTime <= kDoubleClickMs &&
          std::abs(screen.x - state.lastClickPos.x) <= kDoubleClickDistance &&
          std::abs(screen.y - state.lastClickPos.y) <= kDoubleClickDistance) {
        message = WM_LBUTTONDBLCLK;
        // Pushing the last time far into the past makes a third click start a new pair. Clicks at
        // 0, 300 and 600 ms give a click, a double click and then a plain click.
        state.lastClickTime = -1000000;
      } else {
        state.lastClickWindow = target;
        state.lastClickTime = now;
        state.lastClickPos = screen;
      }
    }
  }
  // Mouse messages carry client coordinates of the target window.
  const POINT origin = detail::ClientOriginOnScreen(*w);
  *out = Make(target, message, MouseKeyFlags(), PointToLParam(screen.x - origin.x, screen.y - origin.y), raw);
  return true;
}

bool RouteKey(int virtualKey, bool down, const MSG& raw, MSG* out) {
  auto& state = State();
  // The previous state sets the repeat bit below. The key must be 0 to 255; InjectKey keeps it in
  // that range.
  const bool wasDown = state.keyDown[static_cast<std::size_t>(virtualKey)];
  state.keyDown[static_cast<std::size_t>(virtualKey)] = down;
  if (down) {
    const UINT mods = CurrentModifiers();
    // Hot keys are matched only on press and win over menu mode and focus; the matching release
    // still goes the normal way.
    for (const detail::HotKey& k : state.hotKeys) {
      if (k.key == static_cast<UINT>(virtualKey) && k.modifiers == mods) {
        *out = Make(k.hwnd, WM_HOTKEY, static_cast<WPARAM>(k.id), MAKELPARAM(static_cast<WORD>(mods), static_cast<WORD>(virtualKey)), raw);
        return true;
      }
    }
  }
  // Menu mode sees the key after keyDown is updated, so GetKeyState stays correct for consumed
  // keys too.
  if (detail::MenuModeKey(virtualKey, down)) return false;
  const HWND target = state.focus ? state.focus : state.active;
  if (!target || TakesNoInput(Find(target))) return false;
  // Alt held turns other keys into WM_SYSKEY messages; Alt itself stays a plain key message.
  const bool alt = state.keyDown[VK_MENU] && virtualKey != VK_MENU;
  UINT message = down ? WM_KEYDOWN : WM_KEYUP;
  if (alt) message = down ? WM_SYSKEYDOWN : WM_SYSKEYUP;
  // Repeat count is 1. Bit 29 marks Alt, bit 30 marks a key that was already down, and a release
  // sets bits 30 and 31. Alt held and F pressed gives WM_SYSKEYDOWN with lParam 0x20000001.
  LPARAM lParam = 1;
  if (alt) lParam |= 1 << 29;
  if (down && wasDown) lParam |= 1 << 30;
  if (!down) lParam |= static_cast<LPARAM>(0xC0000000u);
  *out = Make(target, message, static_cast<WPARAM>(virtualKey), lParam, raw);
  return true;
}

// The keyboard's order: hot keys, menu mode, the modal check, then the
// focus window (where the program's loop runs PreTranslate, the dialog
// manager, TranslateMessage and DispatchMessage).
bool RouteInput(const MSG& raw, MSG* out) {
  auto& state = State();
  // Reverses the packing done in PostRaw.
  const auto kind = static_cast<RawKind>(raw.wParam >> 32);
  const auto value = static_cast<int>(raw.wParam & 0xFFFFFFFFu);
  switch (kind) {
    case kRawKeyDown: return RouteKey(value, true, raw, out);
    case kRawKeyUp: return RouteKey(value, false, raw, out);
    case kRawChar: {
      // Alt+letter is a mnemonic, not typing (AltGr comes as Ctrl+Alt).
      if (state.keyDown[VK_MENU] && !state.keyDown[VK_CONTROL]) return false;
      // While a menu bar owns the keyboard, typed characters are dropped.
      if (detail::MenuModeBar()) return false;
      const HWND target = state.focus ? state.focus : state.active;
      if (!target || TakesNoInput(Find(target))) return false;
      *out = Make(target, WM_CHAR, static_cast<WPARAM>(value), 1, raw);
      return true;
    }
    case kRawMove: return RouteMouse(WM_MOUSEMOVE, raw, out);
    case kRawButtonDown:
    case kRawButtonUp: {
      // Value 0 is the left button and anything else is the right button.
      const bool left = value == 0;
      const WPARAM bit = left ? MK_LBUTTON : MK_RBUTTON;
      const bool down = kind == kRawButtonDown;
      if (down) {
        // Menu mode hears every press before it is routed.
        detail::MenuModeMouseDown();
        // The button bit changes before routing, so MouseKeyFlags already reflects this press or
        // release.
        state.mouseButtons |= bit;
      } else {
        state.mouseButtons &= ~bit;
      }
      return RouteMouse(left ? (down ? WM_LBUTTONDOWN : WM_LBUTTONUP) : (down ? WM_RBUTTONDOWN : WM_RBUTTONUP), raw, out);
    }
    case kRawWheel: {
      // The wheel goes to the focus window when there is one, and otherwise to the window under
      // the point. The delta's low 16 bits become the high word of wParam: a delta of -120 gives
      // 0xFF88 there.
      const HWND target = state.focus ? state.focus : WindowFromPoint(raw.pt);
      if (!target || TakesNoInput(Find(target))) return false;
      *out = Make(target, WM_MOUSEWHEEL,
                  MAKEWPARAM(static_cast<WORD>(MouseKeyFlags()), static_cast<WORD>(static_cast<std::int16_t>(raw.lParam))),
                  PointToLParam(raw.pt.x, raw.pt.y), raw);
      return true;
    }
    // Clearing hover posts WM_MOUSELEAVE to a window that asked for it.
    case kRawExit: UpdateHover(nullptr); return false;
    case kRawFocusLost: detail::MenuModeFocusLost(); return false;
    default: return false;
  }
}

}  // namespace

// An unknown window leaves capture unchanged. The previous holder is told only after the change,
// with the new holder in lParam; popup menus compare that value against themselves.
HWND SetCapture(HWND hwnd) {
  auto& state = State();
  const HWND old = state.capture;
  if (!Find(hwnd)) return old;
  state.capture = hwnd;
  if (old && old != hwnd && Find(old)) SendMessage(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
  return old;
}

// Always succeeds. A still-existing previous holder gets WM_CAPTURECHANGED with lParam 0.
bool ReleaseCapture() {
  auto& state = State();
  const HWND old = state.capture;
  state.capture = nullptr;
  if (old && Find(old)) SendMessage(old, WM_CAPTURECHANGED, 0, 0);
  return true;
}

HWND GetCapture() { return State().capture; }

// Reflects keys as routed through the queue, while GetAsyncKeyState reflects them as injected;
// both set only the high bit.
std::int16_t GetKeyState(int virtualKey) {
  if (virtualKey < 0 || virtualKey > 255) return 0;
  return State().keyDown[static_cast<std::size_t>(virtualKey)] ? static_cast<std::int16_t>(0x8000) : 0;
}

std::int16_t GetAsyncKeyState(int virtualKey) {
  if (virtualKey < 0 || virtualKey > 255) return 0;
  return State().asyncKeyDown[static_cast<std::size_t>(virtualKey)] ? static_cast<std::int16_t>(0x8000) : 0;
}

// Rejects a key and modifier combination already taken by any window, and a repeated window and id
// pair. A null hwnd is accepted.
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

// Answers whether any registration was removed.
bool UnregisterHotKey(HWND hwnd, int id) {
  auto& keys = State().hotKeys;
  const auto before = keys.size();
  std::erase_if(keys, [&](const detail::HotKey& k) { return k.hwnd == hwnd && k.id == id; });
  return keys.size() != before;
}

// TME_CANCEL with TME_LEAVE drops a pending request. A window not under the pointer gets its
// WM_MOUSELEAVE posted at once; otherwise UpdateHover sends it later.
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
      PostMessage(request->hwndTrack, WM_MOUSELEAVE, 0, 0);
    }
  }
  return true;
}

// Static objects make every load of an id return the same pointer, which SetCursor's pointer
// comparison depends on.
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

// The backend is told only when the cursor actually changes.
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

// A null cursor gives 0.
int CursorId(HCURSOR cursor) { return cursor ? cursor->id() : 0; }

bool GetCursorPos(POINT* point) {
  if (!point) return false;
  *point = State().cursorPos;
  return true;
}

// Key 0 is rejected here, although GetKeyState accepts it. The async table changes now, and
// keyDown changes when the loop routes the key.
void InjectKey(int virtualKey, bool down) {
  if (virtualKey <= 0 || virtualKey > 255) return;
  State().asyncKeyDown[static_cast<std::size_t>(virtualKey)] = down;
  PostRaw(down ? kRawKeyDown : kRawKeyUp, static_cast<WPARAM>(virtualKey), State().cursorPos);
}

void InjectChar(char32_t character) { PostRaw(kRawChar, static_cast<WPARAM>(character), State().cursorPos); }

// UTF-16 surrogate pairs are joined into one character. D83D DE00 gives 0x1F600, while a high
// surrogate at the end is passed alone.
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

// The cursor position changes now, before the move is routed.
void InjectMouseMove(int x, int y) {
  State().cursorPos = POINT{x, y};
  PostRaw(kRawMove, 0, POINT{x, y});
}

void InjectMouseButton(int x, int y, bool leftButton, bool down) {
  State().cursorPos = POINT{x, y};
  PostRaw(down ? kRawButtonDown : kRawButtonUp, leftButton ? 0 : 1, POINT{x, y});
}

// The wheel leaves the stored cursor position untouched.
void InjectMouseWheel(int x, int y, int delta) { PostRaw(kRawWheel, 0, POINT{x, y}, delta); }

void InjectFocusLost() { PostRaw(kRawFocusLost, 0, State().cursorPos); }

// Repeated calls with the same state do nothing. Destroyed, hidden and non-activating windows such
// as menu bars and popups get no WM_SIZE. A restore sends the client width and height.
void InjectMinimized(bool minimized) {
  auto& state = State();
  if (state.minimized == minimized) return;
  state.minimized = minimized;
  for (const Window* w : state.topLevels) {
    if (w->destroyed || !(w->style & WS_VISIBLE) || (w->exStyle & WS_EX_NOACTIVATE)) continue;
    const RECT client = detail::ClientAreaInWindow(*w);
    PostMessage(w->handle, WM_SIZE, minimized ? SIZE_MINIMIZED : SIZE_RESTORED,
                minimized ? 0 : MAKELPARAM(static_cast<WORD>(RectWidth(client)), static_cast<WORD>(RectHeight(client))));
  }
}

void InjectMouseExit() { PostRaw(kRawExit, 0, State().cursorPos); }

}  // namespace quillo::win
