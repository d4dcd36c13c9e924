// Which capture device records and which mixer source ("channel") feeds it.
// The device is stored by name, the channel by number, in section "Settings".
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/wave_in.h"

namespace quillo {

inline constexpr const char* kDefaultDeviceName = "[Default Sound In]";
inline constexpr const char* kRecordMixerName = "Default input";
inline constexpr int kMinimumChannelEntries = 10;

struct DeviceSelection {
  int device = 0;   // 0 = the default device, n = capture device n - 1
  int channel = 0;  // 0 = no record source chosen, n = source line n - 1
  bool operator==(const DeviceSelection&) const = default;
};

// The index of the device whose stored name (its identifier, else its name)
// is exactly `name` (case matters), else of the first whose name is; 0 when none is.
DeviceSelection DeviceNameToIndex(WaveInDevices& devices, std::string_view name, int channel);
// The name to store for a device index: its identifier, else its name.
std::string DeviceIndexToName(WaveInDevices& devices, int device);

DeviceSelection ReadStoredSelection(WaveInDevices& devices);
void StoreSelection(WaveInDevices& devices, const DeviceSelection& selection);

// The capture device whose mixer serves a device index (the default device's preferred one).
int ResolveMixerDevice(WaveInDevices& devices, int device);

// The entries of the device list: the default device, then every device by its whole description.
std::vector<std::string> DeviceListEntries(WaveInDevices& devices);
// The entries of the channel list for a device index: "Default input", the
// device's record sources, then empty entries up to ten in all.
std::vector<std::string> ChannelListEntries(WaveInDevices& devices, int device);

}  // namespace quillo
