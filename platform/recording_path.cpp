#include "platform/recording_path.h"

#include "platform/folders.h"
#include "platform/path.h"
#include "platform/setting_names.h"
#include "platform/settings.h"
#include "platform/text.h"

namespace quillo {

std::string NextRecordingPath() {
  const int stored = NumberOr(GetUserSetting(settings::kSettings, settings::kFileNumber), settings::kFileNumberDefault);
  // A negative stored number still gives a name in 0..999.
  const int number = ((stored % 1000) + 1000) % 1000;
  SetUserSetting(settings::kSettings, settings::kFileNumber, NumberText(number + 1));
  return AppendPath(SpoolFolder(), Format(kRecordingNameFormat, number));
}

}  // namespace quillo
