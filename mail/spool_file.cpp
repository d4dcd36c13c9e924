/*
 * Keeps a spool: a header followed by fixed-size records, stored in one file. Each change reads
 * the whole file under a separate lock file, builds the new bytes, and writes them with
 * ReplaceFileDurably (temporary file, sync, rename, folder sync). A second file, held open without
 * sharing, shows that a worker is running. StartupCheck counts program starts in the header. When
 * the count reaches the limit, it moves an undelivered head record to the failed folder and drops
 * it from the spool.
 */
#include "mail/spool_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "mail/delivery_state.h"
#include "mail/failed_folder.h"
#include "platform/path.h"

namespace quillo {

namespace {

enum class ReadState { kRead, kMissing, kError };

// Callers must tell a missing file (nothing spooled) from one that cannot be read. Only kNotFound
// maps to kMissing; every other open error is kError.
ReadState ReadAll(const std::string& path, std::string& bytes) {
  bytes.clear();
  OpenError why = OpenError::kNone;
  // No sharing lock: changes replace the file whole, so a reader always sees one version.
  File file = OpenFile(path, FileAccess::kRead, FileShare::kReadWrite, FileDisposition::kOpenExisting, &why);
  if (!file.valid()) return why == OpenError::kNotFound ? ReadState::kMissing : ReadState::kError;
  char buffer[16384];
  for (;;) {
    const ssize_t got = file.Read(buffer, sizeof buffer);
    // A read error partway returns kError, with bytes holding only what was read so far.
    if (got < 0) return ReadState::kError;
    if (got == 0) return ReadState::kRead;
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
}

// Syncing the folder makes the rename or unlink itself durable, not just the file's data. A bare
// file name syncs ".".
bool SyncFolderOf(const std::string& path) {
  std::string folder = FolderOf(path);
  if (folder.empty()) folder = ".";
  File dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  return dir.valid() && dir.Sync();
}

std::string RecordsFrom(const SpoolContents& contents, std::size_t first) {
  std::string bytes;
  for (std::size_t i = first; i < contents.records.size(); ++i) {
    // Each record adds exactly kSpoolRecordSize bytes, so first = 1 drops the head record.
    bytes.append(contents.records[i].data(), kSpoolRecordSize);
  }
  return bytes;
}

}  // namespace

bool ReplaceFileDurably(const std::string& path, std::string_view bytes) {
  // The temporary file sits beside the target, so the rename stays on one file system and readers
  // see either the old file or the new one.
  const std::string temporary = path + ".new";
  File file(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
  if (!file.valid()) return false;
  if (!file.Write(bytes.data(), bytes.size()) || !file.Sync()) {
    // On a failed write or sync the temporary file is removed and the original is untouched.
    file.Close();
    ::unlink(temporary.c_str());
    return false;
  }
  file.Close();
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    ::unlink(temporary.c_str());
    return false;
  }
  // false here means the new contents are in place but the folder sync failed.
  return SyncFolderOf(path);
}

bool RemoveFileDurably(const std::string& path) {
  // A file that is already gone counts as removed, and the folder is still synced.
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) return false;
  return SyncFolderOf(path);
}

SpoolLock SpoolFile::Lock(int budgetMs) const {
  // Locking opens lock_path with no sharing, retrying within budgetMs, so callers holding the
  // returned SpoolLock exclude one another.
  return SpoolLock(
      OpenWithRetry(lock_path(), FileAccess::kReadWrite, FileShare::kNone, FileDisposition::kOpenAlways, budgetMs));
}

File SpoolFile::TryClaimWorker() const {
  return OpenFile(worker_path(), FileAccess::kReadWrite, FileShare::kNone, FileDisposition::kOpenAlways);
}

bool SpoolFile::WorkerActive() const {
  OpenError why = OpenError::kNone;
  // If the open succeeds, the handle is dropped at once. Only a sharing violation counts as an
  // active worker, so any other open error reads as none.
  OpenFile(worker_path(), FileAccess::kReadWrite, FileShare::kNone, FileDisposition::kOpenAlways, &why);
  return why == OpenError::kSharingViolation;
}

std::optional<std::string> SpoolFile::ReadBytes() const {
  std::string bytes;
  if (ReadAll(path_, bytes) != ReadState::kRead) return std::nullopt;
  return bytes;
}

bool SpoolFile::NamesRecording(const std::string& audioPath) const {
  std::string bytes;
  if (ReadAll(path_, bytes) != ReadState::kRead) return false;
  for (const SpoolRecordBytes& record : ParseSpool(bytes).records) {
    if (DecodeSpoolRecord(record).audioPath == audioPath) return true;
  }
  return false;
}

SpoolFile::AppendResult SpoolFile::Append(const SpoolRecord& record) const {
  // The lock covers both the read and the replace, so no other writer can slip in between.
  const SpoolLock lock = Lock();
  if (!lock.held()) return AppendResult::kBusy;
  std::string current;
  // A missing file reads as empty and is created; only a read error fails.
  if (ReadAll(path_, current) == ReadState::kError) return AppendResult::kFailed;
  const SpoolContents contents = ParseSpool(current);
  std::string next;
  if (contents.hasHeader && contents.header.Valid()) {
    // The header as it is (its start counter included) and every whole record;
    // bytes of a cut record at the end would misplace the new one.
    next = current.substr(0, kSpoolHeaderSize) + RecordsFrom(contents, 0);
  } else {
    // With an absent or invalid header, the file is rebuilt with a default header, and the new
    // record becomes its only record.
    next = EncodeSpoolHeader({});
  }
  const SpoolRecordBytes bytes = EncodeSpoolRecord(record);
  next.append(bytes.data(), bytes.size());
  return ReplaceFileDurably(path_, next) ? AppendResult::kAppended : AppendResult::kFailed;
}

// The lock is taken only to require that the caller holds one. Only the first record after the
// header is read.
SpoolFile::Head SpoolFile::ReadHead(const SpoolLock&, SpoolRecordBytes& head) const {
  File file = OpenFile(path_, FileAccess::kRead, FileShare::kReadWrite, FileDisposition::kOpenExisting);
  if (!file.valid() || !file.Seek(kSpoolHeaderSize)) return Head::kNone;
  const ssize_t got = file.ReadFully(head.data(), head.size());
  if (got == static_cast<ssize_t>(kSpoolRecordSize)) return Head::kRecord;
  // A full record means kRecord; nothing read, or a read error, means kNone. A partial head is
  // unusable, so the file is removed durably.
  if (got <= 0) return Head::kNone;
  file.Close();
  RemoveFileDurably(path_);
  return Head::kTruncated;
}

SpoolFile::Removal SpoolFile::RemoveRecord(const SpoolRecordBytes& done) const {
  const SpoolLock lock = Lock();
  if (!lock.held()) return Removal::kBusy;
  std::string current;
  switch (ReadAll(path_, current)) {
    // A missing file means the record is already gone, which is reported the same as a record not
    // found.
    case ReadState::kMissing: return Removal::kHeadChanged;
    case ReadState::kError: return Removal::kFailed;
    case ReadState::kRead: break;
  }
  SpoolContents contents = ParseSpool(current);
  auto& records = contents.records;
  // The record is matched by its bytes, and only the first match is erased.
  const auto found = std::find(records.begin(), records.end(), done);
  if (found == records.end()) return Removal::kHeadChanged;
  records.erase(found);
  std::string next;
  // Removing the last record leaves an empty file, not a deleted one. Otherwise the header is
  // rewritten as the default one, which ResetCounter also uses to clear the start counter.
  if (!records.empty()) next = EncodeSpoolHeader({}) + RecordsFrom(contents, 0);
  return ReplaceFileDurably(path_, next) ? Removal::kRemoved : Removal::kFailed;
}

SpoolFile::Head SpoolFile::ReadRecords(const SpoolLock&, std::vector<SpoolRecordBytes>& records) const {
  records.clear();
  std::string current;
  // A file holding only the header, or less, is left as it is. One that parses to no whole record
  // is removed.
  if (ReadAll(path_, current) != ReadState::kRead || current.size() <= kSpoolHeaderSize) return Head::kNone;
  SpoolContents contents = ParseSpool(current);
  if (contents.records.empty()) {
    RemoveFileDurably(path_);
    return Head::kTruncated;
  }
  records = std::move(contents.records);
  return Head::kRecord;
}

bool SpoolFile::ResetCounter(const SpoolLock& lock) const {
  if (!lock.held()) return false;
  std::string current;
  if (ReadAll(path_, current) != ReadState::kRead) return false;
  const SpoolContents contents = ParseSpool(current);
  // A missing, invalid or zero counter needs no write and counts as success.
  if (!contents.hasHeader || !contents.header.Valid() || contents.header.startCounter == 0) return true;
  return ReplaceFileDurably(path_, EncodeSpoolHeader({}) + RecordsFrom(contents, 0));
}

SpoolFile::StartupResult SpoolFile::StartupCheck() const {
  StartupResult result;
  const SpoolLock lock = Lock();
  if (!lock.held()) {
    result.outcome = Startup::kUnavailable;
    return result;
  }
  std::string current;
  switch (ReadAll(path_, current)) {
    case ReadState::kMissing: result.outcome = Startup::kMissing; return result;
    case ReadState::kError: result.outcome = Startup::kUnavailable; return result;
    case ReadState::kRead: break;
  }
  const SpoolContents contents = ParseSpool(current);
  // The counter and record count are reported before any change, even when the outcome is to keep
  // the file.
  result.counter = contents.hasHeader ? contents.header.startCounter : 0;
  result.records = contents.records.size();
  // While a worker is active, nothing is changed.
  if (WorkerActive()) {
    result.outcome = Startup::kWorkerActive;
    return result;
  }
  if (current.empty()) {
    result.outcome = Startup::kRemovedEmpty;
  } else if (!contents.hasHeader || !contents.header.Valid()) {
    result.outcome = Startup::kRemovedInvalid;
  } else if (contents.header.startCounter >= kSpoolStartLimit && contents.records.empty()) {
    result.outcome = Startup::kRemovedEmpty;
  } else if (contents.header.startCounter >= kSpoolStartLimit) {
    const SpoolRecord head = DecodeSpoolRecord(contents.records.front());
    const DeliveryState state(path_);
    const RecordState entry = state.Find(head).value_or(RecordState{});
    std::string next = EncodeSpoolHeader({}) + RecordsFrom(contents, 0);
    if (!entry.delivered) {
      // The head is the record the worker was on when the program went down, twice.
      FailedEntry about;
      about.recipients = head.recipients;
      about.reason = kStartLimitReason;
      about.reply = entry.reply;
      about.attempts = entry.attempts;
      result.failed = MoveToFailed(head.audioPath, about).value_or(std::string());
      result.failedRecording = head.audioPath;
      next = contents.records.size() > 1 ? EncodeSpoolHeader({}) + RecordsFrom(contents, 1) : std::string();
    }
    // If the spool cannot be rewritten, the head's state entry is kept, because the spool still
    // lists the head.
    if (!ReplaceFileDurably(path_, next)) {
      result.outcome = Startup::kUnavailable;
      return result;
    }
    if (!entry.delivered) state.Remove(lock, head);
    result.outcome = Startup::kHeadFailedAtLimit;
    return result;
  } else {
    SpoolHeader raised = contents.header;
    ++raised.startCounter;
    // For example, a counter of 1 becomes 2. The write's result is not checked, and the outcome is
    // kKept either way.
    ReplaceFileDurably(path_, EncodeSpoolHeader(raised) + current.substr(kSpoolHeaderSize));
    result.outcome = Startup::kKept;
    return result;
  }
  // Reached by the three removal outcomes: an empty file, an invalid header, or the limit reached
  // with no records.
  RemoveFileDurably(path_);
  return result;
}

}  // namespace quillo
