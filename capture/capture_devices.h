// The capture devices of this process: the scripted devices of
// QUILLO_CAPTURE_DEVICES when it is set (QUILLO_CAPTURE_PACE > 1 makes them
// deliver that many times faster than real time), else ALSA's.
#pragma once

#include <string>

#include "platform/wave_in.h"

namespace quillo {

// Built on first use. When QUILLO_CAPTURE_DEVICES is malformed, `error` (if given)
// says why and the process gets no devices at all.
WaveInDevices& CaptureDevices(std::string* error = nullptr);

}  // namespace quillo
