// The spool file on disk, shared by every process that uses it (the program
// and quillo-tool).
//
// Every change replaces the file whole: the new content goes to
// "<spool>.new", is synced, renamed over the spool and the folder is synced,
// so that a process killed at any instant leaves either the old or the new
// spool, never a mix. Changes happen under an exclusive flock on
// "<spool>.lock" (the spool itself cannot carry the lock, since the rename
// replaces it). Readers need no lock: they always see one whole version.
//
// A worker claims the spool for its whole life with an flock on
// "<spool>.worker", taken without waiting, so that at most one worker per
// spool runs at a time across processes.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mail/spool_record.h"
#include "platform/file.h"

namespace quillo {

// Writes `bytes` as the new content of `path` durably and atomically (see above).
bool ReplaceFileDurably(const std::string& path, std::string_view bytes);
// Removes `path` and syncs its folder; true also when it was already gone.
bool RemoveFileDurably(const std::string& path);

// Held while the spool is read for a change and rewritten.
class SpoolLock {
 public:
  SpoolLock() = default;
  explicit SpoolLock(File file) : file_(std::move(file)) {}
  bool held() const { return file_.valid(); }

 private:
  File file_;
};

class SpoolFile {
 public:
  explicit SpoolFile(std::string path) : path_(std::move(path)) {}

  const std::string& path() const { return path_; }
  std::string lock_path() const { return path_ + ".lock"; }
  std::string worker_path() const { return path_ + ".worker"; }

  // Waits for the change lock with the open-with-retry rule; not held when
  // another party keeps it longer than the budget.
  SpoolLock Lock(int budgetMs = kSpoolOpenBudgetMs) const;

  // The worker claim, taken without waiting; invalid when another worker
  // (in this or another process) holds it. Closing the file releases it.
  File TryClaimWorker() const;
  // True when some worker holds the claim right now.
  bool WorkerActive() const;

  // The file's bytes; nullopt when it does not exist or cannot be read.
  std::optional<std::string> ReadBytes() const;

  // True when a record names `audioPath`: that name is not to be given to a
  // new recording even when its file is gone.
  bool NamesRecording(const std::string& audioPath) const;

  enum class AppendResult { kAppended, kBusy, kFailed };
  // Enqueue: appends one record at the end; a missing or empty file (or one
  // without a usable header) starts a new spool with header {1, 0, 484}; the
  // start counter of an existing spool is kept.
  AppendResult Append(const SpoolRecord& record) const;

  enum class Head { kRecord, kNone, kTruncated };
  // Under the lock: the first record. kTruncated: fewer than 484 bytes
  // followed the header, and the file was removed.
  Head ReadHead(const SpoolLock& lock, SpoolRecordBytes& head) const;

  // Under the lock: every whole record, oldest first (kRecord when there is
  // at least one). kTruncated as for ReadHead.
  Head ReadRecords(const SpoolLock& lock, std::vector<SpoolRecordBytes>& records) const;

  enum class Removal { kRemoved, kHeadChanged, kBusy, kFailed };
  // Removes the first record equal to `done`, wherever it is; the others keep
  // their order under header {1, 0, 484}, and removing the last record leaves
  // an empty file. kHeadChanged: no such record; nothing changed.
  Removal RemoveRecord(const SpoolRecordBytes& done) const;
  // Under the lock: sets the start counter back to 0 (a job ran to its end).
  bool ResetCounter(const SpoolLock& lock) const;

  enum class Startup {
    kMissing,         // no spool file
    kKept,            // start counter raised; the worker should run
    kRemovedEmpty,    // an empty file, removed
    kRemovedInvalid,  // a short or foreign header, removed
    kHeadFailedAtLimit,  // the counter had reached the limit: the head record went to "Failed",
                         // the counter was reset and the other records stay (the worker should run)
    kWorkerActive,    // a worker is delivering it right now: left alone
    kUnavailable,     // the lock could not be had or the file not read: left alone
  };
  struct StartupResult {
    Startup outcome = Startup::kMissing;
    int counter = 0;  // the counter found (before raising it)
    std::size_t records = 0;
    std::string failedRecording;  // kHeadFailedAtLimit: the head record's recording
    std::string failed;           // and its name in "Failed" (empty when it could not be moved)
  };
  // The start-up check: a valid spool whose counter is below the limit gets
  // the counter raised by one; at the limit the head record (the one that
  // keeps the program from getting anywhere) goes to "Failed"; an empty,
  // short or foreign file is removed. No recording is ever deleted.
  StartupResult StartupCheck() const;

 private:
  std::string path_;
};

}  // namespace quillo
