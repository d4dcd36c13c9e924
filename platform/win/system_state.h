// Everything the window system knows, owned by the UI thread.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/win/window_object.h"

namespace quillo::win::detail {

struct NoCaseLess {
  bool operator()(const std::string& a, const std::string& b) const;
};

struct HotKey {
  HWND hwnd = nullptr;
  int id = 0;
  UINT modifiers = 0;
  UINT key = 0;
};

struct Timer {
  HWND hwnd = nullptr;
  UINT_PTR id = 0;
  UINT periodMs = 0;
  std::int64_t due = 0;
  TIMERPROC proc = nullptr;
};

struct SystemState {
  std::map<std::string, std::unique_ptr<WindowClass>, NoCaseLess> classes;
  std::unordered_map<std::uintptr_t, std::unique_ptr<Window>> windows;
  std::uintptr_t nextHandle = 0x1000;
  std::vector<Window*> topLevels;  // bottom to top
  // Destroyed windows are kept until no window procedure is running, so that
  // a control that notified its parent may still touch its own state.
  std::vector<std::unique_ptr<Window>> graveyard;
  int dispatchDepth = 0;

  HWND focus = nullptr;
  HWND active = nullptr;
  HWND capture = nullptr;
  HWND hover = nullptr;           // the window under the mouse
  POINT cursorPos;
  HCURSOR cursor = nullptr;
  std::array<bool, 256> keyDown{};       // as of the last input message taken from the queue
  std::array<bool, 256> asyncKeyDown{};  // as the device reports it now
  WPARAM mouseButtons = 0;        // MK_LBUTTON / MK_RBUTTON held
  // Double-click detection.
  HWND lastClickWindow = nullptr;
  std::int64_t lastClickTime = -1000000;
  POINT lastClickPos;

  std::vector<HotKey> hotKeys;
  std::vector<Timer> timers;
  UINT_PTR nextThreadTimer = 0x7000;

  int screenWidth = 240;
  int screenHeight = 320;
  bool minimized = false;         // the display's window is minimised
  bool screenChanged = true;      // something drawn since the screen was last composed
};

SystemState& State();

// The window behind a handle; null for unknown or destroyed windows.
Window* Find(HWND hwnd);
WindowClass* FindClass(const std::string& name);

// Runs a window procedure, keeping destroyed windows alive meanwhile.
LRESULT CallProc(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Frees destroyed windows when no procedure is running.
void CollectGraveyard();

// Geometry inside the window's own rectangle.
RECT ClientAreaInWindow(const Window& w);
// The window's top-left corner in the coordinates of its top-level window.
POINT OffsetInTopLevel(const Window& w);
Window* TopLevelOf(Window* w);
// The window's screen rectangle.
RECT ScreenRect(const Window& w);
// Screen position of the client area's top-left corner.
POINT ClientOriginOnScreen(const Window& w);
// Visible with every ancestor.
bool IsVisibleTree(const Window& w);
bool IsEnabledTree(const Window& w);
bool IsDescendant(const Window* ancestor, const Window* w);

// Recomputes whether the vertical bar shows; sends WM_SIZE when the client changed.
void UpdateScrollBarVisibility(Window& w);

// Activation and focus bookkeeping used when windows go away or hide.
void ActivateNextTopLevel(HWND leaving);

// Called for every focus change (the dialog manager remembers the control).
using FocusObserver = void (*)(HWND newFocus);
void SetFocusObserver(FocusObserver observer);
FocusObserver GetFocusObserver();

// Milliseconds of the window system's clock (a test may replace it).
std::int64_t Now();

inline constexpr int kBorderWidth = 1;
inline constexpr int kCaptionHeight = 20;
inline constexpr int kScrollBarWidth = 13;

}  // namespace quillo::win::detail
