/*
 * Carries recorder notices through a hidden window. The constructor registers the window class and
 * stores the object in the window's user data. Post queues WM_USER to that window from any thread.
 * Procedure, run by the message loop of the thread that created the window, finds the object again
 * and calls Deliver there.
 */
#include "capture/window_recorder_notifier.h"

#include <memory>

#include "capture/recorder.h"
#include "platform/win/message_loop.h"
#include "platform/win/messages.h"
#include "platform/win/window.h"

namespace quillo {

// With the notifier, so that only programs with windows link the window system.
Recorder::Recorder(WaveInDevices& devices) : Recorder(devices, std::make_unique<WindowRecorderNotifier>()) {}

WindowRecorderNotifier::WindowRecorderNotifier() {
  win::WNDCLASS windowClass;
  windowClass.lpfnWndProc = &WindowRecorderNotifier::Procedure;
  windowClass.cbWndExtra = 4;
  windowClass.lpszClassName = kNotifierClassName;
  win::RegisterClass(windowClass);  // already registered by an earlier recorder: fine
  window_ = win::CreateWindowEx(0, kNotifierClassName, "", 0, 0, 0, 0, 0, nullptr);
  // The user data is the only way the static Procedure can reach this object.
  if (window_) win::SetWindowLongPtr(window_, win::GWLP_USERDATA, reinterpret_cast<win::LONG_PTR>(this));
}

WindowRecorderNotifier::~WindowRecorderNotifier() {
  if (window_) {
    // Cleared first so that a WM_USER still waiting to be dispatched finds null and delivers
    // nothing.
    win::SetWindowLongPtr(window_, win::GWLP_USERDATA, 0);
    win::DestroyWindow(window_);
  }
}

void WindowRecorderNotifier::Post() {
  // When the window could not be created, no notice is sent.
  if (window_) win::PostMessage(window_, win::WM_USER, 0, 0);
}

win::LRESULT WindowRecorderNotifier::Procedure(win::HWND hwnd, win::UINT message, win::WPARAM wParam,
                                               win::LPARAM lParam) {
  if (message == win::WM_USER) {
    if (auto* notifier = reinterpret_cast<WindowRecorderNotifier*>(win::GetWindowLongPtr(hwnd, win::GWLP_USERDATA))) {
      notifier->Deliver();
    }
    return 0;
  }
  return win::DefWindowProc(hwnd, message, wParam, lParam);
}

}  // namespace quillo
