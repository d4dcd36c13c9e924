// A scripted capture device's signal read from a WAV file: the file in the
// format the device was opened in, played once, then silence.
#pragma once

#include <memory>
#include <string>

#include "capture/virtual_wave_in.h"

namespace quillo {

// Null when the file cannot be read as audio.
std::unique_ptr<SignalGenerator> MakeWaveFileSignal(const std::string& path, const PcmFormat& format);

// Tones, silence and WAV files: the signals QUILLO_CAPTURE_DEVICES may name.
std::unique_ptr<SignalGenerator> MakeCaptureSignal(const std::string& signal, const PcmFormat& format);

}  // namespace quillo
