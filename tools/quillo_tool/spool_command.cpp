#include <iostream>
#include <string>

#include "mail/spool_file.h"
#include "mail/spool_record.h"
#include "tools/quillo_tool/commands.h"
#include "tools/quillo_tool/foreground_spool.h"

namespace quillo::tool {

namespace {

constexpr const char* kUsage = "spool list | spool run [--startup]";

int ListSpool() {
  const SpoolFile spool(SpoolFilePath());
  std::cout << "spool: " << spool.path() << "\n";
  const auto bytes = spool.ReadBytes();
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
  if (contents.trailingBytes > 0) std::cout << "trailing bytes: " << contents.trailingBytes << "\n";
  for (const SpoolRecordBytes& bytesOfRecord : contents.records) {
    const SpoolRecord record = DecodeSpoolRecord(bytesOfRecord);
    std::cout << record.audioPath << "\t" << record.recipients << "\n";
  }
  return kExitOk;
}

// Says what the start-up check did; false when the worker is not to run.
bool ReportStartup(const SpoolFile::StartupResult& result) {
  using Startup = SpoolFile::Startup;
  switch (result.outcome) {
    case Startup::kMissing: std::cout << "start-up check: no spool file\n"; return false;
    case Startup::kKept:
      std::cout << "start-up check: start counter " << result.counter << " raised to " << result.counter + 1 << ", "
                << result.records << " record(s) to deliver\n";
      return true;
    case Startup::kRemovedEmpty: std::cout << "start-up check: empty spool file removed\n"; return false;
    case Startup::kRemovedInvalid: std::cout << "start-up check: unusable spool file removed\n"; return false;
    case Startup::kRemovedAtLimit:
      std::cout << "start-up check: spool removed after " << result.counter << " starts without progress, "
                << result.records << " record(s) dropped\n";
      return false;
    case Startup::kWorkerActive:
      std::cout << "start-up check: another worker is delivering the spool; left alone\n";
      return false;
    case Startup::kUnavailable: break;
  }
  return false;
}

int RunSpool(bool startup) {
  ForegroundSpool foreground;
  if (startup) {
    const SpoolFile::StartupResult result = foreground.spool().StartupCheck();
    if (result.outcome == SpoolFile::Startup::kUnavailable) {
      return Fail(kExitFailed, "the spool file stayed locked or cannot be read");
    }
    if (!ReportStartup(result)) return kExitOk;
  }
  foreground.Wait();
  std::cout << foreground.outcomes().size() << " record(s) handled\n";
  if (!foreground.AllDelivered()) return Fail(kExitFailed, foreground.Problem());
  return kExitOk;
}

}  // namespace

int SpoolCommand(Args& args) {
  if (args.size() == 0) return Usage(kUsage);
  const std::string action = args[0];
  if (action == "list") {
    if (args.size() != 1) return Usage(kUsage);
    return ListSpool();
  }
  if (action == "run") {
    const bool startup = args.TakeFlag("--startup");
    if (!args.UnknownOption().empty() || args.size() != 1) return Usage(kUsage);
    return RunSpool(startup);
  }
  return Usage(kUsage);
}

}  // namespace quillo::tool
