/*
 * Implements `spool list` and `spool run`. List reads and parses the spool file directly, prints
 * its header and record count, then prints one tab-separated line per record. Each line is joined
 * by key with the state loaded from DeliveryState. Run creates a ForegroundSpool and, with
 * --startup, runs the start-up check and orphan recovery first. It then waits for the worker,
 * counts the records still waiting, and turns the outcomes into an exit code.
 */
#include <iostream>
#include <string>

#include "mail/delivery_state.h"
#include "mail/spool_file.h"
#include "platform/clock.h"
#include "platform/path.h"
#include "platform/text.h"
#include "mail/spool_record.h"
#include "tools/quillo_tool/commands.h"
#include "tools/quillo_tool/foreground_spool.h"

namespace quillo::tool {

namespace {

constexpr const char* kUsage = "spool list | spool run [--startup]";

std::string When(EpochMs at) {
  // Milliseconds are truncated to whole seconds before they are formatted as a date and a time.
  const DateTimeText texts = DateTimeTexts(static_cast<Seconds>(at / 1000));
  return texts.date + " " + texts.time;
}

// One column: what the record waits for.
std::string StateText(const RecordState& state, EpochMs now) {
  // A delivered record ends the text at once. Otherwise the checks run in order: held, then
  // attempts above zero, then plain "queued". For example, 2 attempts with a future nextAttempt
  // reads "waiting after 2 attempt(s), next at DATE TIME: reason".
  if (state.delivered) return "delivered (to be removed)";
  std::string text;
  if (state.held) {
    text = Format("held after %d attempt(s) until the email settings change: %s", state.attempts, state.reason.c_str());
  } else if (state.attempts > 0) {
    text = Format("%s after %d attempt(s), next at %s: %s", state.Waiting(now) ? "waiting" : "due", state.attempts,
                  When(state.nextAttempt).c_str(), state.reason.c_str());
  } else {
    text = "queued";
  }
  // Addresses already delivered to are appended, separated by commas.
  if (!state.done.empty()) {
    std::string done;
    for (const std::string& address : state.done) done += (done.empty() ? "" : ",") + address;
    text += "; delivered to " + done;
  }
  return text;
}

int ListSpool() {
  const SpoolFile spool(SpoolFilePath());
  std::cout << "spool: " << spool.path() << "\n";
  const auto bytes = spool.ReadBytes();
  // A missing spool file and a file of zero bytes are reported separately.
  if (!bytes) {
    std::cout << "records: 0 (no spool file)\n";
    return kExitOk;
  }
  if (bytes->empty()) {
    std::cout << "records: 0 (empty spool file)\n";
    return kExitOk;
  }
  const SpoolContents contents = ParseSpool(*bytes);
  if (contents.hasHeader) {
    std::cout << "format: " << contents.header.format << "\n"
              << "start counter: " << contents.header.startCounter << "\n"
              << "record size: " << contents.header.recordSize << "\n";
  }
  std::cout << "records: " << contents.records.size() << "\n";
  // Trailing bytes are bytes of the file that the parse did not assign to any record.
  if (contents.trailingBytes > 0) std::cout << "trailing bytes: " << contents.trailingBytes << "\n";
  const auto states = DeliveryState(spool.path()).Load();
  const EpochMs now = WallClockMs();
  for (const SpoolRecordBytes& bytesOfRecord : contents.records) {
    const SpoolRecord record = DecodeSpoolRecord(bytesOfRecord);
    // A record that has no state entry is shown with a default-constructed RecordState.
    const auto state = states.find(DeliveryState::KeyOf(record));
    std::cout << record.audioPath << "\t" << record.recipients << "\t"
              << StateText(state == states.end() ? RecordState{} : state->second, now) << "\n";
  }
  return kExitOk;
}

// Says what the start-up check did; false when the worker is not to run.
bool ReportStartup(const SpoolFile::StartupResult& result) {
  using Startup = SpoolFile::Startup;
  switch (result.outcome) {
    case Startup::kMissing: std::cout << "start-up check: no spool file\n"; return false;
    case Startup::kKept:
      // The value printed is the counter before the raise, for example "start counter 4 raised to
      // 5".
      std::cout << "start-up check: start counter " << result.counter << " raised to " << result.counter + 1 << ", "
                << result.records << " record(s) to deliver\n";
      return true;
    case Startup::kRemovedEmpty: std::cout << "start-up check: empty spool file removed\n"; return false;
    case Startup::kRemovedInvalid: std::cout << "start-up check: unusable spool file removed\n"; return false;
    // The head record counts among result.records, so the others number records - 1, guarded
    // against zero. With 3 records this prints "2 other record(s)" and delivers; with 1 record,
    // nothing is left to deliver.
    case Startup::kHeadFailedAtLimit:
      std::cout << "start-up check: " << result.counter << " starts without progress; "
                << FileNameOf(result.failedRecording) << " moved to the Failed folder"
                << (result.failed.empty() ? " (its recording is missing)" : " as " + result.failed) << ", "
                << (result.records > 0 ? result.records - 1 : 0) << " other record(s) to deliver\n";
      return result.records > 1;
    case Startup::kWorkerActive:
      std::cout << "start-up check: another worker is delivering the spool; left alone\n";
      return false;
    // kUnavailable is handled by RunSpool before this is called; here it only yields false.
    case Startup::kUnavailable: break;
  }
  return false;
}

int RunSpool(bool startup) {
  ForegroundSpool foreground;
  if (startup) {
    // The start-up check comes first, and orphan recovery runs after it even when nothing is to be
    // delivered.
    const SpoolFile::StartupResult result = foreground.spool().StartupCheck();
    if (result.outcome == SpoolFile::Startup::kUnavailable) {
      return Fail(kExitFailed, "the spool file stayed locked or cannot be read");
    }
    const bool deliver = ReportStartup(result);
    const int orphans = foreground.spool().RecoverOrphans();
    if (orphans > 0) std::cout << "start-up check: " << orphans << " recording(s) no record named moved to the Failed folder\n";
    // When the check leaves nothing to deliver, the command exits successfully without waiting for
    // a worker.
    if (!deliver) return kExitOk;
  }
  // Without --startup the command waits for the worker straight away.
  foreground.Wait();
  std::cout << foreground.outcomes().size() << " record(s) handled\n";
  int waiting = 0;
  const EpochMs now = WallClockMs();
  // The state is reloaded after the run, and records that are held or whose next attempt lies in
  // the future are counted.
  for (const auto& [key, state] : DeliveryState(foreground.spool().path()).Load()) {
    if (state.held || state.Waiting(now)) ++waiting;
  }
  if (waiting > 0) std::cout << waiting << " record(s) wait for a retry or for the email settings (spool list)\n";
  if (!foreground.AllDelivered()) {
    // The run counts as only deferred when the worker was not stopped and no outcome has result 1
    // or a result 2 of permanent kind. A single transient failure exits kExitDeferred; a single
    // permanent one exits kExitFailed.
    bool deferredOnly = !foreground.stopped();
    for (const auto& outcome : foreground.outcomes()) {
      if (outcome.result == 1 || (outcome.result == 2 && outcome.report.kind == FailureKind::kPermanent)) {
        deferredOnly = false;
      }
    }
    return Fail(deferredOnly ? kExitDeferred : kExitFailed, foreground.Problem());
  }
  return kExitOk;
}

}  // namespace

int SpoolCommand(Args& args) {
  if (args.size() == 0) return Usage(kUsage);
  const std::string action = args[0];
  if (action == "list") {
    // `spool list` takes no further arguments.
    if (args.size() != 1) return Usage(kUsage);
    return ListSpool();
  }
  if (action == "run") {
    // --startup is the only option `run` accepts; anything else, or an extra word, is a usage
    // error.
    const bool startup = args.TakeFlag("--startup");
    if (!args.UnknownOption().empty() || args.size() != 1) return Usage(kUsage);
    return RunSpool(startup);
  }
  return Usage(kUsage);
}

}  // namespace quillo::tool
