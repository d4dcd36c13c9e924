// Support for tests that drive the window system without a person: a clock
// that moves only when told, answers for modal dialogs and message boxes,
// and a reset between tests.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/win/hooks.h"
#include "platform/win/types.h"

namespace quillo::win::testing {

// Destroys every window, stops timers and hot keys, empties the queue and
// forgets focus, capture, key state, hooks and the screen's orientation.
void ResetWindowSystem();

// While it exists, timers and GetTickCount follow this clock.
class FakeClock {
 public:
  explicit FakeClock(std::int64_t startMs = 1000000);
  ~FakeClock();
  FakeClock(const FakeClock&) = delete;
  FakeClock& operator=(const FakeClock&) = delete;
  void Advance(std::int64_t ms) { now_ += ms; }
  std::int64_t now() const { return now_; }

 private:
  std::int64_t now_;
};

// Called with each modal dialog once it shows (null: none).
void SetModalHook(std::function<void(HWND)> hook);

using MessageBoxCall = detail::MessageBoxCall;
// Answers message boxes instead of showing them (null: show them).
void SetMessageBoxHook(std::function<int(const MessageBoxCall&)> hook);

// Takes the window system's diagnostics instead of standard error (null: back to it).
void SetDiagnosticHook(std::function<void(const std::string&)> hook);

// Screen position of a point in a window's client area.
POINT ScreenPoint(HWND hwnd, int x, int y);
// Press and release of the left button at a client point, then every due message handled.
void Click(HWND hwnd, int x, int y);

}  // namespace quillo::win::testing
