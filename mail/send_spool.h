// The send spool: recordings queued in "qusend.lst" and the worker thread
// that delivers them one at a time, oldest first.
//
// The worker takes the oldest record that is due, runs the delivery job on it
// without any lock held, and settles it by the outcome:
// - delivered: the delivered mark is written (delivery_state.h), then the
//   recording is deleted and the record removed; a marked record found at a
//   later start is completed without sending again;
// - transient failure: the record stays and waits 1, 2, 4 ... minutes (at
//   most an hour) for its next attempt, for up to 5 days; records behind it
//   are delivered meanwhile;
// - held (login refused, certificate not trusted): the record waits for the
//   user (RetryHeld), the next start, or an hour;
// - permanent failure: the recording goes to "Failed" (failed_folder.h) with
//   its reason, and the record is removed. Nothing unsent is deleted.
// A stopped job leaves its record as it is. Several processes may share one
// spool; at most one worker delivers it at a time (see spool_file.h).
#pragma once

#include <functional>
#include <string>

#include "mail/delivery_job.h"
#include "mail/delivery_state.h"
#include "mail/spool_file.h"
#include "mail/spool_record.h"
#include "platform/event.h"
#include "platform/worker_thread.h"

namespace quillo {

class Event;

// The priority the worker runs at.
inline constexpr int kSpoolWorkerPriority = kThreadPriorityLowest;
// How often a worker waiting for another process's worker tries again.
inline constexpr int kWorkerClaimPollMs = 200;

class SendSpool final : public WorkerThread {
 public:
  // Delivers one record: 0 delivered, 1 stopped (the record stays), 2 failed
  // (for good: the recording goes to "Failed").
  using Job = std::function<int(const SpoolRecord& record, const Event* stop)>;
  // Delivers one record with what earlier attempts settled (`options.state`,
  // `options.onAccepted`, `options.keepRecording` are filled in by the
  // spool) and says in `report` how a failure is to be handled. DeliveryJob
  // is one.
  using FullJob = std::function<int(const SpoolRecord& record, const Event* stop, const DeliveryOptions& options,
                                    DeliveryReport& report)>;

  // The path is the data folder's "qusend.lst"; the job is DeliveryJob.
  SendSpool();
  ~SendSpool() override;

  // Set before the worker starts.
  void SetPath(std::string path);
  std::string path();
  void SetJob(Job job);
  void SetFullJob(FullJob job);
  // The retry schedule and its clock (ProcessRetryPolicy() by default).
  void SetRetryPolicy(RetryPolicy policy);
  // While every record left waits for its next attempt, the worker sleeps
  // until the first is due (true, the default: the program) or ends (false:
  // a command that delivers what is due and returns).
  void SetKeepWaiting(bool keep);
  // While another worker delivers this spool, this one waits for it to end
  // (true) or ends at once and leaves the records to it (false, the default).
  void SetWaitForOtherWorker(bool wait);
  // The priority Enqueue and StartupCheck start the worker at (kSpoolWorkerPriority by default).
  void SetPriority(int priority);
  int priority();

  enum class EnqueueResult { kQueued, kRefused, kBusy, kFailed };
  // Appends the record and starts the worker. kRefused (with `problem`) when
  // a string does not fit its field; kBusy when the spool stayed locked for
  // the whole retry budget.
  EnqueueResult Enqueue(const SpoolRecord& record, std::string* problem = nullptr);

  // The start-up check; starts the worker when it keeps the spool. Records
  // held for the user are due again.
  SpoolFile::StartupResult StartupCheck();

  // The email settings changed: held records are due now; starts the worker.
  void RetryHeld();

  // At start-up, after StartupCheck: every recording in "Send Spool" that no
  // record names is moved to "Failed" (never deleted), except `pending` (the
  // running window's recording that is not queued yet; empty: none) and
  // files another process is still preparing. Returns how many were moved.
  int RecoverOrphans(const std::string& pending = std::string());

 protected:
  void Run() override;

 private:
  // Ends the worker's life under the start lock, so that a Start racing with
  // it starts a new worker instead of trusting this one.
  void EndLocked(File& claim);
  // Settles a record after its job; false when the spool could not be changed.
  bool Settle(const SpoolFile& spool, const SpoolRecordBytes& bytes, const SpoolRecord& record, int result,
              const DeliveryReport& report, const RetryPolicy& policy);
  bool Complete(const SpoolFile& spool, const SpoolRecordBytes& bytes, const SpoolRecord& record);
  // Clears the waits of held records; false when nothing was held.
  bool ReleaseHeld();

  std::string path_;
  FullJob job_;
  RetryPolicy policy_ = ProcessRetryPolicy();
  bool keepWaiting_ = true;
  Event wake_;  // set by Enqueue and RetryHeld: a sleeping worker looks again
  bool waitForOtherWorker_ = false;
  int priority_ = kSpoolWorkerPriority;
};

}  // namespace quillo
