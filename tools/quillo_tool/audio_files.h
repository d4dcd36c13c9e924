// Shared by the audio subcommands: opening an input WAV file with a clear
// reason on failure, and writing an output file under a temporary name that
// only becomes the real name once it is complete.
#pragma once

#include <string>

#include "audio/stream.h"
#include "audio/wave_file.h"

namespace quillo::tool {

// Opens `path` and fills `layout`; on failure prints why and answers false.
// Unlike the engine, which reads a data chunk cut short as silence, the tool
// refuses one: the file is damaged.
bool OpenInputWave(const std::string& path, SourceRef& source, WaveLayout* layout = nullptr);

// A temporary file beside the output. Removed on destruction (and on SIGINT
// or SIGTERM) unless committed.
class PendingOutput {
 public:
  explicit PendingOutput(std::string path);
  ~PendingOutput();
  PendingOutput(const PendingOutput&) = delete;
  PendingOutput& operator=(const PendingOutput&) = delete;

  // False when the temporary file could not be made (the reason is printed).
  bool ready() const { return !temporary_.empty(); }
  const std::string& path() const { return path_; }
  const std::string& temporary_path() const { return temporary_; }

  // Renames the temporary file to the output; prints why and answers false on failure.
  bool Commit();

 private:
  std::string path_;
  std::string temporary_;
};

enum class OutputKind { kGsm, kPcm, kMp3, kOpus };

// Pumps `source` into a new mono file of that kind under the pending output's
// temporary name, finishes it and commits it: 8000 Hz for GSM and PCM, the
// attachment rate for MP3 and Opus (16000 Hz, or 8000 Hz from a source below
// 16000 Hz). Answers the exit code (the reason printed on failure).
int ConvertInto(SourceRef source, PendingOutput& output, const std::string& inputPath, OutputKind kind);

}  // namespace quillo::tool
