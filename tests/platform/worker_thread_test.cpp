/*
 * Tests Event, a manual-reset event that stays set until Reset, together with WaitForEither. It
 * also tests WorkerThread's start and stop rules through CountingWorker, whose body counts its
 * runs and then waits for its own go event or the stop request.
 */
#include "platform/worker_thread.h"

#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

namespace quillo {
namespace {

using namespace std::chrono_literals;

TEST(EventTest, ManualResetStaysSetUntilReset) {
  Event event;
  EXPECT_FALSE(event.IsSet());
  EXPECT_FALSE(event.Wait(10));
  event.Set();
  event.Set();
  EXPECT_TRUE(event.IsSet());
  EXPECT_TRUE(event.Wait(0));
  EXPECT_TRUE(event.IsSet());  // waiting does not consume it
  event.Reset();
  EXPECT_FALSE(event.IsSet());
  EXPECT_TRUE(Event(true).IsSet());
}

TEST(EventTest, WaitForEitherTellsWhichAndPrefersTheFirst) {
  Event first, second;
  EXPECT_EQ(WaitForEither(first, second, 5), WaitResult::kTimeout);
  second.Set();
  EXPECT_EQ(WaitForEither(first, second, 5), WaitResult::kSecond);
  first.Set();
  EXPECT_EQ(WaitForEither(first, second, 5), WaitResult::kFirst);
}

TEST(EventTest, SetFromAnotherThreadWakesAWaiter) {
  Event event;
  std::thread setter([&] {
    std::this_thread::sleep_for(20ms);
    event.Set();
  });
  EXPECT_TRUE(event.Wait(5000));
  setter.join();
}

class CountingWorker : public WorkerThread {
 public:
  // Stops the thread before the members its body uses, such as go, are destroyed.
  ~CountingWorker() override { Stop(-1); }
  std::atomic<int> runs{0};
  std::atomic<bool> sawStop{false};
  Event go;
  bool ignoreStop = false;

 protected:
  // runs counts how often the body started. With ignoreStop the body waits only on go, so Stop
  // cannot end it. Otherwise WaitFor answers kSecond when the stop request rather than go woke it,
  // and sawStop records that.
  void Run() override {
    ++runs;
    if (ignoreStop) {
      go.Wait(-1);
      return;
    }
    sawStop = WaitFor(go, -1) == WaitResult::kSecond;
  }
};

TEST(WorkerThreadTest, StartRunsOnceAndStopEndsTheBody) {
  CountingWorker worker;
  EXPECT_FALSE(worker.IsRunning());
  ASSERT_TRUE(worker.Start(kThreadPriorityNormal));
  EXPECT_TRUE(worker.IsRunning());
  EXPECT_TRUE(worker.Start(kThreadPriorityNormal));  // already running: nothing new
  EXPECT_TRUE(worker.Stop(-1));
  EXPECT_FALSE(worker.IsRunning());
  EXPECT_EQ(worker.runs, 1);
  EXPECT_TRUE(worker.sawStop);
  EXPECT_TRUE(worker.Stop(-1));  // no thread: nothing to do
}

TEST(WorkerThreadTest, BodyEndingByItselfClearsRunningAndAllowsARestart) {
  CountingWorker worker;
  worker.go.Set();
  ASSERT_TRUE(worker.Start(kThreadPriorityLowest));
  // Polls up to 500 times, 2 ms apart, for the body to end by itself; it finds go already set and
  // returns at once.
  for (int i = 0; i < 500 && worker.IsRunning(); ++i) std::this_thread::sleep_for(2ms);
  EXPECT_FALSE(worker.IsRunning());
  EXPECT_FALSE(worker.sawStop);
  ASSERT_TRUE(worker.Start(kThreadPriorityNormal));  // the stop event is reset by Start
  EXPECT_TRUE(worker.Stop(-1));
  EXPECT_EQ(worker.runs, 2);
}

TEST(WorkerThreadTest, StopThatTimesOutClearsRunningAndKeepsTheThread) {
  CountingWorker worker;
  worker.ignoreStop = true;
  ASSERT_TRUE(worker.Start(kThreadPriorityNormal));
  // The body ignores the stop request, so the 30 wait times out. Stop answers false, yet IsRunning
  // is already false.
  EXPECT_FALSE(worker.Stop(30));
  EXPECT_FALSE(worker.IsRunning());
  worker.go.Set();  // let it finish; Start then joins it and starts afresh
  ASSERT_TRUE(worker.Start(kThreadPriorityNormal));
  EXPECT_TRUE(worker.Stop(-1));
  EXPECT_EQ(worker.runs, 2);
}

}  // namespace
}  // namespace quillo
