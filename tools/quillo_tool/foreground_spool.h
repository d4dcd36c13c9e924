// Runs the send spool's worker for a command: every activity-log line is
// printed as it happens, SIGINT and SIGTERM stop the worker through its stop
// event (the record being delivered stays queued), and each job's outcome is
// kept for the exit status.
#pragma once

#include <signal.h>

#include <string>
#include <vector>

#include "mail/delivery_job.h"
#include "mail/send_spool.h"
#include "platform/activity_log.h"

namespace quillo::tool {

class ForegroundSpool {
 public:
  struct JobOutcome {
    SpoolRecord record;
    int result = 0;
    DeliveryReport report;
  };

  // Blocks SIGINT and SIGTERM (the worker inherits the mask), so that only
  // Wait sees them; links the log to standard output.
  ForegroundSpool();
  ~ForegroundSpool();
  ForegroundSpool(const ForegroundSpool&) = delete;
  ForegroundSpool& operator=(const ForegroundSpool&) = delete;

  SendSpool& spool() { return spool_; }

  // Starts the worker unless it runs, and returns once it has ended (spool
  // empty, or stopped by a signal).
  void Wait();

  bool stopped() const { return stopped_; }
  const std::vector<JobOutcome>& outcomes() const { return outcomes_; }
  // True when no job was stopped or failed and no message failed.
  bool AllDelivered() const;
  // One line about what went wrong, empty when nothing did.
  std::string Problem() const;

  // Waits, then the exit status of a command that queued `record`: 0 when
  // it was delivered, kExitDeferred when it waits for another attempt (said
  // on standard error), 1 when it failed for good (it went to "Failed") or
  // when another job failed or the worker was stopped.
  int WaitFor(const SpoolRecord& record);

 private:
  class Echo : public StatusListener {
   public:
    void AddStatusEntry(std::string_view timeText, std::string_view message, bool highlight) override;
  };

  SendSpool spool_;
  Echo echo_;
  sigset_t previousMask_;
  bool stopped_ = false;
  std::vector<JobOutcome> outcomes_;  // written by the worker, read after it has ended
};

}  // namespace quillo::tool
