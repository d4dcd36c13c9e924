/*
 * Chooses the capture device set once per process: ALSA devices normally, or virtual devices
 * described by QUILLO_CAPTURE_DEVICES with an optional pace factor. call_once makes the choice
 * thread-safe. Every later call returns the same object and repeats any parse problem found on the
 * first call.
 */
#include "capture/capture_devices.h"

#include <cstdlib>
#include <memory>
#include <mutex>

#include "capture/virtual_wave_in.h"
#include "capture/wave_file_signal.h"
#include "platform/alsa_wave_in.h"

namespace quillo {

WaveInDevices& CaptureDevices(std::string* error) {
  static std::once_flag once;
  static std::unique_ptr<WaveInDevices> devices;
  static std::string problem;
  std::call_once(once, [] {
    const char* scripted = std::getenv("QUILLO_CAPTURE_DEVICES");
    if (!scripted) {
      devices = std::make_unique<AlsaWaveInDevices>();
      return;
    }
    // A spec that fails to parse leaves an empty device list, and the problem text is reported to
    // every caller.
    auto specs = ParseVirtualDevices(scripted, &problem);
    auto virtualDevices =
        std::make_unique<VirtualWaveInDevices>(specs.value_or(std::vector<VirtualDeviceSpec>{}), MakeCaptureSignal);
    // Like a device that delivers faster than real time (ALSA's file plugin on a null slave).
    if (const char* pace = std::getenv("QUILLO_CAPTURE_PACE")) {
      const double factor = std::strtod(pace, nullptr);
      // A pace of zero, a negative pace or an unparsable one (which strtod reads as 0) is ignored.
      if (factor > 0) virtualDevices->set_pace(factor);
    }
    devices = std::move(virtualDevices);
  });
  if (error) *error = problem;
  return *devices;
}

}  // namespace quillo
