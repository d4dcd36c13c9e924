/*
 * Queues recordings in a spool file and runs one worker thread that delivers them. Enqueue,
 * RetryHeld and StartupCheck set wake_ and start the worker. Run copies the configuration under
 * start_lock, claims the spool against other processes and, each round, picks the first record
 * that is due under the spool lock. It then runs the job with no lock held, and Settle turns the
 * outcome into a completion, a move to "Failed" or a new wait in DeliveryState. The per-record
 * state (attempts, held, done, delivered, id) lives in DeliveryState, and every change to it is
 * made under the spool lock.
 */
#include "mail/send_spool.h"

#include <dirent.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "mail/delivery_job.h"
#include "mail/failed_folder.h"
#include "platform/activity_log.h"
#include "platform/clock.h"
#include "platform/event.h"
#include "platform/folders.h"
#include "platform/path.h"
#include "platform/text.h"

namespace quillo {

namespace {

constexpr const char* kRetryFormat = "Could not send to %s: %s. Trying again at %s (attempt %d).";
constexpr const char* kHeldFormat =
    "Sending to %s is held: %s. Please check the email settings in Settings; it is tried again when they change.";
constexpr const char* kFailedFormat = "%s was not delivered to %s: %s. It is kept in the Failed folder as %s.";
constexpr const char* kLostFormat = "%s was not delivered to %s: %s.";

// The longest a sleeping worker waits before it looks at the spool again.
constexpr EpochMs kLongestSleepMs = 60'000;

std::string ClockText(EpochMs at) {
  // The time is given in milliseconds and is divided down to seconds for the text. When no time
  // text can be made, the log says "later".
  const DateTimeText texts = DateTimeTexts(static_cast<Seconds>(at / 1000));
  return texts.time.empty() ? std::string("later") : texts.time;
}

// For example, {"a@x", "b@y"} gives "a@x,b@y" with no spaces, and an empty list gives "".
std::string Joined(const std::vector<std::string>& addresses) {
  std::string list;
  for (const std::string& address : addresses) list += (list.empty() ? "" : ",") + address;
  return list;
}

std::vector<SpoolRecord> Decoded(const std::vector<SpoolRecordBytes>& records) {
  std::vector<SpoolRecord> decoded;
  for (const SpoolRecordBytes& bytes : records) decoded.push_back(DecodeSpoolRecord(bytes));
  return decoded;
}

// Adapts a plain Job to a full job. A result of 2 is marked permanent so that Settle moves the
// recording to "Failed". Results 0 and 1 pass through, and the report keeps its defaults.
int SimpleToFull(const SendSpool::Job& job, const SpoolRecord& record, const Event* stop, DeliveryReport& report) {
  const int result = job(record, stop);
  if (result == 2) {
    report.kind = FailureKind::kPermanent;
    report.reason = "the delivery failed";
  }
  return result;
}

}  // namespace

SendSpool::SendSpool()
    : path_(SpoolFilePath()),
      job_([](const SpoolRecord& record, const Event* stop, const DeliveryOptions& options, DeliveryReport& report) {
        return DeliveryJob(record, stop, options, &report);
      }) {}

SendSpool::~SendSpool() { Stop(-1); }

// Each setter takes start_lock, the lock Run holds while it copies these values. A worker that is
// already running keeps its copies, so a change applies from the next worker onward.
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
  job_ = [job = std::move(job)](const SpoolRecord& record, const Event* stop, const DeliveryOptions&,
                                DeliveryReport& report) { return SimpleToFull(job, record, stop, report); };
}

void SendSpool::SetFullJob(FullJob job) {
  std::lock_guard lock(start_lock());
  job_ = std::move(job);
}

void SendSpool::SetRetryPolicy(RetryPolicy policy) {
  std::lock_guard lock(start_lock());
  policy_ = std::move(policy);
}

void SendSpool::SetKeepWaiting(bool keep) {
  std::lock_guard lock(start_lock());
  keepWaiting_ = keep;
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
  // The record is checked before the file is touched, so a refused record never reaches the spool.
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
  // wake_ is set before Start. A worker already asleep then looks at the spool again, and a
  // stopped worker is started.
  wake_.Set();
  Start(priority());
  return EnqueueResult::kQueued;
}

// Clears the held flag of each held record and sets its next attempt to 0, which makes it due at
// once. It returns false when nothing was held or the spool lock could not be taken.
bool SendSpool::ReleaseHeld() {
  const SpoolFile spool(path());
  const DeliveryState state(spool.path());
  const SpoolLock lock = spool.Lock();
  if (!lock.held()) return false;
  bool any = false;
  for (const auto& [key, entry] : state.Load()) {
    if (!entry.held) continue;
    any = true;
    // State keys are two parts joined by a tab, so the key is split back into the two parts to
    // name the record to update.
    const std::size_t tab = key.find('\t');
    state.Update(lock, {key.substr(0, tab), key.substr(tab + 1)}, [](RecordState& held) {
      held.held = false;
      held.nextAttempt = 0;
    });
  }
  return any;
}

SpoolFile::StartupResult SendSpool::StartupCheck() {
  const SpoolFile::StartupResult result = SpoolFile(path()).StartupCheck();
  if (result.outcome == SpoolFile::Startup::kHeadFailedAtLimit) {
    AppLog().LogFormat(true, kFailedFormat, FileNameOf(result.failedRecording).c_str(), "its recipients",
                       kStartLimitReason, result.failed.empty() ? "(missing)" : result.failed.c_str());
  }
  // The worker is started when the spool is kept. It is also started when the failed head was
  // dropped and more than one record had been counted, so the rest still get delivered.
  if (result.outcome == SpoolFile::Startup::kKept ||
      (result.outcome == SpoolFile::Startup::kHeadFailedAtLimit && result.records > 1)) {
    ReleaseHeld();
    Start(priority());
  }
  return result;
}

void SendSpool::RetryHeld() {
  // Nothing is woken or started when no record was held.
  if (!ReleaseHeld()) return;
  wake_.Set();
  Start(priority());
}

int SendSpool::RecoverOrphans(const std::string& pending) {
  const SpoolFile spool(path());
  const std::string folder = SpoolFolder();
  std::vector<std::string> candidates;
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (const dirent* item = ::readdir(dir)) {
      const std::string name = item->d_name;
      // Candidates are files ending in ".wav", in any letter case, that do not start with a dot.
      // They are sorted so they are handled in a fixed order.
      if (name.starts_with(".") || ToLowerAscii(ExtensionOf(name)) != ".wav") continue;
      candidates.push_back(AppendPath(folder, name));
    }
    ::closedir(dir);
  }
  std::sort(candidates.begin(), candidates.end());
  int moved = 0;
  for (const std::string& candidate : candidates) {
    if (!pending.empty() && candidate == pending) continue;
    // Under the spool lock, so that an enqueue cannot name the file between the look and the move.
    const SpoolLock lock = spool.Lock();
    // When the spool lock cannot be taken, the files not yet looked at are left alone and only the
    // count so far is returned.
    if (!lock.held()) return moved;
    if (spool.NamesRecording(candidate)) continue;
    File file = OpenFile(candidate, FileAccess::kRead, FileShare::kReadWrite, FileDisposition::kOpenExisting);
    // A process that reserved the name holds this lock until its record is queued.
    if (!file.valid() || ::flock(file.fd(), LOCK_EX | LOCK_NB) != 0) continue;
    struct stat st {};
    // Only regular files are moved; directories and other entries are skipped.
    if (::fstat(file.fd(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (st.st_size == 0) {
      // A name reserved by a process that died before writing: nothing was said, only the name is freed.
      ::unlink(candidate.c_str());
      continue;
    }
    FailedEntry about;
    about.reason = kOrphanReason;
    if (const auto name = MoveToFailed(candidate, about)) {
      AppLog().LogFormat(true, kFailedFormat, FileNameOf(candidate).c_str(), "anyone", kOrphanReason, name->c_str());
      ++moved;
    }
  }
  return moved;
}

// The caller holds start_lock. The claim is closed before the running flag is cleared.
void SendSpool::EndLocked(File& claim) {
  claim.Close();
  ClearRunningLocked();
}

bool SendSpool::Complete(const SpoolFile& spool, const SpoolRecordBytes& bytes, const SpoolRecord& record) {
  ::unlink(record.audioPath.c_str());
  switch (spool.RemoveRecord(bytes)) {
    case SpoolFile::Removal::kRemoved:
    case SpoolFile::Removal::kHeadChanged: break;
    case SpoolFile::Removal::kBusy:
    case SpoolFile::Removal::kFailed: return false;
  }
  const SpoolLock lock = spool.Lock();
  DeliveryState(spool.path()).Remove(lock, record);
  return true;
}

// A delivered record gets its delivered mark before it is removed. A failure counts one more
// attempt and keeps the time of the first failure. A transient failure that has gone on for
// policy.lifetimeMs becomes permanent. A permanent failure moves the recording to "Failed" and
// drops the record; a transient or held one waits in DeliveryState.
bool SendSpool::Settle(const SpoolFile& spool, const SpoolRecordBytes& bytes, const SpoolRecord& record, int result,
                       const DeliveryReport& report, const RetryPolicy& policy) {
  const DeliveryState state(spool.path());
  if (result == 0) {
    // The mark first: a crash after it completes the record at the next start without sending again.
    {
      const SpoolLock lock = spool.Lock();
      if (!state.Update(lock, record, [](RecordState& entry) { entry.delivered = true; })) return false;
    }
    return Complete(spool, bytes, record);
  }

  const EpochMs now = policy.now();
  RecordState entry = state.Find(record).value_or(RecordState{});
  // For example, a record with 2 earlier attempts that fails again is on attempt 3, and its wait
  // is WaitAfter(3).
  const int attempts = entry.attempts + 1;
  const EpochMs firstFailure = entry.firstFailure != 0 ? entry.firstFailure : now;
  FailureKind kind = report.kind;
  std::string reason = report.reason.empty() ? std::string("the delivery failed") : report.reason;
  if (kind == FailureKind::kTransient && now - firstFailure >= policy.lifetimeMs) {
    kind = FailureKind::kPermanent;
    reason += " (tried for 5 days)";
  }
  std::vector<std::string> pending = report.pending;
  // When the report names nobody, the log names the record's whole recipient text.
  if (pending.empty()) pending.push_back(record.recipients);

  if (kind == FailureKind::kPermanent) {
    // Who still lacks the message: everyone not delivered, this run's and earlier refusals included.
    std::vector<std::string> missing = report.refusedForGood;
    for (const std::string& address : entry.refused) {
      if (std::find(missing.begin(), missing.end(), address) == missing.end()) missing.push_back(address);
    }
    for (const std::string& address : report.pending) {
      if (std::find(missing.begin(), missing.end(), address) == missing.end()) missing.push_back(address);
    }
    FailedEntry about;
    // The whole recipient text is used when no missing address is known.
    about.recipients = missing.empty() ? record.recipients : Joined(missing);
    about.reason = reason;
    about.reply = report.reply;
    about.attempts = attempts;
    if (const auto name = MoveToFailed(record.audioPath, about)) {
      AppLog().LogFormat(true, kFailedFormat, FileNameOf(record.audioPath).c_str(), about.recipients.c_str(),
                         reason.c_str(), name->c_str());
    } else {
      AppLog().LogFormat(true, kLostFormat, FileNameOf(record.audioPath).c_str(), about.recipients.c_str(),
                         reason.c_str());
    }
    // The record is removed whether or not the move to "Failed" succeeded, and the log above says
    // which case happened.
    switch (spool.RemoveRecord(bytes)) {
      case SpoolFile::Removal::kRemoved:
      case SpoolFile::Removal::kHeadChanged: break;
      case SpoolFile::Removal::kBusy:
      case SpoolFile::Removal::kFailed: return false;
    }
    const SpoolLock lock = spool.Lock();
    state.Remove(lock, record);
    return true;
  }

  // A held record waits heldWaitMs. Any other failure waits by its attempt count.
  const EpochMs wait = kind == FailureKind::kHeld ? policy.heldWaitMs : policy.WaitAfter(attempts);
  const SpoolLock lock = spool.Lock();
  if (!lock.held()) return false;
  std::vector<SpoolRecordBytes> queued;
  spool.ReadRecords(lock, queued);
  const std::vector<SpoolRecord> keep = Decoded(queued);
  const bool written = state.Update(
      lock, record,
      [&](RecordState& changed) {
        changed.attempts = attempts;
        // A held failure keeps the old first-failure time, which may be 0. Time spent waiting for
        // the user therefore does not start the lifetime count that turns a failure permanent.
        changed.firstFailure = kind == FailureKind::kHeld ? changed.firstFailure : firstFailure;
        changed.nextAttempt = now + wait;
        changed.held = kind == FailureKind::kHeld;
        changed.reason = reason;
        changed.reply = report.reply;
        // Refused addresses add to those refused on earlier attempts. A later permanent failure
        // reports all of them.
        changed.refused.insert(report.refusedForGood.begin(), report.refusedForGood.end());
      },
      &keep);
  // The job ran to its end: the start counter is for jobs that never do.
  spool.ResetCounter(lock);
  if (kind == FailureKind::kHeld) {
    AppLog().LogFormat(true, kHeldFormat, Joined(pending).c_str(), reason.c_str());
  } else {
    AppLog().LogFormat(false, kRetryFormat, Joined(pending).c_str(), reason.c_str(), ClockText(now + wait).c_str(),
                       attempts);
  }
  // The result is false when the state could not be written.
  return written;
}

void SendSpool::Run() {
  std::string path;
  FullJob job;
  RetryPolicy policy;
  bool wait = false;
  // These copies are used for the worker's whole life, and later setter calls do not change them.
  bool keepWaiting = true;
  {
    std::lock_guard lock(start_lock());
    path = path_;
    job = job_;
    policy = policy_;
    wait = waitForOtherWorker_;
    keepWaiting = keepWaiting_;
  }
  const SpoolFile spool(path);
  const DeliveryState stateFile(path);
  File claim = spool.TryClaimWorker();
  // When wait is set, the worker tries to claim the spool every kWorkerClaimPollMs until it
  // succeeds or is stopped.
  while (!claim.valid()) {
    if (!wait) {
      // Another worker delivers this spool, and it takes its records only under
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
    SpoolRecordBytes chosen{};
    RecordState state;
    EpochMs firstDue = 0;
    {
      std::unique_lock lock(start_lock());
      const SpoolLock spoolLock = spool.Lock();
      std::vector<SpoolRecordBytes> records;
      if (!spoolLock.held() || spool.ReadRecords(spoolLock, records) != SpoolFile::Head::kRecord) {
        // Nothing left (or the spool stayed locked): the claim goes while the
        // spool lock is still held, so that a record appended after this look
        // finds the claim free for its own worker.
        EndLocked(claim);
        return;
      }
      const auto states = stateFile.Load();
      const EpochMs now = policy.now();
      bool found = false;
      // Records are scanned in file order, and the first one that is not waiting is taken. A
      // delivered record is taken even while it waits, so it gets completed. For example, if A
      // waits until 1000, B waits until 500 and C is due, then C is taken. If C were waiting too,
      // firstDue would be 500.
      for (const SpoolRecordBytes& bytes : records) {
        const auto entry = states.find(DeliveryState::KeyOf(DecodeSpoolRecord(bytes)));
        const RecordState current = entry == states.end() ? RecordState{} : entry->second;
        if (current.Waiting(now) && !current.delivered) {
          if (firstDue == 0 || current.nextAttempt < firstDue) firstDue = current.nextAttempt;
          continue;
        }
        chosen = bytes;
        state = current;
        found = true;
        break;
      }
      if (!found) {
        if (!keepWaiting) {
          EndLocked(claim);
          return;
        }
        // wake_ is reset while the spool lock is still held. An Enqueue can only append after this
        // look, so it sets wake_ again afterwards and the sleep below ends.
        wake_.Reset();
      } else {
        firstDue = 0;
      }
    }
    if (firstDue != 0) {
      // Every record waits: sleep until the first is due, a new record comes or stop. The claim
      // goes meanwhile, so that a command's worker (quillo-tool send) is not kept waiting for it.
      claim.Close();
      // For example, a record due in 90,000 ms makes the worker sleep 60,000 ms, and one already
      // overdue makes it sleep 1 ms.
      const EpochMs sleep = std::clamp<EpochMs>(firstDue - policy.now(), 1, kLongestSleepMs);
      if (WaitFor(wake_, static_cast<int>(sleep)) == WaitResult::kSecond) return;
      claim = spool.TryClaimWorker();
      if (!claim.valid()) {
        // Another worker delivers the spool now; it sees every record there is.
        std::lock_guard lock(start_lock());
        EndLocked(claim);
        return;
      }
      continue;
    }

    const SpoolRecord record = DecodeSpoolRecord(chosen);
    if (state.delivered) {
      // Accepted before a crash: finish it without sending again.
      if (!Complete(spool, chosen, record)) break;
      continue;
    }
    // The id is created and stored before the first attempt. Every later attempt of the record
    // gets the same id through options.state.
    if (state.id.empty()) {
      state.id = NewStateId();
      const SpoolLock spoolLock = spool.Lock();
      stateFile.Update(spoolLock, record, [&](RecordState& entry) { entry.id = state.id; });
    }
    DeliveryOptions options;
    options.state = &state;
    options.keepRecording = true;
    // Accepted addresses are stored in this worker's copy for the running attempt and in
    // DeliveryState for later ones. A retry then knows who already has the message.
    options.onAccepted = [&](const std::vector<std::string>& accepted) {
      state.done.insert(accepted.begin(), accepted.end());
      const SpoolLock spoolLock = spool.Lock();
      stateFile.Update(spoolLock, record, [&](RecordState& entry) { entry.done.insert(accepted.begin(), accepted.end()); });
    };
    DeliveryReport report;
    const int result = job(record, &stop_event(), options, report);
    // A stopped job returns without settling, so its record stays as it is.
    if (result == 1) return;
    if (!Settle(spool, chosen, record, result, report, policy)) break;
  }
  // The spool could not be changed: the record stays and is taken again by the next worker.
  std::lock_guard lock(start_lock());
  EndLocked(claim);
}

}  // namespace quillo
