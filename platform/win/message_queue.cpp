/*
 * Holds the posted messages for the UI thread; every member takes the one mutex, and every post
 * both sets the wake-up event and calls the optional waker while the lock is held. Tasks are
 * stored in a map under increasing keys, and only the key travels in a kTaskMessage's wParam, so
 * whoever later calls TakeTask with that key runs the function. A quit request is a flag and a
 * code kept apart from the message deque.
 */
#include "platform/win/message_queue.h"

#include <utility>

namespace quillo::win::detail {

void MessageQueue::Post(const MSG& msg) {
  std::lock_guard lock(mutex_);
  posted_.push_back(msg);
  WakeLocked();
}

void MessageQueue::PostFront(const MSG& msg) {
  std::lock_guard lock(mutex_);
  posted_.push_front(msg);
  WakeLocked();
}

void MessageQueue::PostTask(std::function<void()> task) {
  std::lock_guard lock(mutex_);
  // Keys start at 1 and Clear does not reset the counter, so a key taken before a Clear never
  // matches a task stored after it.
  const std::uint64_t key = nextTask_++;
  tasks_.emplace(key, std::move(task));
  MSG msg;
  msg.message = kTaskMessage;
  msg.wParam = static_cast<WPARAM>(key);
  posted_.push_back(msg);
  WakeLocked();
}

void MessageQueue::PostQuit(int exitCode) {
  std::lock_guard lock(mutex_);
  quit_ = true;
  quitCode_ = exitCode;
  WakeLocked();
}

bool MessageQueue::Pop(MSG* msg, bool remove) {
  std::lock_guard lock(mutex_);
  if (posted_.empty()) return false;
  *msg = posted_.front();
  // Without remove, the caller gets a copy of the front and the message stays in place.
  if (remove) posted_.pop_front();
  return true;
}

bool MessageQueue::TakeQuit(int* exitCode, bool remove) {
  std::lock_guard lock(mutex_);
  if (!quit_) return false;
  *exitCode = quitCode_;
  // A second PostQuit before this is taken overwrites the code; only the last one is reported.
  if (remove) quit_ = false;
  return true;
}

std::function<void()> MessageQueue::TakeTask(WPARAM key) {
  std::lock_guard lock(mutex_);
  auto found = tasks_.find(key);
  if (found == tasks_.end()) return {};
  std::function<void()> task = std::move(found->second);
  tasks_.erase(found);
  return task;
}

bool MessageQueue::HasPosted() {
  std::lock_guard lock(mutex_);
  return !posted_.empty() || quit_;
}

void MessageQueue::SetWaker(std::function<void()> waker) {
  std::lock_guard lock(mutex_);
  waker_ = std::move(waker);
}

void MessageQueue::Clear() {
  std::lock_guard lock(mutex_);
  posted_.clear();
  tasks_.clear();
  quit_ = false;
  // The wake-up event and the waker are left as they are.
  quitCode_ = 0;
}

void MessageQueue::WakeLocked() {
  wakeup_.Set();
  // Runs under the queue lock, and std::mutex is not recursive, so a waker that posts to this
  // queue would block forever.
  if (waker_) waker_();
}

MessageQueue& Queue() {
  static MessageQueue queue;
  return queue;
}

}  // namespace quillo::win::detail
