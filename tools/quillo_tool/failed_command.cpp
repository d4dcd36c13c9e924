/*
 * Lists the recordings in the Failed folder and puts one of them back on the send spool. Resend
 * checks the recipients and reserves a free recording name that the spool file does not already
 * use. It moves the failed recording onto that name, enqueues it, and then waits in the foreground
 * for the worker. The worker's result becomes the exit status.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>

#include "mail/address_groups.h"
#include "mail/email_settings_check.h"
#include "mail/failed_folder.h"
#include "mail/smtp_session.h"
#include "mail/spool_file.h"
#include "platform/folders.h"
#include "platform/path.h"
#include "platform/recording_path.h"
#include "tools/quillo_tool/commands.h"
#include "tools/quillo_tool/foreground_spool.h"

namespace quillo::tool {

namespace {

constexpr const char* kUsage = "failed list | failed resend NAME [RECIPIENTS]";

int ListFailedCommand() {
  const auto entries = ListFailed();
  std::cout << "failed: " << FailedFolder() << "\n" << "recordings: " << entries.size() << "\n";
  for (const FailedEntry& entry : entries) {
    // Each line holds the name, recipients and reason separated by tabs, with the server's reply
    // in parentheses when there is one.
    std::cout << entry.name << "\t" << entry.recipients << "\t" << entry.reason;
    if (!entry.reply.empty()) std::cout << " (" << entry.reply << ")";
    std::cout << "\n";
  }
  return kExitOk;
}

// A group name is accepted as it stands. Otherwise the text must split into at least one address,
// and every address must be valid.
bool ValidRecipients(const std::string& recipients) {
  if (IsGroupName(recipients)) return true;
  const auto addresses = SplitAddresses(recipients);
  if (addresses.empty()) return false;
  for (const std::string& address : addresses) {
    if (!IsValidAddress(address)) return false;
  }
  return true;
}

int Resend(const std::string& name, const std::string& given) {
  const auto entry = FindFailed(name);
  if (!entry) return Fail(kExitFailed, "no recording " + name + " in " + FailedFolder());
  // When no recipients are given on the command line, the recipients stored with the failed
  // recording are used.
  const std::string recipients = given.empty() ? entry->recipients : given;
  if (!ValidRecipients(recipients)) return Fail(kExitUsage, "not a valid address or group: " + recipients);

  ForegroundSpool foreground;
  const SpoolFile spool(foreground.spool().path());
  ReservedRecording reserved =
      ReserveRecording([&spool](const std::string& path) { return spool.NamesRecording(path); });
  if (reserved.path.empty()) return Fail(kExitFailed, "no free recording name in " + SpoolFolder());
  const SpoolRecord record{reserved.path, recipients};
  // The record is checked before the recording is moved, so a rejected record leaves the failed
  // recording where it was.
  std::string problem = SpoolRecordProblem(record);
  const std::string from = AppendPath(FailedFolder(), name);
  // The reserved (empty) file is this process's own: the recording takes its place.
  if (problem.empty() && std::rename(from.c_str(), reserved.path.c_str()) != 0) problem = "cannot move " + from;
  // On any problem, the reserved empty file is closed and deleted so that no stray name stays in
  // the spool folder.
  if (!problem.empty()) {
    reserved.file.Close();
    ::unlink(reserved.path.c_str());
    return Fail(kExitFailed, problem);
  }
  std::string why;
  if (foreground.spool().Enqueue(record, &why) != SendSpool::EnqueueResult::kQueued) {
    // If queueing fails, the recording is moved back into the Failed folder under its old name;
    // its text file has not been deleted yet.
    std::rename(reserved.path.c_str(), from.c_str());
    return Fail(kExitFailed, "cannot queue the recording: " + why);
  }
  reserved.file.Close();
  ::unlink(FailedTextPath(name).c_str());
  std::cout << "queued " << record.audioPath << " for " << recipients << std::endl;
  // From here on the exit status is whatever WaitFor decides for this record.
  return foreground.WaitFor(record);
}

}  // namespace

int FailedCommand(Args& args) {
  // An empty argument list or an unknown option gives the usage line. Only "list" with no further
  // words, and "resend" with one or two further words, are accepted.
  if (!args.UnknownOption().empty() || args.size() == 0) return Usage(kUsage);
  const std::string action = args[0];
  if (action == "list" && args.size() == 1) return ListFailedCommand();
  if (action == "resend" && (args.size() == 2 || args.size() == 3)) {
    return Resend(args[1], args.size() == 3 ? args[2] : std::string());
  }
  return Usage(kUsage);
}

}  // namespace quillo::tool
