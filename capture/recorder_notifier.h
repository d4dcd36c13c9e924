// Carries the capture thread's notices to the UI thread: the capture thread
// posts, and the UI thread later runs the recorder's dispatch.
#pragma once

#include <functional>

#include "platform/event.h"

namespace quillo {

class RecorderNotifier {
 public:
  virtual ~RecorderNotifier() = default;
  // The UI-thread routine to run for each notice (set once, before the first Post).
  void set_target(std::function<void()> target) { target_ = std::move(target); }
  // Called on the capture thread.
  virtual void Post() = 0;

 protected:
  void Deliver() const {
    if (target_) target_();
  }

 private:
  std::function<void()> target_;
};

// For owners without a window: notices wait until the owner's thread calls
// RunPending (or Wait), which delivers them on that thread. Notices posted
// before a delivery are delivered once.
class QueuedRecorderNotifier : public RecorderNotifier {
 public:
  void Post() override { pending_.Set(); }
  // Delivers the pending notice, if any; true when one was delivered.
  bool RunPending() {
    if (!pending_.IsSet()) return false;
    pending_.Reset();
    Deliver();
    return true;
  }
  // Waits up to `timeoutMs` for a notice and delivers it.
  bool Wait(int timeoutMs) { return pending_.Wait(timeoutMs) && RunPending(); }
  const Event& pending() const { return pending_; }

 private:
  Event pending_;
};

}  // namespace quillo
