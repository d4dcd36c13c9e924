#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <string>

#include "mail/address_groups.h"
#include "mail/email_settings_check.h"
#include "mail/spool_record.h"
#include "mail/spool_file.h"
#include "platform/file.h"
#include "platform/folders.h"
#include "platform/path.h"
#include "platform/recording_path.h"
#include "platform/text.h"
#include "tools/quillo_tool/audio_files.h"
#include "tools/quillo_tool/commands.h"
#include "tools/quillo_tool/foreground_spool.h"

namespace quillo::tool {

namespace {

constexpr const char* kUsage = "send RECIPIENTS FILE.wav";

std::string CopyInto(File& source, const std::string& from, File& target, const std::string& to) {
  struct stat sourceStat {};
  if (::fstat(source.fd(), &sourceStat) != 0) return "cannot read " + from;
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

// Copies `from` into the reserved file `to` (created empty by this process,
// so nothing else is overwritten) with its times, synced before the spool
// names it; a failed copy is removed. Empty on success.
std::string CopyRecording(const std::string& from, ReservedRecording& to) {
  File source = OpenFile(from, FileAccess::kRead, FileShare::kReadWrite, FileDisposition::kOpenExisting);
  std::string problem = source.valid() ? CopyInto(source, from, to.file, to.path) : "cannot read " + from;
  if (!problem.empty()) {
    to.file.Close();
    ::unlink(to.path.c_str());
  }
  return problem;
}

}  // namespace

int SendCommand(Args& args) {
  if (!args.UnknownOption().empty() || args.size() != 2) return Usage(kUsage);
  const std::string recipients = args[0];
  const std::string input = args[1];
  if (!IsGroupName(recipients) && !IsValidAddress(recipients)) {
    return Fail(kExitUsage, "not a valid address or group: " + recipients);
  }
  SourceRef probe;
  if (!OpenInputWave(input, probe)) return kExitFailed;

  // A group is queued by its name and expanded when it is delivered.
  const std::string problem = SpoolRecordProblem({std::string(), recipients});
  if (!problem.empty()) return Fail(kExitFailed, problem);

  ForegroundSpool foreground;
  ReservedRecording reserved = ReserveRecording(
      [spool = SpoolFile(foreground.spool().path())](const std::string& path) { return spool.NamesRecording(path); });
  if (reserved.path.empty()) return Fail(kExitFailed, "no free recording name in " + SpoolFolder());
  const SpoolRecord record{reserved.path, recipients};
  const std::string pathProblem = SpoolRecordProblem(record);
  if (!pathProblem.empty()) {
    reserved.file.Close();
    ::unlink(reserved.path.c_str());
    return Fail(kExitFailed, pathProblem);
  }
  // Held until the record names the file: start-up's recovery of orphaned recordings passes it over.
  ::flock(reserved.file.fd(), LOCK_EX);
  const std::string copyProblem = CopyRecording(input, reserved);
  if (!copyProblem.empty()) return Fail(kExitFailed, copyProblem);
  std::string why;
  if (foreground.spool().Enqueue(record, &why) != SendSpool::EnqueueResult::kQueued) {
    reserved.file.Close();
    ::unlink(record.audioPath.c_str());
    return Fail(kExitFailed, "cannot queue the recording: " + why);
  }
  reserved.file.Close();
  std::cout << "queued " << record.audioPath << " for " << recipients << std::endl;
  return foreground.WaitFor(record);
}

}  // namespace quillo::tool
