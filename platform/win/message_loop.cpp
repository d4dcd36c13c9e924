/*
 * Runs the send, post, peek and dispatch cycle over the one shared MessageQueue. Posts from any
 * thread go into that queue and wake the backend's Wait. PeekMessage takes its sources in a fixed
 * order: posted messages (raw input is routed on the way), then a pending quit, then a WM_PAINT
 * for the next window with an update area, then due timers. GetMessage repeats PeekMessage,
 * presenting and waiting on the backend between tries. The first thread to call SendMessage or
 * PeekMessage becomes the UI thread, and SendMessage from any other thread runs as a posted task
 * while its caller blocks.
 */
#include "platform/win/message_loop.h"

#include <poll.h>

#include <atomic>
#include <cerrno>
#include <future>
#include <thread>
#include <utility>
#include <vector>

#include "platform/win/backend.h"
#include "platform/win/input.h"
#include "platform/win/input_router.h"
#include "platform/win/keys.h"
#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "platform/win/paint_internal.h"
#include "platform/win/scroll_tracking.h"
#include "platform/win/system_state.h"
#include "platform/win/timers_internal.h"
#include "platform/win/window.h"

namespace quillo::win {

namespace detail {

namespace {

// Used when no backend was set. Wait blocks on the queue's wake-up descriptor for at most
// timeoutMs; a poll cut short by a signal is retried with the full timeout again.
class HeadlessBackend final : public DisplayBackend {
 public:
  void Wait(int timeoutMs) override {
    pollfd fd{Queue().WakeupFd(), POLLIN, 0};
    while (::poll(&fd, 1, timeoutMs) < 0 && errno == EINTR) {
    }
  }
};

// A function-local static, built on first use, so it exists whenever Backend() falls back to it.
HeadlessBackend& Headless() {
  static HeadlessBackend backend;
  return backend;
}

// Stays null until SetBackend; Backend() then answers the headless one.
DisplayBackend* currentBackend = nullptr;
// A default-constructed id means no thread has claimed the window system yet.
std::atomic<std::thread::id> uiThread{};

// Relies on the mouse messages being numbered without gaps from WM_MOUSEMOVE to WM_MOUSEWHEEL
// (0x0200 to 0x020A), so WM_MOUSELEAVE (0x02A3) and WM_NCLBUTTONDOWN (0x00A1) do not count.
bool IsMouseMessage(UINT message) { return message >= WM_MOUSEMOVE && message <= WM_MOUSEWHEEL; }

}  // namespace

void DisplayBackend::Minimize(bool minimize) { InjectMinimized(minimize); }

DisplayBackend& Backend() { return currentBackend ? *currentBackend : Headless(); }
void SetBackend(DisplayBackend* backend) { currentBackend = backend; }

void ClaimUiThread() {
  std::thread::id none{};
  // The exchange succeeds only while the id is still the default one, so the first caller wins and
  // later calls change nothing.
  uiThread.compare_exchange_strong(none, std::this_thread::get_id());
}

// Before any claim every thread counts as the UI thread.
bool IsUiThread() {
  const std::thread::id ui = uiThread.load();
  return ui == std::thread::id{} || ui == std::this_thread::get_id();
}

}  // namespace detail

using detail::Find;
using detail::Queue;
using detail::State;

// The task captures the promise and the arguments by reference; they stay alive because the caller
// sits in result.get() until the task has set the value.
LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!detail::IsUiThread()) {
    std::promise<LRESULT> answer;
    std::future<LRESULT> result = answer.get_future();
    Queue().PostTask([&] { answer.set_value(SendMessage(hwnd, message, wParam, lParam)); });
    return result.get();
  }
  detail::ClaimUiThread();
  detail::Window* w = Find(hwnd);
  // An unknown handle answers 0 without calling anything.
  if (!w) return 0;
  return detail::CallProc(w->proc, hwnd, message, wParam, lParam);
}

bool PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // Runs as a task, so the list of top-level windows is read on the UI thread and as it stands
  // when the task runs, not when it was posted.
  if (hwnd == HWND_BROADCAST) {
    // The list of windows belongs to the UI thread.
    RunOnUiThread([message, wParam, lParam] {
      std::vector<HWND> tops;
      for (const detail::Window* w : State().topLevels) tops.push_back(w->handle);
      for (HWND top : tops) PostMessage(top, message, wParam, lParam);
    });
    return true;
  }
  MSG msg;
  msg.hwnd = hwnd;
  msg.message = message;
  msg.wParam = wParam;
  msg.lParam = lParam;
  Queue().Post(msg);
  return true;
}

// Quit is kept as a flag outside the posted queue, so PeekMessage reports it only once every
// posted message has been taken.
void PostQuitMessage(int exitCode) { Queue().PostQuit(exitCode); }

void RunOnUiThread(std::function<void()> task) { Queue().PostTask(std::move(task)); }

bool OnUiThread() { return detail::IsUiThread(); }

// The window and range filters are ignored.
bool PeekMessage(MSG* msg, HWND, UINT, UINT, UINT removeFlags) {
  detail::ClaimUiThread();
  detail::CollectGraveyard();
  const bool remove = (removeFlags & PM_REMOVE) != 0;
  auto& queue = Queue();
  // Cleared before the queue is looked at, so a post that lands after the look leaves the wake-up
  // set for the next wait.
  queue.ClearWakeup();
  // Messages are always popped; when PM_NOREMOVE was asked, the message is put back at the front
  // so the next call sees it again.
  while (queue.Pop(msg, true)) {
    if (msg->message != detail::kRawInputMessage) {
      if (!remove) queue.PostFront(*msg);
      return true;
    }
    MSG routed;
    // Raw input that routes to nothing is dropped and the loop goes on to the next posted message.
    if (detail::RouteRawInput(*msg, &routed)) {
      *msg = routed;
      if (!remove) queue.PostFront(routed);
      return true;
    }
  }
  int exitCode = 0;
  if (queue.TakeQuit(&exitCode, remove)) {
    *msg = MSG{};
    msg->message = WM_QUIT;
    msg->wParam = static_cast<WPARAM>(exitCode);
    return true;
  }
  // A WM_PAINT is made, not stored, so it comes again on every call until the window's update area
  // is emptied.
  if (detail::Window* w = detail::NextWindowToPaint()) {
    *msg = MSG{};
    msg->hwnd = w->handle;
    msg->message = WM_PAINT;
    return true;
  }
  return detail::TakeDueTimer(msg, remove);
}

bool GetMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax) {
  for (;;) {
    // Only WM_QUIT answers false; with PM_REMOVE the quit flag is cleared by that call.
    if (PeekMessage(msg, hwnd, filterMin, filterMax, PM_REMOVE)) return msg->message != WM_QUIT;
    // Presents before blocking so that what was drawn is shown while the thread sleeps.
    detail::Backend().Present();
    detail::Backend().Wait(detail::MillisecondsToNextTimer());
  }
}

void WaitMessage() {
  // HasPosted also counts a pending quit, but not dirty windows or timers.
  if (Queue().HasPosted()) return;
  detail::Backend().Present();
  detail::Backend().Wait(detail::MillisecondsToNextTimer());
}

bool TranslateMessage(const MSG& msg) {
  if (msg.message != WM_KEYDOWN) return false;
  const int key = static_cast<int>(msg.wParam);
  if (key != VK_BACK && key != VK_TAB && key != VK_RETURN && key != VK_ESCAPE) return false;
  MSG character = msg;
  character.message = WM_CHAR;
  character.wParam = static_cast<WPARAM>(key);
  // Pushed to the front, so the WM_CHAR is the very next message, ahead of anything already
  // queued; its wParam is the key code itself.
  Queue().PostFront(character);
  return true;
}

LRESULT DispatchMessage(const MSG& msg) {
  // A non-zero lParam is a timer callback that is called directly instead of a window procedure; a
  // timer whose window is gone is dropped.
  if (msg.message == WM_TIMER && msg.lParam) {
    if (msg.hwnd && !Find(msg.hwnd)) return 0;
    auto proc = reinterpret_cast<TIMERPROC>(msg.lParam);
    ++State().dispatchDepth;
    proc(msg.hwnd, WM_TIMER, msg.wParam, static_cast<DWORD>(detail::Now()));
    --State().dispatchDepth;
    detail::CollectGraveyard();
    return 0;
  }
  if (!msg.hwnd) {
    // Task messages carry their key in wParam; an unknown key, such as one dropped by Clear, runs
    // nothing. Other windowless messages are dropped.
    if (msg.message == detail::kTaskMessage) {
      if (auto task = Queue().TakeTask(msg.wParam)) {
        ++State().dispatchDepth;
        task();
        --State().dispatchDepth;
        detail::CollectGraveyard();
      }
    }
    return 0;
  }
  detail::Window* w = Find(msg.hwnd);
  if (!w) return 0;
  if (detail::IsMouseMessage(msg.message)) {
    // While the frame scroll bar is being tracked, it takes every mouse message, the wheel
    // included.
    if (w->scrollTracking) {
      detail::TrackFrameScrollBar(*w, msg);
      return 0;
    }
    if (!State().capture && msg.message != WM_MOUSEWHEEL) {
      // The low word of lParam is HTCLIENT and the high word is the mouse message; the window is
      // looked up again because the procedure may have destroyed it.
      SendMessage(msg.hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(msg.hwnd), MAKELPARAM(HTCLIENT, static_cast<WORD>(msg.message)));
      if ((w = Find(msg.hwnd)) == nullptr) return 0;
    }
  }
  if (msg.message == WM_PAINT) {
    const LRESULT result = detail::CallProc(w->proc, msg.hwnd, msg.message, msg.wParam, msg.lParam);
    // A procedure that painted nothing must not be asked again and again.
    if (detail::Window* painted = Find(msg.hwnd)) {
      painted->update = RECT{};
      painted->erasePending = false;
    }
    return result;
  }
  return detail::CallProc(w->proc, msg.hwnd, msg.message, msg.wParam, msg.lParam);
}

namespace {

std::vector<std::pair<int, MessageFilter>>& Filters() {
  static std::vector<std::pair<int, MessageFilter>> filters;
  return filters;
}

}  // namespace

int AddMessageFilter(MessageFilter filter) {
  // Ids start at 1 and only grow, so a removed id is never handed out again.
  static int next = 1;
  Filters().emplace_back(next, std::move(filter));
  return next++;
}

void RemoveMessageFilter(int id) {
  // An id that is not registered removes nothing.
  std::erase_if(Filters(), [id](const auto& entry) { return entry.first == id; });
}

bool CallMessageFilters(const MSG& msg) {
  // A filter may add or remove filters while it runs.
  const auto filters = Filters();
  for (const auto& [id, filter] : filters) {
    // The first filter that answers true stops the rest; a filter removed during this call still
    // sees the current message.
    if (filter && filter(msg)) return true;
  }
  return false;
}

int RunMessageLoop() {
  MSG msg;
  while (GetMessage(&msg)) {
    if (CallMessageFilters(msg)) continue;
    TranslateMessage(msg);
    DispatchMessage(msg);
  }
  // After WM_QUIT, wParam holds the exit code given to PostQuitMessage.
  return static_cast<int>(msg.wParam);
}

void PumpMessages() {
  MSG msg;
  // Bounded so that a window that keeps invalidating itself cannot hang a test.
  for (int i = 0; i < 100000 && PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
    if (msg.message == WM_QUIT) {
      // Sets the quit flag again so that an outer loop still sees the quit this pump took.
      PostQuitMessage(static_cast<int>(msg.wParam));
      return;
    }
    TranslateMessage(msg);
    DispatchMessage(msg);
  }
}

}  // namespace quillo::win
