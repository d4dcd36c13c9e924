// The send spool: recordings queued in "qusend.lst" and the worker thread
// that delivers them one at a time, oldest first.
//
// The worker takes the head record, runs the delivery job on it without any
// lock held, and removes the record once the job has run (delivered or
// failed); a stopped job leaves it at the head. Several processes may share
// one spool; at most one worker delivers it at a time (see spool_file.h).
#pragma once

#include <functional>
#include <string>

#include "mail/spool_file.h"
#include "mail/spool_record.h"
#include "platform/worker_thread.h"

namespace quillo {

class Event;

// The priority the worker runs at.
inline constexpr int kSpoolWorkerPriority = kThreadPriorityLowest;
// How often a worker waiting for another process's worker tries again.
inline constexpr int kWorkerClaimPollMs = 200;

class SendSpool final : public WorkerThread {
 public:
  // Delivers one record: 0 delivered, 1 stopped (the record stays), 2 failed.
  using Job = std::function<int(const SpoolRecord& record, const Event* stop)>;

  // The path is the data folder's "qusend.lst"; the job is DeliveryJob.
  SendSpool();
  ~SendSpool() override;

  // Set before the worker starts.
  void SetPath(std::string path);
  std::string path();
  void SetJob(Job job);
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

  // The start-up check; starts the worker when it keeps the spool.
  SpoolFile::StartupResult StartupCheck();

 protected:
  void Run() override;

 private:
  // Ends the worker's life under the start lock, so that a Start racing with
  // it starts a new worker instead of trusting this one.
  void EndLocked(File& claim);

  std::string path_;
  Job job_;
  bool waitForOtherWorker_ = false;
  int priority_ = kSpoolWorkerPriority;
};

}  // namespace quillo
