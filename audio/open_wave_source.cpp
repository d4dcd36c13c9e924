/*
 * Opens a WAV file for reading and picks a decoder for it. ReadWaveLayout parses the header, then
 * GSM 06.10 data goes to GsmWaveSource and any other format to PcmWaveSource. Every failure still
 * yields a silent source that carries the status.
 */
#include "audio/open_wave_source.h"

#include <cerrno>
#include <cstring>

#include "audio/gsm_wave_source.h"
#include "audio/pcm_wave_source.h"
#include "audio/riff.h"
#include "audio/wave_file.h"
#include "platform/file.h"

namespace quillo {

void OpenWaveSource(const std::string& path, SourceRef& out, std::string* reason) {
  OpenError error = OpenError::kNone;
  File file = OpenFile(path, FileAccess::kRead, FileShare::kReadWrite, FileDisposition::kOpenExisting, &error);
  if (!file.valid()) {
    // A missing file gets its own wording; any other failure uses the text for errno.
    if (reason) *reason = error == OpenError::kNotFound ? "no such file" : std::strerror(errno);
    out = MakeStream<SilentSource>(kStreamCannotOpen);
    return;
  }
  WaveLayout layout;
  const std::uint8_t status = ReadWaveLayout(file, layout, reason);
  if (status != kStreamOk) {
    out = MakeStream<SilentSource>(status);
    return;
  }
  const WaveFormat& format = layout.format;
  const auto rate = static_cast<std::int32_t>(format.rate);
  if (format.tag == kWaveFormatGsm610) {
    out = MakeStream<GsmWaveSource>(std::move(file), layout.dataSize, rate);
  } else {
    // Float data is flagged so that the reader decodes 4-byte IEEE samples.
    out = MakeStream<PcmWaveSource>(std::move(file), layout.dataSize, rate, format.channels, format.sampleBytes,
                                    format.encoding == kWaveFormatIeeeFloat);
  }
}

}  // namespace quillo
