// The queue of posted messages. The only part of the window system that
// other threads touch: posting is thread-safe and wakes a blocked loop at once.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>

#include "platform/event.h"
#include "platform/win/types.h"

namespace quillo::win::detail {

class MessageQueue {
 public:
  // Any thread.
  void Post(const MSG& msg);
  // UI thread: a message that must come next (characters made from a key).
  void PostFront(const MSG& msg);
  // Any thread: `task` runs on the UI thread when its message is dispatched.
  void PostTask(std::function<void()> task);
  void PostQuit(int exitCode);

  // UI thread. Takes the oldest posted message.
  bool Pop(MSG* msg, bool remove);
  // UI thread. The quit request, once.
  bool TakeQuit(int* exitCode, bool remove);
  // The task of a message posted by PostTask (empty when unknown).
  std::function<void()> TakeTask(WPARAM key);
  bool HasPosted();

  // Re-arms the wake-up before the queue is looked at, so that a post that
  // comes after the look wakes the following wait.
  void ClearWakeup() { wakeup_.Reset(); }
  int WakeupFd() const { return wakeup_.fd(); }
  // Also called for every post, under the queue lock (a presenter wakes its own wait).
  void SetWaker(std::function<void()> waker);

  void Clear();

 private:
  void WakeLocked();

  std::mutex mutex_;
  std::deque<MSG> posted_;
  std::map<std::uint64_t, std::function<void()>> tasks_;
  std::uint64_t nextTask_ = 1;
  bool quit_ = false;
  int quitCode_ = 0;
  std::function<void()> waker_;
  Event wakeup_;
};

// Message number of posted tasks; never seen by a window procedure.
inline constexpr UINT kTaskMessage = 0xC0DE;
// Input not yet given to a window: routed (input_router.h) when the loop takes it.
inline constexpr UINT kRawInputMessage = 0xC0DF;

MessageQueue& Queue();

}  // namespace quillo::win::detail
