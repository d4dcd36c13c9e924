// Opening a WAV file as an audio source.
#pragma once

#include <string>

#include "audio/stream.h"

namespace quillo {

// Always stores a source in `out`: a PCM (8 or 16-bit) or GSM 06.10 reader,
// or a silent source whose status says why the file cannot be used (3 not a
// usable WAV file, 4 cannot be opened, 5 format not supported). `reason`, when
// given, receives a short explanation of a failure.
void OpenWaveSource(const std::string& path, SourceRef& out, std::string* reason = nullptr);

}  // namespace quillo
