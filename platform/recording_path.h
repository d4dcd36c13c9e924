// Names of new recordings in the "Send Spool" folder: "quillo0.wav" to
// "quillo999.wav", in turn, counted by the user setting "FileNumber".
#pragma once

#include <string>

namespace quillo {

inline constexpr const char* kRecordingNameFormat = "quillo%d.wav";

// Takes the next name; an old file of that name is overwritten by its user.
std::string NextRecordingPath();

}  // namespace quillo
