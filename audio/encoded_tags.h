// What the MP3 and Opus attachments say about themselves: a title and the
// time the recording was made.
#pragma once

#include <string>

namespace quillo {

inline constexpr const char* kVoiceMessageTitle = "Quillo Voice Message";

struct EncodedTags {
  std::string title = kVoiceMessageTitle;  // UTF-8
  std::string date;  // "YYYY-MM-DD", or empty for none
  std::string time;  // "HH:MM:SS", or empty for none
};

}  // namespace quillo
