#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <string>

#include "mail/address_groups.h"
#include "mail/mailbox.h"
#include "mail/spool_record.h"
#include "platform/file.h"
#include "platform/path.h"
#include "platform/recording_path.h"
#include "platform/text.h"
#include "tools/quillo_tool/audio_files.h"
#include "tools/quillo_tool/commands.h"
#include "tools/quillo_tool/foreground_spool.h"

namespace quillo::tool {

namespace {

constexpr const char* kUsage = "send RECIPIENTS FILE.wav";

std::string CopyInto(File& source, const std::string& from, const std::string& to);

// Copies `from` to `to` with its times, synced before the spool names it; a
// failed copy is removed. Refuses to copy a file onto itself. Empty on success.
std::string CopyRecording(const std::string& from, const std::string& to) {
  File source = OpenFile(from, FileAccess::kRead, FileShare::kReadWrite, FileDisposition::kOpenExisting);
  struct stat sourceStat {};
  if (!source.valid() || ::fstat(source.fd(), &sourceStat) != 0) return "cannot read " + from;
  struct stat targetStat {};
  if (::stat(to.c_str(), &targetStat) == 0 && targetStat.st_dev == sourceStat.st_dev &&
      targetStat.st_ino == sourceStat.st_ino) {
    return from + " is already the spool's file " + to;
  }
  std::string problem = CopyInto(source, from, to);
  if (!problem.empty()) ::unlink(to.c_str());
  return problem;
}

std::string CopyInto(File& source, const std::string& from, const std::string& to) {
  struct stat sourceStat {};
  if (::fstat(source.fd(), &sourceStat) != 0) return "cannot read " + from;
  File target(::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  if (!target.valid()) return Format("cannot write %s: %s", to.c_str(), std::strerror(errno));
  char buffer[65536];
  for (;;) {
    const ssize_t got = source.Read(buffer, sizeof buffer);
    if (got < 0) return "cannot read " + from;
    if (got == 0) break;
    if (!target.Write(buffer, static_cast<std::size_t>(got))) {
      return Format("cannot write %s: %s", to.c_str(), std::strerror(errno));
    }
  }
  // The attachment is named after the recording's time: keep the user's.
  const timespec times[2] = {sourceStat.st_atim, sourceStat.st_mtim};
  ::futimens(target.fd(), times);
  if (!target.Sync()) return Format("cannot write %s: %s", to.c_str(), std::strerror(errno));
  // The new name too must survive a crash before the spool names it.
  File folder(::open(FolderOf(to).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.valid()) folder.Sync();
  return std::string();
}

}  // namespace

int SendCommand(Args& args) {
  if (!args.UnknownOption().empty() || args.size() != 2) return Usage(kUsage);
  const std::string recipients = args[0];
  const std::string input = args[1];
  // Checked before anything is queued or logged: the text goes into the spool, the log and the envelope.
  if (!IsGroupName(recipients)) {
    if (const std::string problem = RecipientsProblem(recipients); !problem.empty()) {
      return Fail(kExitUsage, "not a valid address or group: " + problem);
    }
  }
  SourceRef probe;
  if (!OpenInputWave(input, probe)) return kExitFailed;

  // A group is queued by its name and expanded when it is delivered.
  const SpoolRecord record{NextRecordingPath(), recipients};
  const std::string problem = SpoolRecordProblem(record);
  if (!problem.empty()) return Fail(kExitFailed, problem);

  ForegroundSpool foreground;
  const std::string copyProblem = CopyRecording(input, record.audioPath);
  if (!copyProblem.empty()) return Fail(kExitFailed, copyProblem);
  std::string why;
  if (foreground.spool().Enqueue(record, &why) != SendSpool::EnqueueResult::kQueued) {
    ::unlink(record.audioPath.c_str());
    return Fail(kExitFailed, "cannot queue the recording: " + why);
  }
  std::cout << "queued " << record.audioPath << " for " << recipients << std::endl;
  foreground.Wait();

  bool ours = false;
  for (const auto& outcome : foreground.outcomes()) {
    if (outcome.record.audioPath == record.audioPath && outcome.record.recipients == record.recipients) ours = true;
  }
  if (!foreground.AllDelivered()) return Fail(kExitFailed, foreground.Problem());
  if (!ours) return Fail(kExitFailed, "the recording was delivered by another worker; see the activity log");
  return kExitOk;
}

}  // namespace quillo::tool
