// Where the message loop waits while idle and where the screen goes: the
// headless backend waits on the queue's wake-up descriptor; the SDL
// presenter waits for display events and shows the screen.
#pragma once

#include "platform/win/types.h"

namespace quillo::win::detail {

class DisplayBackend {
 public:
  virtual ~DisplayBackend() = default;
  // Returns when the queue was woken, input arrived (already turned into
  // posted messages) or `timeoutMs` passed (-1: no limit).
  virtual void Wait(int timeoutMs) = 0;
  // Shows the composed screen when something changed.
  virtual void Present() {}
  virtual void ApplyCursor(HCURSOR) {}
  virtual void Raise() {}
  virtual void ScreenResized() {}
  // Minimises or restores the display's window; its events come back
  // through InjectMinimized. Headless, that happens at once.
  virtual void Minimize(bool minimize);
  virtual bool IsHeadless() const { return true; }
};

DisplayBackend& Backend();
// Null: back to the headless backend.
void SetBackend(DisplayBackend* backend);

bool IsUiThread();
void ClaimUiThread();

}  // namespace quillo::win::detail
