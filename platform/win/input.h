// Keyboard focus, mouse capture, key state, hot keys, cursors, mouse-leave
// tracking, and the input entry points the presenter (and tests) call.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/win/types.h"

namespace quillo::win {

// Answers the window that had the focus. A hidden or disabled window does not take it.
HWND SetFocus(HWND hwnd);
HWND GetFocus();

HWND SetCapture(HWND hwnd);
bool ReleaseCapture();
HWND GetCapture();

// The high bit (value < 0) is set while the key is held.
std::int16_t GetKeyState(int virtualKey);
std::int16_t GetAsyncKeyState(int virtualKey);

// A press of `virtualKey` with exactly `modifiers` held posts WM_HOTKEY (id,
// MAKELPARAM(modifiers, key)) to the window (or to the thread when null)
// instead of reaching the focus window.
bool RegisterHotKey(HWND hwnd, int id, UINT modifiers, UINT virtualKey);
bool UnregisterHotKey(HWND hwnd, int id);

inline constexpr DWORD TME_LEAVE = 0x00000002;
inline constexpr DWORD TME_CANCEL = 0x80000000;
struct TRACKMOUSEEVENT {
  DWORD cbSize = sizeof(TRACKMOUSEEVENT);
  DWORD dwFlags = 0;
  HWND hwndTrack = nullptr;
  DWORD dwHoverTime = 0;
};
// Asks for one WM_MOUSELEAVE when the mouse leaves the window.
bool TrackMouseEvent(TRACKMOUSEEVENT* request);

inline constexpr int IDC_ARROW = 32512;
inline constexpr int IDC_IBEAM = 32513;
inline constexpr int IDC_WAIT = 32514;
inline constexpr int IDC_CROSS = 32515;
inline constexpr int IDC_SIZENS = 32645;
inline constexpr int IDC_HAND = 32649;
// The shared cursor of that id; null for an unknown id.
HCURSOR LoadCursor(int id);
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();
// The standard id of a cursor.
int CursorId(HCURSOR cursor);
bool GetCursorPos(POINT* point);

// Input, in screen coordinates. Each call posts the messages a real device
// would: WM_KEYDOWN/UP (WM_SYSKEYDOWN/UP with Alt) to the focus window,
// WM_CHAR, mouse messages to the capture window or the window under the
// point, WM_HOTKEY for registered keys, WM_MOUSELEAVE when asked for.
void InjectKey(int virtualKey, bool down);
void InjectChar(char32_t character);
void InjectText(std::string_view utf8);
void InjectMouseMove(int x, int y);
void InjectMouseButton(int x, int y, bool leftButton, bool down);
void InjectMouseWheel(int x, int y, int delta);
// The pointer left the screen.
void InjectMouseExit();
// The display's window lost the keyboard (the user switched programs): a
// pending Alt no longer opens the menu, and open menus close.
void InjectFocusLost();
// The display's window was minimised or restored: each shown top-level
// window is posted WM_SIZE with SIZE_MINIMIZED, or SIZE_RESTORED and its
// client size (posted, so a window disabled by a modal hears it too).
void InjectMinimized(bool minimized);

}  // namespace quillo::win
