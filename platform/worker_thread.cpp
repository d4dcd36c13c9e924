#include "platform/worker_thread.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

namespace quillo {

namespace {

constexpr int kNiceOfPriority[] = {-15, -10, -5, 0, 5, 10, 15, 19};
constexpr int kFinishedThreadWaitMs = 1000;

}  // namespace

int CurrentThreadId() { return static_cast<int>(::syscall(SYS_gettid)); }

void SetThreadPriorityOf(int tid, int priority) {
  if (tid <= 0) return;
  if (priority < 0) priority = 0;
  if (priority > 7) priority = 7;
  ::setpriority(PRIO_PROCESS, static_cast<id_t>(tid), kNiceOfPriority[priority]);
}

WorkerThread::~WorkerThread() { Stop(-1); }

bool WorkerThread::Start(int priority) {
  std::unique_lock lock(startLock_);
  while (thread_.joinable()) {
    if (running_.load()) return true;
    if (finished_.IsSet()) {
      thread_.join();
      break;
    }
    // An earlier body is still ending (its stop timed out). It needs the start lock to
    // finish, so wait without it; never run two bodies at once.
    lock.unlock();
    const bool finished = finished_.Wait(kFinishedThreadWaitMs);
    lock.lock();
    if (!finished) return false;
  }
  stop_.Reset();
  finished_.Reset();
  running_.store(true);
  thread_ = std::thread(&WorkerThread::Body, this, priority);
  return true;
}

void WorkerThread::Body(int priority) {
  tid_.store(CurrentThreadId());
  SetThreadPriorityOf(tid_.load(), priority);
  Run();
  {
    std::lock_guard lock(startLock_);
    running_.store(false);
  }
  finished_.Set();
}

bool WorkerThread::Stop(int timeoutMs) {
  std::unique_lock lock(startLock_);
  if (!thread_.joinable()) return true;
  const std::thread::id stopping = thread_.get_id();
  stop_.Set();
  // Let a low-priority worker finish at the caller's pace.
  errno = 0;
  const int callerNice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(CurrentThreadId()));
  if (errno == 0 && tid_.load() > 0) ::setpriority(PRIO_PROCESS, static_cast<id_t>(tid_.load()), callerNice);
  // Body takes the start lock when Run returns; wait without holding it.
  lock.unlock();
  const bool finished = finished_.Wait(timeoutMs);
  lock.lock();
  if (thread_.get_id() != stopping) return true;  // joined and replaced by a Start meanwhile
  if (!finished) {
    running_.store(false);
    return false;
  }
  thread_.join();
  tid_.store(0);
  return true;
}

WaitResult WorkerThread::WaitFor(const Event& event, int timeoutMs) const {
  return WaitForEither(event, stop_, timeoutMs);
}

}  // namespace quillo
