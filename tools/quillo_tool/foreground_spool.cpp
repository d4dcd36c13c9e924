#include "tools/quillo_tool/foreground_spool.h"

#include <pthread.h>

#include <ctime>
#include <iostream>

#include "platform/text.h"

namespace quillo::tool {

namespace {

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
  pthread_sigmask(SIG_BLOCK, &signals, &previousMask_);
  spool_.SetWaitForOtherWorker(true);
  // Someone waits for this worker: it runs at the normal priority, not the background one.
  spool_.SetPriority(kThreadPriorityNormal);
  spool_.SetJob([this](const SpoolRecord& record, const Event* stop) {
    JobOutcome outcome;
    outcome.record = record;
    outcome.result = DeliveryJob(record, stop, {}, &outcome.report);
    outcomes_.push_back(outcome);
    return outcome.result;
  });
  AppLog().SetStatusLink(&echo_);
  if (SpoolFile(spool_.path()).WorkerActive()) {
    std::cerr << "quillo-tool: another worker is delivering this spool; waiting for it to end\n";
  }
}

ForegroundSpool::~ForegroundSpool() {
  spool_.Stop(-1);
  AppLog().SetStatusLink(nullptr);
  pthread_sigmask(SIG_SETMASK, &previousMask_, nullptr);
}

void ForegroundSpool::Wait() {
  if (!spool_.IsRunning()) spool_.Start(spool_.priority());
  const sigset_t signals = StopSignals();
  const timespec poll{0, kSignalPollNs};
  while (spool_.IsRunning()) {
    if (sigtimedwait(&signals, nullptr, &poll) > 0) {
      stopped_ = true;
      break;
    }
  }
  spool_.Stop(-1);
}

bool ForegroundSpool::AllDelivered() const { return Problem().empty(); }

std::string ForegroundSpool::Problem() const {
  if (stopped_) return "stopped; the record being delivered stays queued";
  for (const JobOutcome& outcome : outcomes_) {
    if (outcome.result == 1) return "stopped; the record being delivered stays queued";
    if (outcome.result == 2 || outcome.report.failed > 0) {
      const SendFailure& failure = outcome.report.lastFailure;
      std::string text = Format("delivering %s to %s failed", outcome.record.audioPath.c_str(),
                                outcome.record.recipients.c_str());
      if (!failure.step.empty()) text += " at " + failure.step;
      if (failure.replyCode != 0) text += Format(" (server reply %d)", failure.replyCode);
      if (!failure.detail.empty()) text += ": " + failure.detail;
      return text;
    }
  }
  return std::string();
}

}  // namespace quillo::tool
