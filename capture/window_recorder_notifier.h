// The recorder's notices carried by the window system: a hidden window of
// class "LTQN" receives WM_USER, posted by the capture thread, and runs the
// recorder's dispatch on the UI thread.
#pragma once

#include "capture/recorder_notifier.h"
#include "platform/win/types.h"

namespace quillo {

inline constexpr const char* kNotifierClassName = "LTQN";

class WindowRecorderNotifier : public RecorderNotifier {
 public:
  // Create on the UI thread.
  WindowRecorderNotifier();
  ~WindowRecorderNotifier() override;
  WindowRecorderNotifier(const WindowRecorderNotifier&) = delete;
  WindowRecorderNotifier& operator=(const WindowRecorderNotifier&) = delete;

  void Post() override;
  win::HWND window() const { return window_; }

 private:
  static win::LRESULT Procedure(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam);

  win::HWND window_ = nullptr;
};

}  // namespace quillo
