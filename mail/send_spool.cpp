#include "mail/send_spool.h"

#include "mail/delivery_job.h"
#include "platform/event.h"

namespace quillo {

SendSpool::SendSpool()
    : path_(SpoolFilePath()), job_([](const SpoolRecord& record, const Event* stop) {
        return DeliveryJob(record, stop);
      }) {}

SendSpool::~SendSpool() { Stop(-1); }

void SendSpool::SetPath(std::string path) {
  std::lock_guard lock(start_lock());
  path_ = std::move(path);
}

std::string SendSpool::path() {
  std::lock_guard lock(start_lock());
  return path_;
}

void SendSpool::SetJob(Job job) {
  std::lock_guard lock(start_lock());
  job_ = std::move(job);
}

void SendSpool::SetWaitForOtherWorker(bool wait) {
  std::lock_guard lock(start_lock());
  waitForOtherWorker_ = wait;
}

void SendSpool::SetPriority(int priority) {
  std::lock_guard lock(start_lock());
  priority_ = priority;
}

int SendSpool::priority() {
  std::lock_guard lock(start_lock());
  return priority_;
}

SendSpool::EnqueueResult SendSpool::Enqueue(const SpoolRecord& record, std::string* problem) {
  const std::string why = SpoolRecordProblem(record);
  if (!why.empty()) {
    if (problem) *problem = why;
    return EnqueueResult::kRefused;
  }
  switch (SpoolFile(path()).Append(record)) {
    case SpoolFile::AppendResult::kAppended: break;
    case SpoolFile::AppendResult::kBusy:
      if (problem) *problem = "the spool stayed locked by another party";
      return EnqueueResult::kBusy;
    case SpoolFile::AppendResult::kFailed:
      if (problem) *problem = "the spool file cannot be written";
      return EnqueueResult::kFailed;
  }
  Start(priority());
  return EnqueueResult::kQueued;
}

SpoolFile::StartupResult SendSpool::StartupCheck() {
  const SpoolFile::StartupResult result = SpoolFile(path()).StartupCheck();
  if (result.outcome == SpoolFile::Startup::kKept) Start(priority());
  return result;
}

void SendSpool::EndLocked(File& claim) {
  claim.Close();
  ClearRunningLocked();
}

void SendSpool::Run() {
  std::string path;
  Job job;
  bool wait = false;
  {
    std::lock_guard lock(start_lock());
    path = path_;
    job = job_;
    wait = waitForOtherWorker_;
  }
  const SpoolFile spool(path);
  File claim = spool.TryClaimWorker();
  while (!claim.valid()) {
    if (!wait) {
      // Another worker delivers this spool, and it takes its head only under
      // the spool lock: it sees every record appended before this claim failed.
      std::lock_guard lock(start_lock());
      EndLocked(claim);
      return;
    }
    if (stop_event().Wait(kWorkerClaimPollMs)) return;
    claim = spool.TryClaimWorker();
  }

  for (;;) {
    if (StopRequested()) return;
    SpoolRecordBytes head{};
    {
      std::lock_guard lock(start_lock());
      const SpoolLock spoolLock = spool.Lock();
      if (!spoolLock.held() || spool.ReadHead(spoolLock, head) != SpoolFile::Head::kRecord) {
        // Nothing left (or the spool stayed locked): the claim goes while the
        // spool lock is still held, so that a record appended after this look
        // finds the claim free for its own worker.
        EndLocked(claim);
        return;
      }
    }
    const int result = job(DecodeSpoolRecord(head), &stop_event());
    if (result == 1) return;
    switch (spool.RemoveHead(head)) {
      case SpoolFile::Removal::kRemoved:
      case SpoolFile::Removal::kHeadChanged: break;
      case SpoolFile::Removal::kBusy:
      case SpoolFile::Removal::kFailed: {
        // The record stays and is taken again by the next worker (at least once).
        std::lock_guard lock(start_lock());
        EndLocked(claim);
        return;
      }
    }
  }
}

}  // namespace quillo
