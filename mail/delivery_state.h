// What the spool file cannot hold about its records: attempts, when the next
// one is due, whether sending is held for the user, which addresses already
// have the message, and whether the message was accepted (the delivered mark).
//
// It lives beside the spool in "<spool>.state" (e.g. "qusend.lst.state") and is
// replaced whole, durably, like the spool itself (write "<state>.new", fsync,
// rename, fsync the folder), always under the spool's change lock. The spool
// file keeps its own format; a spool without a state file behaves as one whose
// records have never been tried. Entries of records that left the spool are
// dropped at the next write. See mail/README.md for the format.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "mail/smtp_session.h"
#include "mail/spool_record.h"

namespace quillo {

class SpoolLock;

// Milliseconds since 1970 (the wall clock: a wait survives restarts and reboots).
using EpochMs = std::int64_t;
EpochMs WallClockMs();

// How long records wait between attempts and how long they are tried at all.
struct RetryPolicy {
  EpochMs firstWaitMs = 60'000;            // after the first transient failure; doubled after each
  EpochMs longestWaitMs = 3'600'000;       // no two attempts further apart
  EpochMs lifetimeMs = 5LL * 24 * 3'600'000;  // then a transient failure counts as permanent
  EpochMs heldWaitMs = 3'600'000;          // a record held for the user is tried again this often
  std::function<EpochMs()> now = WallClockMs;

  // The wait after `failures` transient failures in a row (1: the first).
  EpochMs WaitAfter(int failures) const;
};

// The policy of this process: the standard one, or, when the environment
// variable QUILLO_RETRY_MINUTE_MS holds a number, one whose minute lasts that
// many milliseconds (tests run a day of retries in seconds).
RetryPolicy ProcessRetryPolicy();

enum class FailureKind {
  kTransient,  // tried again later
  kPermanent,  // the recording goes to "Failed"
  kHeld,       // waits for the user to fix the settings
};

// How a failed send is handled, by where it failed and what the server said.
FailureKind ClassifyFailure(const SendFailure& failure);
// The reason in one sentence, for the log and the "Failed" folder.
std::string FailureReason(const SendFailure& failure);

struct RecordState {
  std::string id;           // stable per record: the Message-ID's unique part
  int attempts = 0;         // attempts that failed
  EpochMs firstFailure = 0; // of the current run of transient failures
  EpochMs nextAttempt = 0;  // 0: due now
  bool held = false;
  bool delivered = false;   // accepted: the record only needs removing
  std::string reason;       // of the last failure
  std::string reply;        // the server's last answer
  std::set<std::string> done;     // addresses that have the message
  std::set<std::string> refused;  // addresses refused for good: not tried again

  bool Waiting(EpochMs now) const { return nextAttempt > now; }
};

class DeliveryState {
 public:
  // The state file of the spool at `spoolPath`.
  static std::string PathFor(const std::string& spoolPath) { return spoolPath + ".state"; }

  explicit DeliveryState(std::string spoolPath) : path_(PathFor(spoolPath)) {}
  const std::string& path() const { return path_; }

  // Every entry; an unreadable or foreign file reads as empty (as if no record had been tried).
  std::map<std::string, RecordState> Load() const;
  std::optional<RecordState> Find(const SpoolRecord& record) const;

  // Under the spool's change lock: reads the file, lets `change` edit the
  // record's entry (created empty when missing), drops entries of records
  // not in `keep` (when given) and writes the file durably. A change that
  // leaves the entry default-constructed removes it.
  bool Update(const SpoolLock& lock, const SpoolRecord& record, const std::function<void(RecordState&)>& change,
              const std::vector<SpoolRecord>* keep = nullptr) const;
  bool Remove(const SpoolLock& lock, const SpoolRecord& record) const;

  static std::string KeyOf(const SpoolRecord& record);

 private:
  bool Save(const std::map<std::string, RecordState>& entries) const;

  std::string path_;
};

// A new random token for RecordState::id.
std::string NewStateId();

}  // namespace quillo
