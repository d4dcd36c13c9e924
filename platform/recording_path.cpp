/*
 * Reserves the next recording file name. It takes a counter from the user settings and creates the
 * file exclusively, moving on to the next number whenever a name is taken or reported in use.
 */
#include "platform/recording_path.h"

#include <fcntl.h>

#include <cerrno>

#include "platform/folders.h"
#include "platform/path.h"
#include "platform/setting_names.h"
#include "platform/settings.h"
#include "platform/text.h"

namespace quillo {

namespace {

// The number "FileNumber" holds now, and the next one stored, in one transaction.
bool TakeNumber(int& number) {
  return UpdateUserSetting(settings::kSettings, settings::kFileNumber, [&](const std::string& current) {
    const int stored = NumberOr(current, settings::kFileNumberDefault);
    // A negative stored number still gives a name in 0..999.
    number = ((stored % kRecordingNames) + kRecordingNames) % kRecordingNames;
    // Stores number + 1, so taking 999 stores 1000, which the modulo wraps to 0 on the next take.
    return NumberText(number + 1);
  });
}

}  // namespace

ReservedRecording ReserveRecording(const std::function<bool(const std::string& path)>& inUse) {
  ReservedRecording reserved;
  const std::string folder = SpoolFolder();
  // At most one pass over all 1000 names, after which the path stays empty.
  for (int tries = 0; tries < kRecordingNames; ++tries) {
    int number = 0;
    if (!TakeNumber(number)) return reserved;
    const std::string path = AppendPath(folder, Format(kRecordingNameFormat, number));
    // A name reported in use is passed over without touching its file.
    if (inUse && inUse(path)) continue;
    File file(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
    if (file.valid()) {
      reserved.path = path;
      reserved.file = std::move(file);
      return reserved;
    }
    // Any error other than an existing file stops the search at once.
    if (errno != EEXIST) return reserved;
  }
  return reserved;
}

// Only the path is returned; the empty file stays in the spool folder.
std::string NextRecordingPath() { return ReserveRecording().path; }

}  // namespace quillo
