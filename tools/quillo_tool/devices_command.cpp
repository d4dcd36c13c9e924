#include <iostream>

#include "capture/capture_devices.h"
#include "capture/device_selection.h"
#include "tools/quillo_tool/commands.h"

namespace quillo::tool {

// The capture devices as the recording settings list them, each followed by its
// channel entries; the stored choice is marked with "*".
int DevicesCommand(Args& args) {
  if (args.size() != 0) return Usage("devices");
  std::string error;
  WaveInDevices& devices = CaptureDevices(&error);
  if (!error.empty()) return Fail(kExitFailed, error);
  const DeviceSelection stored = ReadStoredSelection(devices);
  const std::vector<std::string> names = DeviceListEntries(devices);
  for (int device = 0; device < static_cast<int>(names.size()); ++device) {
    std::cout << (device == stored.device ? "* " : "  ") << names[static_cast<std::size_t>(device)] << "\n";
    const std::vector<std::string> channels = ChannelListEntries(devices, device);
    for (int channel = 0; channel < static_cast<int>(channels.size()); ++channel) {
      const std::string& name = channels[static_cast<std::size_t>(channel)];
      if (name.empty()) continue;  // the list's empty filler entries
      const bool chosen = device == stored.device && channel == stored.channel;
      std::cout << (chosen ? "    * " : "      ") << channel << ": " << name << "\n";
    }
  }
  return kExitOk;
}

}  // namespace quillo::tool
