/*
 * Keeps the per-record delivery state in a tab-separated line file and decides how failed sends
 * are retried. Load parses the whole file into a map keyed by audio path and recipients. Update
 * and Remove read that map, change one entry and write everything back through Save, and both do
 * nothing unless the caller holds the spool lock. ClassifyFailure and FailureReason turn a
 * SendFailure into a handling kind and a sentence. RetryPolicy spaces retries by doubling the wait
 * up to a cap.
 */
#include "mail/delivery_state.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <sstream>

#include "mail/spool_file.h"
#include "platform/file.h"
#include "platform/text.h"

namespace quillo {

namespace {

// Load treats the whole file as empty unless its first line equals this heading exactly.
constexpr const char* kStateHeading = "quillo delivery state 1";

// Tabs, line breaks and backslashes would break the line format.
std::string Escape(const std::string& text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  return out;
}

// Reverses Escape: a backslash takes the next character, mapping t, n and r to control characters
// and anything else to itself, so two backslashes give one; a backslash at the very end is kept as
// it is.
std::string Unescape(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    const char next = text[++i];
    out += next == 't' ? '\t' : next == 'n' ? '\n' : next == 'r' ? '\r' : next;
  }
  return out;
}

// Splits at every tab and unescapes each piece; a line without tabs, even an empty one, still
// yields one field, so fields[0] always exists in Load.
std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (;;) {
    const std::size_t tab = line.find('\t', start);
    fields.push_back(Unescape(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start)));
    if (tab == std::string::npos) return fields;
    start = tab + 1;
  }
}

EpochMs ToNumber(const std::string& text) { return std::strtoll(text.c_str(), nullptr, 10); }

// firstFailure, reason and reply are not checked, so an entry holding only those counts as empty
// and Update erases it.
bool IsEmpty(const RecordState& state) {
  return state.id.empty() && state.attempts == 0 && state.nextAttempt == 0 && !state.held && !state.delivered &&
         state.done.empty() && state.refused.empty();
}

// Writes one record line per entry, with the key split back into its two parts at the first tab,
// followed by one line per done or refused address.
std::string Serialise(const std::map<std::string, RecordState>& entries) {
  std::string out = std::string(kStateHeading) + "\n";
  for (const auto& [key, state] : entries) {
    const std::size_t tab = key.find('\t');
    out += "record\t" + Escape(key.substr(0, tab)) + "\t" + Escape(key.substr(tab + 1)) + "\t" + Escape(state.id) +
           "\t" + std::to_string(state.attempts) + "\t" + std::to_string(state.firstFailure) + "\t" +
           std::to_string(state.nextAttempt) + "\t" + (state.held ? "1" : "0") + "\t" +
           (state.delivered ? "1" : "0") + "\t" + Escape(state.reason) + "\t" + Escape(state.reply) + "\n";
    for (const std::string& address : state.done) out += "done\t" + Escape(address) + "\n";
    for (const std::string& address : state.refused) out += "refused\t" + Escape(address) + "\n";
  }
  return out;
}

}  // namespace

EpochMs WallClockMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

EpochMs RetryPolicy::WaitAfter(int failures) const {
  EpochMs wait = firstWaitMs;
  // Doubling stops at the cap, so a large count cannot overflow. With the defaults, 3 failures
  // give 60000, 120000, then 240000; 7 would reach 3840000 and is cut to 3600000. A count of 0 or
  // 1 gives the first wait.
  for (int i = 1; i < failures && wait < longestWaitMs; ++i) wait *= 2;
  return wait < longestWaitMs ? wait : longestWaitMs;
}

RetryPolicy ProcessRetryPolicy() {
  RetryPolicy policy;
  const char* minute = std::getenv("QUILLO_RETRY_MINUTE_MS");
  if (minute && *minute) {
    // A value that is not a positive number keeps the standard policy. With 10, the longest and
    // held waits become 600 ms and the lifetime 72000 ms.
    const EpochMs ms = std::strtoll(minute, nullptr, 10);
    if (ms > 0) {
      policy.firstWaitMs = ms;
      policy.longestWaitMs = 60 * ms;
      policy.heldWaitMs = 60 * ms;
      policy.lifetimeMs = 5LL * 24 * 60 * ms;
    }
  }
  return policy;
}

FailureKind ClassifyFailure(const SendFailure& failure) {
  const int code = failure.replyCode;
  const std::string& step = failure.step;
  // A refused login or an untrusted certificate fails again until the user changes the settings.
  if (step == "AUTH LOGIN" && code >= 500) return FailureKind::kHeld;
  if (code == 535) return FailureKind::kHeld;
  if (step == "TLS" && failure.detail.find("certificate") != std::string::npos) return FailureKind::kHeld;
  // The checks below are reached only with a reply code under 400.
  if (code >= 400 && code < 500) return FailureKind::kTransient;
  if (code >= 500) return FailureKind::kPermanent;
  // No reply: the network, the peer or time ran out, unless the message itself cannot be sent.
  if (step == "check" || step == "attachment" || step == "size" || step == "group") return FailureKind::kPermanent;
  if (step == "recipient" || (step == "MAIL FROM" && failure.detail == "no sender domain")) {
    return FailureKind::kPermanent;
  }
  if (step == "sendmail" && failure.detail.starts_with("sendmail exited with status ")) {
    // EX_TEMPFAIL: the local mail system asks to be tried again.
    return failure.detail == "sendmail exited with status 75" ? FailureKind::kTransient : FailureKind::kPermanent;
  }
  return FailureKind::kTransient;
}

std::string FailureReason(const SendFailure& failure) {
  const std::string& step = failure.step;
  // For these steps the detail already is the whole sentence.
  if (step == "group" || step == "size" || step == "orphan" || step == "start" || step == "recording") {
    return failure.detail;
  }
  if (step == "connect") return "the mail server could not be reached";
  if (failure.replyCode != 0) {
    if (step == "RCPT TO") return "the server refused the recipient";
    if (step == "MAIL FROM") return "the server refused the sender";
    if (step == "DATA" || step == "end of data") return "the server refused the message";
    if (step == "AUTH LOGIN") return "the server refused the user name or password";
    return "the server refused the connection at " + step;
  }
  // Without a reply, step TLS with detail "timeout" gives "sending failed at TLS: timeout".
  std::string reason = step.empty() ? "sending failed" : "sending failed at " + step;
  if (!failure.detail.empty()) reason += ": " + failure.detail;
  return reason;
}

std::string DeliveryState::KeyOf(const SpoolRecord& record) { return record.audioPath + "\t" + record.recipients; }

std::map<std::string, RecordState> DeliveryState::Load() const {
  std::map<std::string, RecordState> entries;
  const SpoolFile reader(path_);
  const auto bytes = reader.ReadBytes();
  if (!bytes) return entries;
  std::istringstream in(*bytes);
  std::string line;
  // A missing, unreadable or differently headed file gives an empty map.
  if (!std::getline(in, line) || line != kStateHeading) return entries;
  RecordState* current = nullptr;
  while (std::getline(in, line)) {
    const std::vector<std::string> fields = Fields(line);
    // Record lines with fewer than 11 fields are skipped without moving current, so done and
    // refused lines after them join the last well-formed record. A repeated key overwrites the
    // scalar fields but adds to the address sets.
    if (fields[0] == "record" && fields.size() >= 11) {
      RecordState& state = entries[fields[1] + "\t" + fields[2]];
      state.id = fields[3];
      state.attempts = static_cast<int>(ToNumber(fields[4]));
      state.firstFailure = ToNumber(fields[5]);
      state.nextAttempt = ToNumber(fields[6]);
      state.held = fields[7] == "1";
      state.delivered = fields[8] == "1";
      state.reason = fields[9];
      state.reply = fields[10];
      current = &state;
    } else if (current && fields.size() >= 2 && fields[0] == "done") {
      current->done.insert(fields[1]);
    } else if (current && fields.size() >= 2 && fields[0] == "refused") {
      current->refused.insert(fields[1]);
    }
  }
  return entries;
}

std::optional<RecordState> DeliveryState::Find(const SpoolRecord& record) const {
  const auto entries = Load();
  const auto found = entries.find(KeyOf(record));
  if (found == entries.end()) return std::nullopt;
  return found->second;
}

bool DeliveryState::Save(const std::map<std::string, RecordState>& entries) const {
  // An empty map removes the file, matching a spool that has no state file.
  if (entries.empty()) return RemoveFileDurably(path_);
  return ReplaceFileDurably(path_, Serialise(entries));
}

bool DeliveryState::Update(const SpoolLock& lock, const SpoolRecord& record,
                           const std::function<void(RecordState&)>& change, const std::vector<SpoolRecord>* keep) const {
  if (!lock.held()) return false;
  std::map<std::string, RecordState> entries = Load();
  const std::string key = KeyOf(record);
  RecordState state = entries.count(key) ? entries[key] : RecordState{};
  change(state);
  if (IsEmpty(state)) {
    entries.erase(key);
  } else {
    entries[key] = state;
  }
  if (keep) {
    std::set<std::string> kept;
    for (const SpoolRecord& queued : *keep) kept.insert(KeyOf(queued));
    kept.insert(key);
    // Only keys of the queued records plus this record's own key survive, so the entry just
    // changed stays even when it is absent from keep.
    for (auto it = entries.begin(); it != entries.end();) it = kept.count(it->first) ? std::next(it) : entries.erase(it);
  }
  return Save(entries);
}

bool DeliveryState::Remove(const SpoolLock& lock, const SpoolRecord& record) const {
  if (!lock.held()) return false;
  std::map<std::string, RecordState> entries = Load();
  // A key that was never present needs no write and counts as success.
  if (entries.erase(KeyOf(record)) == 0) return true;
  return Save(entries);
}

std::string NewStateId() {
  std::random_device device;
  std::uniform_int_distribution<unsigned> digit(0, 15);
  std::string id;
  // 24 hex digits from std::random_device, 4 bits each.
  for (int i = 0; i < 24; ++i) id += "0123456789abcdef"[digit(device)];
  return id;
}

}  // namespace quillo
