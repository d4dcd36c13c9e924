// Names of new recordings in the "Send Spool" folder: "quillo0.wav" to
// "quillo999.wav", in turn, counted by the user setting "FileNumber".
//
// A name is reserved, never just computed: the number is taken inside one
// settings transaction and the file is created with O_EXCL, so two processes
// recording or sending at once never get the same file, and a file that still
// waits to be sent is never overwritten (its name is passed over).
#pragma once

#include <functional>
#include <string>

#include "platform/file.h"

namespace quillo {

inline constexpr const char* kRecordingNameFormat = "quillo%d.wav";
inline constexpr int kRecordingNames = 1000;

struct ReservedRecording {
  std::string path;  // empty when every name is taken
  File file;         // the new, empty file, open for writing
};

// Takes the next free name and creates its file. Names whose file exists, or
// that `inUse` reports (a spool record still names them), are passed over.
ReservedRecording ReserveRecording(const std::function<bool(const std::string& path)>& inUse = {});

// ReserveRecording with the file closed: it exists, empty, and belongs to the
// caller, who writes the recording into it. Empty when every name is taken.
std::string NextRecordingPath();

}  // namespace quillo
