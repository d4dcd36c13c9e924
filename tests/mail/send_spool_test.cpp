/*
 * Tests SendSpool, a background worker that takes records from a spool file, hands each one to a
 * job callback and takes it out of the file. ScriptedJob installs itself as that job, notes each
 * record's recipients and a snapshot of the file at the moment the job began, and returns scripted
 * answers. Each test writes or enqueues records in a fresh temporary file, starts the worker with
 * StartupCheck, Start or Enqueue, and then checks the deliveries and what is left in the file.
 * WaitUntilIdle relies on the worker ending by itself once the spool is empty, and calls Stop only
 * after that has happened.
 */
#include "mail/send_spool.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/event.h"
#include "tests/mail/spool_test_support.h"
#include "tests/support/temp_home.h"

namespace quillo {
namespace {

using testing::ElementsAre;

using test::PathExists;

// The counter is the value the tests expect in the file's header, and the format defaults to 1.
// Comparing whole byte strings built this way checks the header and every record at once.
std::string Header(std::uint16_t counter, std::uint16_t format = 1) { return test::HeaderBytes(counter, format); }
std::string Bytes(const SpoolRecord& record) { return test::RecordBytes(record); }
SpoolRecord Rec(int n) { return test::NumberedRecord(n); }

// Waits until the worker has ended (it ends by itself when the spool is empty).
void WaitUntilIdle(SendSpool& spool) {
  // Polls up to 1000 times at 5 ms, about five seconds, so a worker that never ends fails the test
  // instead of hanging it.
  for (int i = 0; i < 1000 && spool.IsRunning(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_FALSE(spool.IsRunning());
  // Called only after IsRunning turned false, so it returns at once and leaves the spool object
  // ready for another Start.
  spool.Stop(-1);
}

// A job that notes each record, what the spool file held when the job began,
// and answers from a script (0 when the script is used up).
class ScriptedJob {
 public:
  // The job lambda captures this, so the ScriptedJob must outlive every worker run that uses it.
  // Constructing a second ScriptedJob on the same spool replaces the job, and the stopped-job test
  // relies on that.
  ScriptedJob(SendSpool& spool, std::string path, std::vector<int> results = {})
      : path_(std::move(path)), results_(std::move(results)) {
    spool.SetPath(path_);
    spool.SetJob([this](const SpoolRecord& record, const Event* stop) { return Deliver(record, stop); });
  }

  // Runs after the bookkeeping lock is released, so it may block, for example on the stop event,
  // without stalling Delivered or FilesSeen on the test thread.
  std::function<void(const SpoolRecord&, const Event*)> during;  // runs inside the job

  std::vector<std::string> Delivered() {
    std::lock_guard lock(mutex_);
    return delivered_;
  }
  std::vector<std::string> FilesSeen() {
    std::lock_guard lock(mutex_);
    return filesSeen_;
  }

 private:
  // The index is this call's zero-based position among all deliveries, and it picks the answer
  // from the script. With {2, 0}, the first call returns 2, the second 0, and every later one 0 as
  // well.
  int Deliver(const SpoolRecord& record, const Event* stop) {
    std::size_t index;
    {
      std::lock_guard lock(mutex_);
      delivered_.push_back(record.recipients);
      // Read before during runs, so the snapshot is the file exactly as the worker left it when it
      // called the job.
      filesSeen_.push_back(test::ReadFileBytes(path_));
      index = delivered_.size() - 1;
    }
    if (during) during(record, stop);
    return index < results_.size() ? results_[index] : 0;
  }

  std::string path_;
  std::vector<int> results_;
  std::mutex mutex_;
  std::vector<std::string> delivered_;
  std::vector<std::string> filesSeen_;
};

class SendSpoolTest : public testing::Test {
 protected:
  std::string Content() const { return test::ReadFileBytes(path_); }
  void SetContent(const std::string& bytes) const { test::WriteFileBytes(path_, bytes); }

  test::TempFolder folder_;
  std::string path_ = folder_.File("qusend.lst");
};

// The file starts with counter 1. The first snapshot shows counter 2 with all three records, so
// the record being delivered stays in the file during its job. Later snapshots show counter 0 and
// the delivered records gone. After the pass the file still exists but is empty, and only a second
// StartupCheck removes it.
TEST_F(SendSpoolTest, ThreeRecordsAreDeliveredInOrderAndTheFileShrinksAfterEachJob) {
  SetContent(Header(1) + Bytes(Rec(1)) + Bytes(Rec(2)) + Bytes(Rec(3)));
  SendSpool spool;
  ScriptedJob job(spool, path_);
  ASSERT_EQ(spool.StartupCheck().outcome, SpoolFile::Startup::kKept);
  WaitUntilIdle(spool);
  EXPECT_THAT(job.Delivered(), ElementsAre("r1@x.org", "r2@x.org", "r3@x.org"));
  EXPECT_THAT(job.FilesSeen(), ElementsAre(Header(2) + Bytes(Rec(1)) + Bytes(Rec(2)) + Bytes(Rec(3)),
                                           Header(0) + Bytes(Rec(2)) + Bytes(Rec(3)), Header(0) + Bytes(Rec(3))));
  EXPECT_TRUE(PathExists(path_));
  EXPECT_EQ(Content(), "");
  EXPECT_EQ(spool.StartupCheck().outcome, SpoolFile::Startup::kRemovedEmpty);
  EXPECT_FALSE(PathExists(path_));
}

// Lock(0) succeeding inside the job shows that the spool is free while a job runs. The record
// appended then reaches the same worker pass without any Enqueue.
TEST_F(SendSpoolTest, ARecordAppendedDuringADeliveryIsSentInTheSamePass) {
  SendSpool spool;
  ScriptedJob job(spool, path_);
  job.during = [&](const SpoolRecord& record, const Event*) {
    // The spool is not locked while a job runs: a change goes through at once.
    EXPECT_TRUE(SpoolFile(path_).Lock(0).held());
    if (record.recipients == "r1@x.org") {
      EXPECT_EQ(SpoolFile(path_).Append(Rec(2)), SpoolFile::AppendResult::kAppended);
    }
  };
  ASSERT_EQ(spool.Enqueue(Rec(1)), SendSpool::EnqueueResult::kQueued);
  WaitUntilIdle(spool);
  EXPECT_THAT(job.Delivered(), ElementsAre("r1@x.org", "r2@x.org"));
  EXPECT_EQ(Content(), "");
}

// First case: one whole record followed by 100 stray bytes. The record is delivered and the tail
// is dropped, leaving an empty file. Second case: a header followed by 200 bytes that make no
// record. Nothing is delivered and the file is removed.
TEST_F(SendSpoolTest, CutRecordsAtTheEndOrAtTheHead) {
  {
    SetContent(Header(0) + Bytes(Rec(1)) + std::string(100, 'x'));
    SendSpool spool;
    ScriptedJob job(spool, path_);
    spool.Start(kSpoolWorkerPriority);
    WaitUntilIdle(spool);
    EXPECT_THAT(job.Delivered(), ElementsAre("r1@x.org"));
    EXPECT_EQ(Content(), "");
  }
  {
    SetContent(Header(0) + std::string(200, 'x'));
    SendSpool spool;
    ScriptedJob job(spool, path_);
    spool.Start(kSpoolWorkerPriority);
    WaitUntilIdle(spool);
    EXPECT_THAT(job.Delivered(), testing::IsEmpty());
    EXPECT_FALSE(PathExists(path_));
  }
}

// The first job answers 2, yet both records leave the file.
TEST_F(SendSpoolTest, AFailedJobStillRemovesItsRecord) {
  SendSpool spool;
  ScriptedJob job(spool, path_, {2, 0});
  SetContent(Header(0) + Bytes(Rec(1)) + Bytes(Rec(2)));
  spool.Start(kSpoolWorkerPriority);
  WaitUntilIdle(spool);
  EXPECT_THAT(job.Delivered(), ElementsAre("r1@x.org", "r2@x.org"));
  EXPECT_EQ(Content(), "");
}

// The job blocks until the stop event fires. After Stop the file is byte-for-byte the same as
// before, with counter 1 and r1 still first, so the scripted answer 1 had no effect on the file.
TEST_F(SendSpoolTest, AStoppedJobLeavesItsRecordFirstAndTheCounterAlone) {
  const std::string queued = Header(1) + Bytes(Rec(1)) + Bytes(Rec(2));
  SetContent(queued);
  SendSpool spool;
  ScriptedJob job(spool, path_, {1});
  Event inJob;
  job.during = [&](const SpoolRecord&, const Event* stop) {
    inJob.Set();
    stop->Wait(-1);  // a transfer that only the stop ends
  };
  spool.Start(kSpoolWorkerPriority);
  ASSERT_TRUE(inJob.Wait(5000));
  EXPECT_TRUE(spool.Stop(-1));
  EXPECT_THAT(job.Delivered(), ElementsAre("r1@x.org"));
  EXPECT_EQ(Content(), queued);

  // The next start takes the same record again.
  ScriptedJob again(spool, path_);
  spool.Start(kSpoolWorkerPriority);
  WaitUntilIdle(spool);
  EXPECT_THAT(again.Delivered(), ElementsAre("r1@x.org", "r2@x.org"));
}

// A first field of 120 characters is over the limit named in the message, so the record is
// refused. No worker starts and no spool file is created.
TEST_F(SendSpoolTest, RecordsThatDoNotFitAreRefusedAndNothingStarts) {
  SendSpool spool;
  ScriptedJob job(spool, path_);
  std::string problem;
  EXPECT_EQ(spool.Enqueue({std::string(120, 'p'), "a@x.org"}, &problem), SendSpool::EnqueueResult::kRefused);
  EXPECT_THAT(problem, testing::HasSubstr("longer than 119"));
  EXPECT_FALSE(spool.IsRunning());
  EXPECT_FALSE(PathExists(path_));
}

// The first worker is held inside r1's job, so the second spool's worker finds the spool taken and
// ends without delivering. After release, the first worker delivers r2 in the same pass.
TEST_F(SendSpoolTest, OneWorkerPerSpoolTheOtherLeavesTheRecordsToIt) {
  SendSpool first;
  ScriptedJob firstJob(first, path_);
  Event inJob, release;
  firstJob.during = [&](const SpoolRecord& record, const Event*) {
    if (record.recipients != "r1@x.org") return;
    inJob.Set();
    release.Wait(5000);
  };
  ASSERT_EQ(first.Enqueue(Rec(1)), SendSpool::EnqueueResult::kQueued);
  ASSERT_TRUE(inJob.Wait(5000));

  // A second spool object on the same file, as another process would have.
  SendSpool second;
  ScriptedJob secondJob(second, path_);
  ASSERT_EQ(second.Enqueue(Rec(2)), SendSpool::EnqueueResult::kQueued);
  WaitUntilIdle(second);  // it ends at once: the first worker holds the spool
  EXPECT_THAT(secondJob.Delivered(), testing::IsEmpty());

  release.Set();
  WaitUntilIdle(first);
  EXPECT_THAT(firstJob.Delivered(), ElementsAre("r1@x.org", "r2@x.org"));
  EXPECT_EQ(Content(), "");
}

// With SetWaitForOtherWorker(true), the second worker stays running while the first holds the
// spool, instead of ending. The 50 ms sleep only gives it time to reach that wait. Because the
// first job was stopped, r1 stays in the file, and the second worker delivers it again.
TEST_F(SendSpoolTest, AWaitingWorkerTakesOverWhenTheOtherEnds) {
  SendSpool first;
  ScriptedJob firstJob(first, path_, {1});
  Event inJob;
  firstJob.during = [&](const SpoolRecord&, const Event* stop) {
    inJob.Set();
    stop->Wait(5000);
  };
  ASSERT_EQ(first.Enqueue(Rec(1)), SendSpool::EnqueueResult::kQueued);
  ASSERT_TRUE(inJob.Wait(5000));

  SendSpool second;
  second.SetWaitForOtherWorker(true);
  ScriptedJob secondJob(second, path_);
  second.Start(kSpoolWorkerPriority);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(second.IsRunning());  // waiting, not delivering
  EXPECT_THAT(secondJob.Delivered(), testing::IsEmpty());

  // The first is stopped in the middle of its job; the waiting one takes the record.
  first.Stop(-1);
  WaitUntilIdle(second);
  EXPECT_THAT(firstJob.Delivered(), ElementsAre("r1@x.org"));
  EXPECT_THAT(secondJob.Delivered(), ElementsAre("r1@x.org"));
  EXPECT_EQ(Content(), "");
}

// The short pauses let some enqueues land while the worker may be finishing. Comparing the whole
// expected list checks order, loss and duplicates in one step.
TEST_F(SendSpoolTest, EnqueuesRacingWithTheWorkersEndAreNeverStranded) {
  SendSpool spool;
  ScriptedJob job(spool, path_);
  constexpr int kRecords = 80;
  std::vector<std::string> expected;
  for (int i = 0; i < kRecords; ++i) {
    ASSERT_EQ(spool.Enqueue(Rec(i)), SendSpool::EnqueueResult::kQueued);
    expected.push_back(Rec(i).recipients);
    // Pauses at i = 0, 7, …, 77: twelve pauses of 300 µs each.
    if (i % 7 == 0) std::this_thread::sleep_for(std::chrono::microseconds(300));
  }
  WaitUntilIdle(spool);
  EXPECT_EQ(job.Delivered(), expected);
  EXPECT_EQ(Content(), "");
}

}  // namespace
}  // namespace quillo
