// A background thread with a stop event, a running flag and a start lock; the
// base of the recorder's capture thread and the send spool's worker.
#pragma once

#include <atomic>
#include <mutex>
#include <thread>

#include "platform/event.h"

namespace quillo {

// Thread priorities, highest first (0 = time-critical ... 3 = normal ... 7 = idle).
// On Linux they become nice values where the system allows it.
inline constexpr int kThreadPriorityTimeCritical = 0;
inline constexpr int kThreadPriorityHighest = 1;
inline constexpr int kThreadPriorityNormal = 3;
inline constexpr int kThreadPriorityLowest = 5;
inline constexpr int kThreadPriorityIdle = 7;

class WorkerThread {
 public:
  WorkerThread() = default;
  // Stops without limit. A derived class whose Run uses its own members must
  // call Stop(-1) in its own destructor, before those members go.
  virtual ~WorkerThread();
  WorkerThread(const WorkerThread&) = delete;
  WorkerThread& operator=(const WorkerThread&) = delete;

  // Starts Run on a new thread unless one is running. False when a thread
  // whose earlier stop timed out is still busy after a further second.
  bool Start(int priority);
  // Signals the stop event and waits up to `timeoutMs` (-1: no limit) for Run
  // to return; the worker runs at the caller's priority meanwhile. True when
  // no thread is left.
  bool Stop(int timeoutMs);
  bool IsRunning() const { return running_.load(); }

 protected:
  // The thread body; ends when its work is done or the stop event is set.
  virtual void Run() = 0;

  // Waits for `event` or the stop event: kFirst = the event, kSecond = stop requested, kTimeout.
  WaitResult WaitFor(const Event& event, int timeoutMs) const;
  const Event& stop_event() const { return stop_; }
  bool StopRequested() const { return stop_.IsSet(); }

  // The start lock. A Run that decides under this lock to end may clear the
  // running flag while still holding it, so that a Start racing with the end
  // of Run starts a new thread instead of trusting the ending one.
  std::mutex& start_lock() { return startLock_; }
  void ClearRunningLocked() { running_.store(false); }

 private:
  void Body(int priority);

  std::mutex startLock_;
  std::thread thread_;
  std::atomic<bool> running_{false};
  std::atomic<int> tid_{0};  // the worker's kernel thread id, for priority changes
  Event stop_;
  Event finished_;  // set when Body has returned from Run
};

// Applies a priority (0..7) to a kernel thread; ignored where the system refuses.
void SetThreadPriorityOf(int tid, int priority);
int CurrentThreadId();

}  // namespace quillo
