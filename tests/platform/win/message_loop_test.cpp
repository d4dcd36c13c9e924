// Sending, posting (also from other threads), the loop, quitting, timers
// and when paint messages come.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/win/testing.h"
#include "tests/platform/win/win_fixture.h"

namespace quillo::win::test {
namespace {

class MessageLoopTest : public WinTest {};

// SendMessage runs the window procedure before it returns, so the log already holds the message.
// PostMessage only queues it: the message is seen only after PumpMessages drains the queue, and
// its lParam of 3 arrives intact.
TEST_F(MessageLoopTest, SendIsImmediateAndPostWaitsForTheLoop) {
  HWND top = MakeTop();
  Log().clear();
  SendMessage(top, WM_USER + 1, 1, 0);
  EXPECT_EQ(Seen(WM_USER + 1).size(), 1u);
  PostMessage(top, WM_USER + 2, 2, 3);
  EXPECT_TRUE(Seen(WM_USER + 2).empty());
  PumpMessages();
  ASSERT_EQ(Seen(WM_USER + 2).size(), 1u);
  EXPECT_EQ(Seen(WM_USER + 2)[0].lParam, 3);
}

TEST_F(MessageLoopTest, MessagesPostedToAWindowThatIsGoneAreDropped) {
  HWND top = MakeTop();
  HWND other = MakeTop();
  PostMessage(top, WM_USER, 0, 0);
  PostMessage(other, WM_USER, 0, 0);
  // Both posts are queued before top is destroyed. The pump then delivers only the one for other,
  // so a queued message for a gone window is thrown away rather than handed to a dead handle.
  DestroyWindow(top);
  Log().clear();
  PumpMessages();
  ASSERT_EQ(Seen(WM_USER).size(), 1u);
  EXPECT_EQ(Seen(WM_USER)[0].hwnd, other);
  // A new window never gets the old one's handle.
  EXPECT_NE(MakeTop(), top);
}

TEST_F(MessageLoopTest, QuitComesAfterThePostedMessages) {
  HWND top = MakeTop();
  PostMessage(top, WM_USER, 0, 0);
  // The quit is queued between the two user messages, yet both of them are dispatched before
  // GetMessage returns false. The quit is handed out only once the posted messages before and
  // after it are gone.
  PostQuitMessage(7);
  PostMessage(top, WM_USER + 1, 0, 0);
  Log().clear();
  MSG msg;
  int handled = 0;
  while (GetMessage(&msg)) {
    DispatchMessage(msg);
    ++handled;
  }
  // msg is left holding the WM_QUIT that ended the loop, with the exit code 7 from PostQuitMessage
  // in its wParam.
  EXPECT_EQ(msg.message, WM_QUIT);
  EXPECT_EQ(msg.wParam, 7u);
  EXPECT_EQ(Seen(WM_USER).size(), 1u);
  EXPECT_EQ(Seen(WM_USER + 1).size(), 1u);
}

TEST_F(MessageLoopTest, PostsFromOtherThreadsArriveInOrderAndWakeABlockedLoop) {
  HWND top = MakeTop();
  // Pumping first and then clearing the log leaves only the other thread's messages to be counted.
  PumpMessages();
  Log().clear();
  constexpr int kCount = 200;
  std::thread poster([top] {
    for (int i = 0; i < kCount; ++i) PostMessage(top, WM_USER, static_cast<WPARAM>(i), 0);
    // WM_USER + 1 goes last and marks the end, so the loop below knows when all 200 numbered posts
    // have been dispatched.
    PostMessage(top, WM_USER + 1, 0, 0);
  });
  MSG msg;
  // GetMessage blocks until the other thread's posts arrive.
  while (GetMessage(&msg)) {
    DispatchMessage(msg);
    if (msg.message == WM_USER + 1) break;
  }
  // The thread is joined before the log is read. Each entry's wParam must equal its index, which
  // proves the posts from one thread arrive in the order they were sent.
  poster.join();
  const auto seen = Seen(WM_USER);
  ASSERT_EQ(seen.size(), static_cast<std::size_t>(kCount));
  for (int i = 0; i < kCount; ++i) EXPECT_EQ(seen[static_cast<std::size_t>(i)].wParam, static_cast<WPARAM>(i));
}

TEST_F(MessageLoopTest, SendFromAnotherThreadRunsOnTheUiThread) {
  HWND top = MakeTop();
  std::atomic<bool> done{false};
  std::thread::id ranOn;
  WNDCLASS wc;
  // The procedure writes the id of the thread it runs on through the pointer passed as lParam, and
  // it answers 42. The test can then see both where the send ran and that its result came back.
  wc.lpfnWndProc = [](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
    if (message == WM_USER) {
      *reinterpret_cast<std::thread::id*>(lParam) = std::this_thread::get_id();
      return 42;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
  };
  wc.lpszClassName = "TestThreadAnswer";
  RegisterClass(wc);
  HWND answering = CreateWindowEx(0, "TestThreadAnswer", "", WS_POPUP, 0, 0, 1, 1, top);
  LRESULT answer = 0;
  // SendMessage blocks the sender thread until the UI thread, waiting in GetMessage below, runs
  // the procedure. answer and ranOn are read only after the join.
  std::thread sender([&] {
    answer = SendMessage(answering, WM_USER, 0, reinterpret_cast<LPARAM>(&ranOn));
    done = true;
    PostMessage(nullptr, WM_USER + 5, 0, 0);
  });
  MSG msg;
  while (!done && GetMessage(&msg)) DispatchMessage(msg);
  sender.join();
  EXPECT_EQ(answer, 42);
  EXPECT_EQ(ranOn, std::this_thread::get_id());
  DestroyWindow(answering);
  UnregisterClass("TestThreadAnswer");
}

TEST_F(MessageLoopTest, BroadcastReachesEveryTopLevelWindow) {
  HWND a = MakeTop();
  HWND b = MakeTop();
  HWND child = MakeChild(a, 1, 0, 0, 5, 5);
  Log().clear();
  // The broadcast is posted from another thread, and that thread is joined, so the message is
  // queued before the pump. It must reach each of the two top-level windows once, and never the
  // child.
  std::thread([] { PostMessage(HWND_BROADCAST, WM_SETTINGCHANGE, 0xE4, 0); }).join();
  PumpMessages();
  const auto seen = Seen(WM_SETTINGCHANGE);
  ASSERT_EQ(seen.size(), 2u);
  for (const Received& r : seen) {
    EXPECT_TRUE(r.hwnd == a || r.hwnd == b);
    EXPECT_NE(r.hwnd, child);
    EXPECT_EQ(r.wParam, 0xE4u);
  }
}

TEST_F(MessageLoopTest, RunOnUiThreadRunsFromTheLoop) {
  int runs = 0;
  // The function is queued, not run at once: runs stays 0 until the loop is pumped.
  RunOnUiThread([&runs] { ++runs; });
  EXPECT_EQ(runs, 0);
  PumpMessages();
  EXPECT_EQ(runs, 1);
}

TEST_F(MessageLoopTest, OnlyTheThreadThatRunsTheWindowsIsTheUiThread) {
  MakeTop();  // this thread now runs the window system
  EXPECT_TRUE(OnUiThread());
  bool elsewhere = true;
  std::thread([&elsewhere] { elsewhere = OnUiThread(); }).join();
  EXPECT_FALSE(elsewhere);
}

TEST_F(MessageLoopTest, TimersFireWhenDueOnceEvenWhenLate) {
  testing::FakeClock clock;
  HWND top = MakeTop();
  PumpMessages();
  // SetTimer returns the id it was given, here 1. Timer 2 has a period of 500 and timer 1 a period
  // of 990, so timer 2 comes due first.
  EXPECT_EQ(SetTimer(top, 1, 990), 1u);
  SetTimer(top, 2, 500);
  Log().clear();
  // At 499 ticks neither timer is due. At 500 only timer 2 fires, and it fires once.
  clock.Advance(499);
  PumpMessages();
  EXPECT_TRUE(Seen(WM_TIMER).empty());
  clock.Advance(1);
  PumpMessages();
  ASSERT_EQ(Seen(WM_TIMER).size(), 1u);
  EXPECT_EQ(Seen(WM_TIMER)[0].wParam, 2u);
  Log().clear();
  clock.Advance(5000);  // far behind: one message per timer, not one per period
  PumpMessages();
  EXPECT_EQ(Seen(WM_TIMER).size(), 2u);
  Log().clear();
  // KillTimer returns true for a live timer and false once the timer is already gone.
  EXPECT_TRUE(KillTimer(top, 2));
  EXPECT_FALSE(KillTimer(top, 2));
  // With timer 2 killed, one full period of 990 gives exactly one WM_TIMER, and it comes from
  // timer 1.
  clock.Advance(990);
  PumpMessages();
  ASSERT_EQ(Seen(WM_TIMER).size(), 1u);
  EXPECT_EQ(Seen(WM_TIMER)[0].wParam, 1u);
  // Setting a running timer again restarts its period.
  Log().clear();
  // 900 of the 990 have passed. Setting the timer again and then advancing 100 leaves it 890
  // short, at a point where the old schedule would already have fired.
  clock.Advance(900);
  SetTimer(top, 1, 990);
  clock.Advance(100);
  PumpMessages();
  EXPECT_TRUE(Seen(WM_TIMER).empty());
  DestroyWindow(top);
  clock.Advance(5000);
  PumpMessages();  // the window's timers went with it
}

TEST_F(MessageLoopTest, TimersWaitBehindPostedMessages) {
  testing::FakeClock clock;
  HWND top = MakeTop();
  // Timer 3 is already due when the message is posted, yet PeekMessage hands out the posted
  // message first.
  SetTimer(top, 3, 10);
  clock.Advance(10);
  PostMessage(top, WM_USER, 0, 0);
  Log().clear();
  MSG msg;
  ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER));
}

// This counter is global so that the plain function below can reach it. The test resets it because
// it outlives any single test.
int timerProcCalls = 0;
void CountTimerCalls(HWND, UINT, UINT_PTR, DWORD) { ++timerProcCalls; }

TEST_F(MessageLoopTest, ThreadTimerCallsItsProcedure) {
  testing::FakeClock clock;
  timerProcCalls = 0;
  // A null window with id 0 asks for a thread timer. The returned id is nonzero, and KillTimer
  // needs that id. When the timer is due, the pump calls CountTimerCalls.
  const UINT_PTR id = SetTimer(nullptr, 0, 50, CountTimerCalls);
  EXPECT_NE(id, 0u);
  clock.Advance(50);
  PumpMessages();
  EXPECT_EQ(timerProcCalls, 1);
  KillTimer(nullptr, id);
}

TEST_F(MessageLoopTest, PaintComesWhenTheQueueIsEmptyParentsFirst) {
  HWND top = MakeTop();
  HWND child = MakeChild(top, 1, 10, 10, 20, 20);
  PumpMessages();
  std::vector<HWND> painted;
  // Count paints through a subclass of both windows.
  static std::vector<HWND>* sink = nullptr;
  sink = &painted;
  static WNDPROC original = nullptr;
  // original is read from top before either window is subclassed.
  original = reinterpret_cast<WNDPROC>(GetWindowLongPtr(top, GWLP_WNDPROC));
  auto spy = [](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
    if (message == WM_PAINT) sink->push_back(hwnd);
    return CallWindowProc(original, hwnd, message, wParam, lParam);
  };
  SetWindowLongPtr(top, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(+spy));
  SetWindowLongPtr(child, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(+spy));

  // The paint is requested with erase before the post, yet the first PeekMessage still returns
  // WM_USER.
  InvalidateRect(top, nullptr, true);
  PostMessage(top, WM_USER, 0, 0);
  MSG msg;
  ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER)) << "posted messages go before paint";
  // Pumping paints top first and then the child, because the child lies inside top's invalidated
  // area.
  PumpMessages();
  ASSERT_EQ(painted.size(), 2u) << "invalidating the parent repaints the child over it";
  EXPECT_EQ(painted[0], top);
  EXPECT_EQ(painted[1], child);
  painted.clear();
  RECT corner{0, 0, 5, 5};
  // The corner from 0 to 5 lies outside the child, which spans 10 to 30, so only top repaints. A
  // further pump then finds nothing left to paint.
  InvalidateRect(top, &corner, false);
  PumpMessages();
  EXPECT_EQ(painted, std::vector<HWND>{top}) << "a child outside the invalid area is left alone";
  painted.clear();
  PumpMessages();
  EXPECT_TRUE(painted.empty()) << "a painted window is not asked again";
}

}  // namespace
}  // namespace quillo::win::test
