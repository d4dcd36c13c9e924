/*
 * Translates between capture device indexes, the text kept in the settings store, and the entries
 * of the device and channel lists. A DeviceSelection holds 0 for the default device and n for
 * device n - 1. ReadStoredSelection rebuilds one from the stored name and channel number through
 * DeviceNameToIndex, and StoreSelection writes it back through DeviceIndexToName. The channel list
 * reads mixer sources from record_volume for the device that ResolveMixerDevice picks.
 */
#include "capture/device_selection.h"

#include "capture/record_volume.h"
#include "platform/setting_names.h"
#include "platform/settings.h"
#include "platform/text.h"

namespace quillo {

namespace {

std::string StoredName(const char* format) { return Format(format, settings::kSoundInDevicePrefix); }

// Devices are stored by their stable identifier and shown by their whole description.
const std::string& StoredKey(const WaveInCaps& caps) { return caps.id.empty() ? caps.name : caps.id; }
const std::string& Shown(const WaveInCaps& caps) { return caps.description.empty() ? caps.name : caps.description; }

}  // namespace

DeviceSelection DeviceNameToIndex(WaveInDevices& devices, std::string_view name, int channel) {
  const int count = devices.Count();
  for (int i = 0; i < count; ++i) {
    WaveInCaps caps;
    devices.Caps(i, caps);
    // Indexes are one-based because 0 means the default device, so a match on device 2 gives {3,
    // channel}. Empty keys never match, so an empty stored name selects the default device.
    if (!StoredKey(caps).empty() && StoredKey(caps) == name) return {i + 1, channel};
  }
  // A store written before devices had identifiers holds the (cut) name.
  for (int i = 0; i < count; ++i) {
    WaveInCaps caps;
    devices.Caps(i, caps);
    if (!caps.name.empty() && caps.name == name) return {i + 1, channel};
  }
  return {0, channel};
}

std::string DeviceIndexToName(WaveInDevices& devices, int device) {
  // The default device is stored as kDefaultDeviceName, which reading back turns into 0 unless
  // some device's key is that same text.
  if (device < 1) return kDefaultDeviceName;
  WaveInCaps caps;
  devices.Caps(device - 1, caps);
  return StoredKey(caps);
}

DeviceSelection ReadStoredSelection(WaveInDevices& devices) {
  const std::string name = GetSetting(settings::kSettings, StoredName(settings::kDeviceFormat));
  const int channel = NumberOr(GetSetting(settings::kSettings, StoredName(settings::kChannelFormat)), 0);
  return DeviceNameToIndex(devices, name, channel);
}

void StoreSelection(WaveInDevices& devices, const DeviceSelection& selection) {
  SetSetting(settings::kSettings, StoredName(settings::kDeviceFormat), DeviceIndexToName(devices, selection.device));
  SetSetting(settings::kSettings, StoredName(settings::kChannelFormat), NumberText(selection.channel));
}

int ResolveMixerDevice(WaveInDevices& devices, int device) {
  if (device >= 1) return device - 1;
  const int preferred = devices.PreferredDevice();
  // With no preferred device (a negative result), the mixer of device 0 is used.
  return preferred < 0 ? 0 : preferred;
}

std::vector<std::string> DeviceListEntries(WaveInDevices& devices) {
  std::vector<std::string> entries{kDefaultDeviceName};
  const int count = devices.Count();
  for (int i = 0; i < count; ++i) {
    WaveInCaps caps;
    devices.Caps(i, caps);
    entries.push_back(Shown(caps));
  }
  return entries;
}

std::vector<std::string> ChannelListEntries(WaveInDevices& devices, int device) {
  const int deviceId = ResolveMixerDevice(devices, device);
  const int sources = GetRecordSourceCount(devices, deviceId);
  // The first entry is source -1, so list position p is channel p. With three sources the list
  // holds 1 + 3 entries plus 6 empty ones, 10 in all.
  std::vector<std::string> entries{GetRecordSourceName(devices, deviceId, -1)};
  for (int s = 0; s < sources; ++s) entries.push_back(GetRecordSourceName(devices, deviceId, s));
  while (static_cast<int>(entries.size()) < kMinimumChannelEntries) entries.emplace_back();
  return entries;
}

}  // namespace quillo
