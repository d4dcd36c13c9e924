/*
 * Runs the send spool's worker in the foreground for one command. The constructor blocks SIGINT
 * and SIGTERM on this thread before any worker starts, so the worker thread inherits the mask and
 * those signals stay pending until Wait collects them with sigtimedwait. Every job goes through a
 * wrapper that appends its outcome to outcomes_. Problem and WaitFor read those outcomes only
 * after the worker has ended. The destructor stops the worker before it unlinks the log echo and
 * restores the previous signal mask.
 */
#include "tools/quillo_tool/foreground_spool.h"

#include <pthread.h>

#include <ctime>
#include <iostream>

#include "platform/text.h"
#include "tools/quillo_tool/args.h"

namespace quillo::tool {

namespace {

// 10,000,000 ns is 10 ms, so a stop signal or the end of the worker is noticed within about 10 ms.
constexpr long kSignalPollNs = 10'000'000;

sigset_t StopSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  return set;
}

}  // namespace

void ForegroundSpool::Echo::AddStatusEntry(std::string_view timeText, std::string_view message, bool highlight) {
  std::cout << timeText << (highlight ? " ! " : " ") << message << std::endl;
}

ForegroundSpool::ForegroundSpool() {
  const sigset_t signals = StopSignals();
  // The mask that was in place is saved so the destructor can restore it exactly.
  pthread_sigmask(SIG_BLOCK, &signals, &previousMask_);
  spool_.SetWaitForOtherWorker(true);
  // Someone waits for this worker: it runs at the normal priority, not the background one.
  spool_.SetPriority(kThreadPriorityNormal);
  // A command delivers what is due and returns; records waiting for a retry stay queued.
  spool_.SetKeepWaiting(false);
  spool_.SetFullJob([this](const SpoolRecord& record, const Event* stop, const DeliveryOptions& options,
                           DeliveryReport& report) {
    JobOutcome outcome;
    outcome.record = record;
    // Problem treats a result of 1 as stopped and a result of 2 as failed.
    outcome.result = DeliveryJob(record, stop, options, &outcome.report);
    report = outcome.report;
    // This runs on the worker thread without a lock; the vector is read only once the worker has
    // been stopped.
    outcomes_.push_back(outcome);
    return outcome.result;
  });
  AppLog().SetStatusLink(&echo_);
  // This is only a notice. Because waiting for another worker is switched on, the spool itself
  // holds back until that worker ends.
  if (SpoolFile(spool_.path()).WorkerActive()) {
    std::cerr << "quillo-tool: another worker is delivering this spool; waiting for it to end\n";
  }
}

ForegroundSpool::~ForegroundSpool() {
  // The worker is stopped first, so it cannot write through echo_ or see unblocked signals while
  // the rest of the teardown runs.
  spool_.Stop(-1);
  AppLog().SetStatusLink(nullptr);
  pthread_sigmask(SIG_SETMASK, &previousMask_, nullptr);
}

void ForegroundSpool::Wait() {
  if (!spool_.IsRunning()) spool_.Start(spool_.priority());
  const sigset_t signals = StopSignals();
  const timespec poll{0, kSignalPollNs};
  while (spool_.IsRunning()) {
    // sigtimedwait returns a signal number when SIGINT or SIGTERM is pending, and -1 after the 10
    // ms timeout. Taking the signal this way stops it from ending the process.
    if (sigtimedwait(&signals, nullptr, &poll) > 0) {
      stopped_ = true;
      break;
    }
  }
  // This runs whether the worker finished or a signal arrived, so the worker is always stopped
  // when Wait returns.
  spool_.Stop(-1);
}

bool ForegroundSpool::AllDelivered() const { return Problem().empty(); }

namespace {

std::string Describe(const ForegroundSpool::JobOutcome& outcome) {
  const SendFailure& failure = outcome.report.lastFailure;
  std::string text =
      Format("delivering %s to %s failed", outcome.record.audioPath.c_str(), outcome.record.recipients.c_str());
  if (!failure.step.empty()) text += " at " + failure.step;
  if (failure.replyCode != 0) text += Format(" (server reply %d)", failure.replyCode);
  if (!failure.detail.empty()) text += ": " + failure.detail;
  for (const RecipientRefusal& refusal : outcome.report.refusals) {
    text += Format("; refused %s (%s)", refusal.address.c_str(), refusal.reply.c_str());
  }
  switch (outcome.report.kind) {
    case FailureKind::kTransient: text += "; it stays queued and is tried again later"; break;
    case FailureKind::kHeld: text += "; it stays queued until the email settings are fixed"; break;
    case FailureKind::kPermanent: text += "; the recording is kept in the Failed folder"; break;
  }
  return text;
}

}  // namespace

std::string ForegroundSpool::Problem() const {
  // A stop caught by Wait takes precedence over every job outcome.
  if (stopped_) return "stopped; the record being delivered stays queued";
  for (const JobOutcome& outcome : outcomes_) {
    // The first outcome that was stopped or failed decides the line; later failures are not
    // reported.
    if (outcome.result == 1) return "stopped; the record being delivered stays queued";
    if (outcome.result == 2) return Describe(outcome);
  }
  return std::string();
}

int ForegroundSpool::WaitFor(const SpoolRecord& record) {
  Wait();
  const JobOutcome* ours = nullptr;
  for (const JobOutcome& outcome : outcomes_) {
    // The loop keeps overwriting `ours`, so a record that was tried more than once reports its
    // latest attempt.
    if (outcome.record.audioPath == record.audioPath && outcome.record.recipients == record.recipients) {
      ours = &outcome;
    }
  }
  // The checks run in order: stopped first, then this record's own temporary or held failure
  // (deferred), then any other failure, and finally no outcome at all.
  if (stopped_) {
    std::cerr << "quillo-tool: " << Problem() << "\n";
    return kExitFailed;
  }
  // A permanent failure of this record is not deferred; it falls through to AllDelivered, which
  // exits as failed.
  if (ours && ours->result == 2 && ours->report.kind != FailureKind::kPermanent) {
    std::cerr << "quillo-tool: not delivered yet: " << Describe(*ours) << "\n";
    return kExitDeferred;
  }
  if (!AllDelivered()) {
    std::cerr << "quillo-tool: " << Problem() << "\n";
    return kExitFailed;
  }
  // Everything succeeded, yet no job carried this record, so another worker must have delivered
  // it.
  if (!ours) {
    std::cerr << "quillo-tool: the recording was delivered by another worker; see the activity log\n";
    return kExitFailed;
  }
  return kExitOk;
}

}  // namespace quillo::tool
