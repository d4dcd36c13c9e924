// Sending and posting messages, the message loop and work handed to the UI
// thread. The loop blocks while idle: it wakes only for a posted message,
// input, or a due timer. Paint messages are made when the queue is empty.
#pragma once

#include <functional>

#include "platform/win/types.h"

namespace quillo::win {

// Calls the window procedure at once. From another thread the call is
// carried out on the UI thread and the caller waits for it.
LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Any thread. A null window posts a message to the UI thread itself
// (answered by no window; the loop drops it); HWND_BROADCAST posts it to
// every top-level window. Wakes a blocked loop at once.
bool PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
inline const HWND HWND_BROADCAST = reinterpret_cast<HWND>(0xFFFF);
void PostQuitMessage(int exitCode);
// Any thread: `task` runs on the UI thread, from the message loop.
void RunOnUiThread(std::function<void()> task);
// True on the thread that runs the window system, and on any thread before
// one has used it. Code that other threads call decides with it whether to
// touch windows or to post.
bool OnUiThread();

// Blocks until a message is there; false for WM_QUIT. Filters are not
// supported: pass a null window and zeros.
bool GetMessage(MSG* msg, HWND hwnd = nullptr, UINT filterMin = 0, UINT filterMax = 0);
inline constexpr UINT PM_NOREMOVE = 0;
inline constexpr UINT PM_REMOVE = 1;
bool PeekMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags);
// Turns the keys that type control characters (Backspace, Tab, Enter, Escape) into WM_CHAR.
bool TranslateMessage(const MSG& msg);
LRESULT DispatchMessage(const MSG& msg);
// Waits until something is in the queue or a timer is due.
void WaitMessage();

// Filters see each message a loop takes before dialog navigation: the modal
// loops of dialogs and message boxes call them, and so should a program's own
// loop (RunMessageLoop does). A filter answers true when it used the message
// up. Keys a modal keeps from its disabled owner never get here; a filter is
// for what must work whichever window is in front (a snapshot key).
using MessageFilter = std::function<bool(const MSG&)>;
int AddMessageFilter(MessageFilter filter);
void RemoveMessageFilter(int id);
bool CallMessageFilters(const MSG& msg);

// GetMessage, CallMessageFilters, TranslateMessage and DispatchMessage until WM_QUIT; answers its exit code.
int RunMessageLoop();
// Handles everything that is due now, paint messages included, without waiting.
void PumpMessages();

}  // namespace quillo::win
