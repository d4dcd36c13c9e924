/*
 * Keeps window and thread timers in the shared State().timers list and turns due ones into
 * WM_TIMER messages. SetTimer and KillTimer edit the list. MillisecondsToNextTimer tells a waiting
 * loop how long it may sleep, and TakeDueTimer builds the message. Every time reading goes through
 * Now, so SetClockOverride can drive all of them from a test clock.
 */
#include "platform/win/timers.h"

#include <algorithm>
#include <chrono>
#include <limits>

#include "platform/win/messages.h"
#include "platform/win/system_state.h"
#include "platform/win/timers_internal.h"

namespace quillo::win {

namespace detail {

namespace {
const std::int64_t* clockOverride = nullptr;
}  // namespace

std::int64_t Now() {
  // The override is a pointer read on every call, so the caller must keep the value alive until it
  // passes null again; changing the pointed-to value advances time.
  if (clockOverride) return *clockOverride;
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void SetClockOverride(const std::int64_t* nowMs) { clockOverride = nowMs; }

int MillisecondsToNextTimer() {
  const auto& timers = State().timers;
  if (timers.empty()) return -1;
  std::int64_t due = std::numeric_limits<std::int64_t>::max();
  for (const Timer& t : timers) due = std::min(due, t.due);
  const std::int64_t wait = due - Now();
  // An overdue timer gives 0 rather than a negative wait, and a wait beyond int range is capped at
  // INT_MAX.
  if (wait <= 0) return 0;
  return static_cast<int>(std::min<std::int64_t>(wait, std::numeric_limits<int>::max()));
}

bool TakeDueTimer(MSG* msg, bool remove) {
  auto& timers = State().timers;
  const std::int64_t now = Now();
  Timer* first = nullptr;
  for (Timer& t : timers) {
    // Strict < keeps the earlier list entry when two due times tie.
    if (t.due <= now && (!first || t.due < first->due)) first = &t;
  }
  if (!first) return false;
  *msg = MSG{};
  msg->hwnd = first->hwnd;
  msg->message = WM_TIMER;
  msg->wParam = first->id;
  msg->lParam = reinterpret_cast<LPARAM>(first->proc);
  msg->time = static_cast<DWORD>(now);
  // Rescheduling from now rather than from the old due time makes a late timer fire once: due 100,
  // period 10, taken at 135 gives the next due time 145. With remove false the call only peeks.
  if (remove) first->due = now + first->periodMs;
  return true;
}

}  // namespace detail

using detail::State;

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT periodMs, TIMERPROC proc) {
  auto& state = State();
  if (hwnd && !detail::Find(hwnd)) return 0;
  // A thread timer ignores the id it is given and always gets a fresh one.
  if (!hwnd) id = state.nextThreadTimer++;
  // A period of 0 becomes 1, so a timer is never due again at the instant it fired.
  const UINT period = std::max<UINT>(periodMs, 1);
  for (detail::Timer& t : state.timers) {
    if (t.hwnd == hwnd && t.id == id) {
      t.periodMs = period;
      t.due = detail::Now() + period;
      t.proc = proc;
      return id;
    }
  }
  state.timers.push_back(detail::Timer{hwnd, id, period, detail::Now() + period, proc});
  return hwnd ? (id ? id : 1) : id;
}

bool KillTimer(HWND hwnd, UINT_PTR id) {
  auto& timers = State().timers;
  const auto before = timers.size();
  std::erase_if(timers, [&](const detail::Timer& t) { return t.hwnd == hwnd && t.id == id; });
  return timers.size() != before;
}

// Truncated to 32 bits, so the value wraps after 2^32 milliseconds.
DWORD GetTickCount() { return static_cast<DWORD>(detail::Now()); }

}  // namespace quillo::win
