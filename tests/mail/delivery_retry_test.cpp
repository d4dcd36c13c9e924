// The spool's handling of outcomes: retries with backoff on a fake clock,
// records that wait without blocking the others, held records, the delivered
// mark, the "Failed" folder, orphaned recordings and the start counter.
#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "mail/delivery_state.h"
#include "mail/failed_folder.h"
#include "mail/send_spool.h"
#include "platform/activity_log.h"
#include "platform/folders.h"
#include "platform/path.h"
#include "tests/mail/spool_test_support.h"
#include "tests/support/temp_home.h"

namespace quillo {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using test::PathExists;

// Tests how the send spool settles each delivery outcome, driven by a fake clock so retry times
// can be reached without waiting. The fixture replaces the real delivery with a job that records
// each attempt and answers with whatever `answer_` returns. Each `Pass` runs the worker until it
// stops by itself, and the test then reads back the spool file, the per-record delivery state, the
// Failed folder and the status log. Only the last test runs the worker on the real clock with
// waiting left on, to show that it gives up its claim on the spool while it sleeps.
constexpr EpochMs kMinute = 60'000;
constexpr EpochMs kStart = 1'800'000'000'000;

// Collects status lines from the application log, prefixing highlighted ones with "! " so tests
// can tell them apart; the mutex is needed because the spool worker writes from its own thread.
class LogLines : public StatusListener {
 public:
  void AddStatusEntry(std::string_view, std::string_view message, bool highlight) override {
    std::lock_guard lock(mutex_);
    lines_.push_back((highlight ? "! " : "") + std::string(message));
  }
  std::vector<std::string> lines() {
    std::lock_guard lock(mutex_);
    return lines_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> lines_;
};

// What the fake delivery job reports for one record: `result` 0 counts as delivered and the
// default `Answer{}` is a success despite its permanent kind; 2 marks a failure of the given kind.
struct Answer {
  int result = 0;
  FailureKind kind = FailureKind::kPermanent;
  std::string reason;
  std::string reply;
  std::vector<std::string> accepted;  // reported through onAccepted
  std::vector<std::string> pending;
  std::vector<std::string> refusedForGood;
};

class DeliveryRetryTest : public testing::Test {
 protected:
  // The retry policy reads `now_` instead of the real clock, and keep-waiting is off so a worker
  // ends once nothing is due rather than sleeping until the next retry.
  DeliveryRetryTest() {
    AppLog().SetStatusLink(&log_);
    RetryPolicy policy;
    policy.now = [this] { return now_.load(); };
    spool_.SetRetryPolicy(policy);
    spool_.SetKeepWaiting(false);
    // Runs on the worker thread for every record it tries, so it takes `mutex_` and records the
    // recipients and the addresses the saved state already counts as done.
    spool_.SetFullJob([this](const SpoolRecord& record, const Event*, const DeliveryOptions& options,
                             DeliveryReport& report) {
      std::lock_guard lock(mutex_);
      tried_.push_back(record.recipients);
      seenDone_ = options.state ? options.state->done : std::set<std::string>{};
      const Answer answer = answer_(record);
      // Accepted addresses go through the callback, as a real send would report them mid-delivery,
      // so the spool can store them before the attempt ends.
      if (!answer.accepted.empty() && options.onAccepted) options.onAccepted(answer.accepted);
      report.kind = answer.kind;
      report.reason = answer.reason;
      report.reply = answer.reply;
      report.pending = answer.pending;
      report.refusedForGood = answer.refusedForGood;
      return answer.result;
    });
  }
  // The worker is stopped first, so no status line can reach `log_` after the log link is cleared.
  ~DeliveryRetryTest() override {
    spool_.Stop(-1);
    AppLog().SetStatusLink(nullptr);
  }

  // Writes a recording named quillo<n>.wav into the spool folder; the default bytes are what later
  // tests expect to find copied into the Failed folder.
  std::string Recording(int n, const std::string& bytes = "RIFF voice") {
    const std::string path = AppendPath(SpoolFolder(), "quillo" + std::to_string(n) + ".wav");
    test::WriteFileBytes(path, bytes);
    return path;
  }
  SpoolRecord Queue(int n, const std::string& to) {
    const SpoolRecord record{Recording(n), to};
    EXPECT_EQ(SpoolFile(SpoolFilePath()).Append(record), SpoolFile::AppendResult::kAppended);
    return record;
  }
  // One pass of the worker: it delivers what is due and ends.
  void Pass() {
    ASSERT_TRUE(spool_.Start(kSpoolWorkerPriority));
    for (int i = 0; i < 2000 && spool_.IsRunning(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_FALSE(spool_.IsRunning());
    spool_.Stop(-1);
  }
  // A missing spool file reads as no bytes, so it yields an empty list rather than failing.
  std::vector<std::string> Queued() {
    std::vector<std::string> recipients;
    const auto bytes = SpoolFile(SpoolFilePath()).ReadBytes();
    for (const auto& record : ParseSpool(bytes.value_or("")).records) recipients.push_back(DecodeSpoolRecord(record).recipients);
    return recipients;
  }
  // A record with no stored state comes back as a default `RecordState` (zero attempts, nothing
  // held or done).
  RecordState StateOf(const SpoolRecord& record) {
    return DeliveryState(SpoolFilePath()).Find(record).value_or(RecordState{});
  }
  std::vector<std::string> Tried() {
    std::lock_guard lock(mutex_);
    return tried_;
  }

  test::TempHome home_;
  LogLines log_;
  SendSpool spool_;
  std::atomic<EpochMs> now_{kStart};
  std::mutex mutex_;
  std::function<Answer(const SpoolRecord&)> answer_ = [](const SpoolRecord&) { return Answer{}; };
  std::vector<std::string> tried_;
  std::set<std::string> seenDone_;
};

// A failed attempt (result 2) that may be retried, leaving the given addresses still to be
// reached.
Answer Transient(std::vector<std::string> pending) {
  return {2, FailureKind::kTransient, "the mail server could not be reached", "", {}, std::move(pending), {}};
}

TEST(RetryPolicyTest, WaitsDoubleFromAMinuteUpToAnHour) {
  const RetryPolicy policy;
  // The wait doubles from one minute per failure and is capped at 60: after seven failures it
  // would be 64 minutes, so it stays at 60 from then on.
  const EpochMs expected[] = {1, 2, 4, 8, 16, 32, 60, 60, 60};
  for (int failures = 1; failures <= 9; ++failures) {
    EXPECT_EQ(policy.WaitAfter(failures), expected[failures - 1] * kMinute) << failures;
  }
  // A very large failure count must still give the cap, where doubling taken literally would far
  // exceed any integer type.
  EXPECT_EQ(policy.WaitAfter(500), 60 * kMinute);
}

TEST(RetryPolicyTest, FailuresAreSortedByWhatTheServerSaid) {
  const struct {
    SendFailure failure;
    FailureKind kind;
  } cases[] = {
      {{"connect", 0, "cannot connect to 127.0.0.1:1"}, FailureKind::kTransient},
      {{"greeting", 0, ""}, FailureKind::kTransient},  // no reply in time
      {{"greeting", 421, "421 busy"}, FailureKind::kTransient},
      {{"RCPT TO", 451, "451 try later"}, FailureKind::kTransient},
      {{"RCPT TO", 452, "452 full"}, FailureKind::kTransient},
      {{"TLS", 0, "handshake cut"}, FailureKind::kTransient},
      {{"sendmail", 0, "sendmail exited with status 75"}, FailureKind::kTransient},
      {{"sendmail", 0, "sendmail exited with status 67"}, FailureKind::kPermanent},
      {{"MAIL FROM", 550, "550 no"}, FailureKind::kPermanent},
      {{"RCPT TO", 550, "550 User unknown"}, FailureKind::kPermanent},
      {{"end of data", 552, "552 too big"}, FailureKind::kPermanent},
      {{"size", 0, "the message is 3 MB, the server accepts at most 1 MB"}, FailureKind::kPermanent},
      {{"group", 0, "the group Team has no member addresses"}, FailureKind::kPermanent},
      {{"AUTH LOGIN", 535, "535 bad credentials"}, FailureKind::kHeld},
      {{"TLS", 0, "certificate verify failed"}, FailureKind::kHeld},
  };
  // The step, reply code and detail decide together: the same TLS step is transient when the
  // handshake is cut but held on a certificate failure, and reply code 0 means the server gave no
  // reply.
  for (const auto& c : cases) {
    EXPECT_EQ(ClassifyFailure(c.failure), c.kind) << c.failure.step << " " << c.failure.replyCode << " " << c.failure.detail;
  }
}

TEST_F(DeliveryRetryTest, ATransientFailureWaitsWithoutBlockingTheRecordsBehindIt) {
  const SpoolRecord first = Queue(1, "a@x.org");
  const SpoolRecord second = Queue(2, "b@x.org");
  // Only the first record fails, so the second must still be delivered on the same pass.
  answer_ = [](const SpoolRecord& record) { return record.recipients == "a@x.org" ? Transient({"a@x.org"}) : Answer{}; };
  Pass();
  EXPECT_THAT(Tried(), ElementsAre("a@x.org", "b@x.org"));
  EXPECT_THAT(Queued(), ElementsAre("a@x.org"));
  EXPECT_TRUE(PathExists(first.audioPath));
  EXPECT_FALSE(PathExists(second.audioPath));
  RecordState state = StateOf(first);
  EXPECT_EQ(state.attempts, 1);
  EXPECT_EQ(state.nextAttempt, kStart + kMinute);
  EXPECT_THAT(log_.lines(), testing::Contains(HasSubstr("Could not send to a@x.org: the mail server could not be "
                                                         "reached. Trying again at")));

  // Not due yet: nothing is tried.
  now_ += kMinute - 1;
  // One millisecond before the retry is due, the pass must try nothing; the count stays at the two
  // attempts of the first pass.
  Pass();
  EXPECT_EQ(Tried().size(), 2u);

  // Fails on and on, each time when due, until five days have passed since the first failure.
  int failures = 1;
  // Each round moves the clock exactly to the stored next attempt; the bound on `failures` keeps a
  // spool that never gives up from looping forever.
  while (!Queued().empty()) {
    now_ = StateOf(first).nextAttempt;
    Pass();
    ++failures;
    ASSERT_LT(failures, 1000);
  }
  // 1+2+4+8+16+32 minutes, then hourly: the 126th failure comes 7203 minutes (over 5 days) after the first.
  EXPECT_EQ(failures, 126);
  EXPECT_EQ(now_.load() - kStart, 7203 * kMinute);
  EXPECT_FALSE(PathExists(first.audioPath));
  const auto failed = FindFailed("quillo1.wav");
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->recipients, "a@x.org");
  EXPECT_EQ(failed->reason, "the mail server could not be reached (tried for 5 days)");
  EXPECT_EQ(failed->attempts, 126);
  // Once the spool is empty its delivery-state file is removed as well.
  EXPECT_FALSE(PathExists(DeliveryState::PathFor(SpoolFilePath())));
}

TEST_F(DeliveryRetryTest, AHeldRecordWaitsForTheSettingsAndThenGoes) {
  const SpoolRecord record = Queue(1, "a@x.org");
  // A held failure keeps the record but waits for new settings rather than for the clock.
  answer_ = [](const SpoolRecord&) {
    return Answer{2, FailureKind::kHeld, "the server refused the user name or password", "535 no", {}, {"a@x.org"}, {}};
  };
  Pass();
  EXPECT_TRUE(StateOf(record).held);
  EXPECT_THAT(log_.lines().back(), HasSubstr("! Sending to a@x.org is held: the server refused the user name"));
  // Half an hour later the record is still not tried, since a held record has no retry time.
  now_ += 30 * kMinute;
  Pass();
  EXPECT_EQ(Tried().size(), 1u);

  answer_ = [](const SpoolRecord&) { return Answer{}; };
  // `RetryHeld` starts the worker by itself, so the test only waits for it to end and then stops
  // it.
  spool_.RetryHeld();
  for (int i = 0; i < 2000 && spool_.IsRunning(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  spool_.Stop(-1);
  EXPECT_EQ(Tried().size(), 2u);
  EXPECT_THAT(Queued(), ElementsAre());
  EXPECT_FALSE(PathExists(record.audioPath));
}

TEST_F(DeliveryRetryTest, AMarkedRecordIsCompletedWithoutSendingAgain) {
  const SpoolRecord record = Queue(1, "a@x.org");
  {
    // The delivered mark is written under the spool lock, as `Update` takes that lock as its proof
    // of exclusive access.
    const SpoolFile spool(SpoolFilePath());
    const SpoolLock lock = spool.Lock();
    ASSERT_TRUE(DeliveryState(SpoolFilePath()).Update(lock, record, [](RecordState& state) { state.delivered = true; }));
  }
  // The record counts as delivered, so the pass finishes it without calling the job: spool,
  // recording and state file are all gone.
  Pass();
  EXPECT_THAT(Tried(), ElementsAre());
  EXPECT_THAT(Queued(), ElementsAre());
  EXPECT_FALSE(PathExists(record.audioPath));
  EXPECT_FALSE(PathExists(DeliveryState::PathFor(SpoolFilePath())));
}

TEST_F(DeliveryRetryTest, AddressesThatHaveTheMessageAreRememberedForTheRetry) {
  // A group name as recipients; the answer splits its members into accepted, refused for good and
  // still pending.
  const SpoolRecord record = Queue(1, "Team");
  answer_ = [](const SpoolRecord&) {
    Answer answer = Transient({"c@x.org"});
    answer.accepted = {"a@x.org"};
    answer.refusedForGood = {"b@x.org"};
    return answer;
  };
  Pass();
  const RecordState state = StateOf(record);
  EXPECT_THAT(state.done, ElementsAre("a@x.org"));
  EXPECT_THAT(state.refused, ElementsAre("b@x.org"));
  // The record gets an id on its first failure, which the state can keep across retries.
  EXPECT_FALSE(state.id.empty());

  now_ += kMinute;
  answer_ = [](const SpoolRecord&) { return Answer{2, FailureKind::kPermanent, "the server refused the recipient",
                                                   "550 gone", {}, {}, {"c@x.org"}}; };
  Pass();
  // The retry is handed the earlier accepted address so the job can skip it.
  EXPECT_THAT(seenDone_, ElementsAre("a@x.org"));
  // Failed for those who lack it, earlier refusals included; not for the one who has it.
  const auto failed = FindFailed("quillo1.wav");
  ASSERT_TRUE(failed);
  // The address refused on this attempt comes first, followed by the one refused on the earlier
  // attempt.
  EXPECT_EQ(failed->recipients, "c@x.org,b@x.org");
  EXPECT_EQ(failed->reason, "the server refused the recipient");
  EXPECT_EQ(failed->reply, "550 gone");
  EXPECT_EQ(failed->attempts, 2);
  EXPECT_EQ(test::ReadFileBytes(AppendPath(FailedFolder(), "quillo1.wav")), "RIFF voice");
  // Next to the copied recording, a text file holds the same four facts, one per line.
  EXPECT_EQ(test::ReadFileBytes(FailedTextPath("quillo1.wav")),
            "Recipients: c@x.org,b@x.org\nReason: the server refused the recipient\n"
            "Server's last answer: 550 gone\nAttempts: 2\n");
}

TEST_F(DeliveryRetryTest, APermanentFailureNeverOverwritesAnEarlierFailedRecording) {
  answer_ = [](const SpoolRecord&) { return Answer{2, FailureKind::kPermanent, "refused", "550 no", {}, {}, {}}; };
  // Both rounds queue a recording with the same name, quillo1.wav, with different contents.
  for (const char* content : {"first", "second"}) {
    const SpoolRecord record{Recording(1, content), "a@x.org"};
    SpoolFile(SpoolFilePath()).Append(record);
    Pass();
  }
  const auto entries = ListFailed();
  ASSERT_EQ(entries.size(), 2u);
  // The second one is renamed with a "-1" suffix; it sorts first because '-' precedes '.' byte by
  // byte.
  EXPECT_EQ(entries[0].name, "quillo1-1.wav");
  EXPECT_EQ(entries[1].name, "quillo1.wav");
  EXPECT_EQ(test::ReadFileBytes(AppendPath(FailedFolder(), "quillo1.wav")), "first");
  EXPECT_EQ(test::ReadFileBytes(AppendPath(FailedFolder(), "quillo1-1.wav")), "second");
}

TEST_F(DeliveryRetryTest, OrphanedRecordingsGoToFailedExceptThePendingOne) {
  Queue(1, "a@x.org");
  const std::string orphan = Recording(2);
  const std::string pending = Recording(3);
  const std::string emptyName = Recording(4, "");
  // Only quillo2.wav counts: quillo1 is still queued, quillo3 is named as pending, and the empty
  // quillo4 is deleted without being counted or moved.
  EXPECT_EQ(spool_.RecoverOrphans(pending), 1);
  EXPECT_TRUE(PathExists(AppendPath(SpoolFolder(), "quillo1.wav")));
  EXPECT_TRUE(PathExists(pending));
  EXPECT_FALSE(PathExists(orphan));
  EXPECT_FALSE(PathExists(emptyName));
  const auto failed = FindFailed("quillo2.wav");
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->reason, kOrphanReason);
  EXPECT_EQ(test::ReadFileBytes(AppendPath(FailedFolder(), "quillo2.wav")), "RIFF voice");
}

TEST_F(DeliveryRetryTest, TwoStartsWithoutProgressMoveOnlyTheHeadToFailed) {
  const SpoolRecord first{Recording(1), "a@x.org"};
  const SpoolRecord second{Recording(2), "b@x.org"};
  // The spool file is written by hand with a header carrying a start count of 2 and two records.
  test::WriteFileBytes(SpoolFilePath(), test::HeaderBytes(2) + test::RecordBytes(first) + test::RecordBytes(second));
  const SpoolFile::StartupResult result = SpoolFile(SpoolFilePath()).StartupCheck();
  EXPECT_EQ(result.outcome, SpoolFile::Startup::kHeadFailedAtLimit);
  EXPECT_EQ(result.failed, "quillo1.wav");
  // The head record is removed and the header's count starts again from 0, while the second record
  // and its recording stay.
  EXPECT_EQ(test::ReadFileBytes(SpoolFilePath()), test::HeaderBytes(0) + test::RecordBytes(second));
  EXPECT_TRUE(PathExists(second.audioPath));
  const auto failed = FindFailed("quillo1.wav");
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->recipients, "a@x.org");
  EXPECT_EQ(failed->reason, kStartLimitReason);
}

TEST_F(DeliveryRetryTest, TheProgramsWorkerSleepsUntilTheRetryWithoutHoldingTheSpool) {
  // The real clock with a first wait of 300 ms keeps the test short while the worker really
  // sleeps.
  RetryPolicy policy;  // the real clock, a short first wait
  policy.firstWaitMs = 300;
  spool_.SetRetryPolicy(policy);
  spool_.SetKeepWaiting(true);
  const SpoolRecord record = Queue(1, "a@x.org");
  std::atomic<int> calls{0};
  answer_ = [&](const SpoolRecord&) { return ++calls == 1 ? Transient({"a@x.org"}) : Answer{}; };
  ASSERT_TRUE(spool_.Start(kSpoolWorkerPriority));
  for (int i = 0; i < 2000 && calls.load() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  ASSERT_EQ(calls.load(), 1);
  // While it sleeps another worker (a command's) may claim the spool.
  bool claimed = false;
  // Tries to claim the worker role while the worker sleeps between attempts; the loop stops early
  // if the retry has already run. The claim is a temporary that is released at once, so the worker
  // can carry on.
  for (int i = 0; i < 200 && !claimed && calls.load() == 1; ++i) {
    claimed = SpoolFile(SpoolFilePath()).TryClaimWorker().valid();
    if (!claimed) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_TRUE(claimed);
  // With keep-waiting on, the worker ends only after the retry succeeds and the spool is empty.
  for (int i = 0; i < 2000 && spool_.IsRunning(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_FALSE(spool_.IsRunning());
  EXPECT_EQ(calls.load(), 2);
  EXPECT_THAT(Queued(), ElementsAre());
  EXPECT_FALSE(PathExists(record.audioPath));
}

}  // namespace
}  // namespace quillo
