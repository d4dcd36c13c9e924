/*
 * Divides a record volume in dB between the capture device's mixer and a digital gain, and drives
 * that mixer. ApplyRecordVolume splits the clamped volume and passes the mixer part to
 * SelectRecordSource. That opens the mixer's wave-in destination line, sets its controls, then
 * sets every source line's controls so only the chosen source is unmuted at the level. Every
 * operation opens a fresh Mixer through OpenDestination and drops it on return, so nothing is kept
 * between calls.
 */
#include "capture/record_volume.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "audio/level_tables.h"
#include "capture/device_selection.h"
#include "platform/text.h"

namespace quillo {

namespace {

constexpr int kSilentVolume = -36;
// Each dB above -36 adds 1424: 0 dB gives 36 x 1424 = 51264, and +12 dB would give 68352, which is
// cut to 65535.
constexpr int kLevelPerDb = 1424;
constexpr int kMaxSourceCount = 127;

int ClampVolume(int volume) { return std::clamp(volume, -127, 127); }

// The mixer and its wave-in destination line; both null/false when the device has none.
struct MixerAccess {
  std::unique_ptr<Mixer> mixer;
  MixerLineInfo destination;
};

bool OpenDestination(WaveInDevices& devices, int deviceId, MixerAccess& access) {
  if (deviceId < 0) return false;
  access.mixer = devices.OpenMixer(deviceId);
  // Fails for a negative id, a device without a mixer, or a mixer without a wave-in destination.
  return access.mixer && access.mixer->WaveInDestination(access.destination);
}

// The multiplexer item that stands for source `source`: the item carrying the
// source line's id, or the item at the source's position when none does.
int MuxItemFor(Mixer& mixer, std::uint32_t controlId, int source) {
  MixerLineInfo line;
  std::vector<MixerListItem> items;
  // If the source line or the item list cannot be read, the source's position is used as the item.
  if (!mixer.SourceLine(source, line) || !mixer.ListItems(controlId, items)) return source;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i].lineId == line.lineId) return static_cast<int>(i);
  }
  return source;
}

void SetDestinationControls(Mixer& mixer, const MixerLineInfo& destination, int source, std::uint32_t level) {
  std::vector<MixerControlInfo> controls;
  // Every volume or fader gets the level, switches are turned on and mutes off. A mixer control
  // selects all its items and a multiplexer only the chosen source's item. A negative item count
  // counts as none.
  if (destination.controls <= 0 || !mixer.LineControls(destination.lineId, controls)) return;
  for (const MixerControlInfo& control : controls) {
    switch (control.type) {
      case MixerControlType::kFader:
      case MixerControlType::kVolume: mixer.SetValue(control.id, level); break;
      case MixerControlType::kOnOff: mixer.SetValue(control.id, 1); break;
      case MixerControlType::kMute: mixer.SetValue(control.id, 0); break;
      case MixerControlType::kMixer:
        mixer.SetItems(control.id, std::vector<bool>(static_cast<std::size_t>(std::max(control.items, 0)), true));
        break;
      case MixerControlType::kMux: {
        std::vector<bool> items(static_cast<std::size_t>(std::max(control.items, 0)), false);
        const int selected = MuxItemFor(mixer, control.id, source);
        // An item outside the list leaves every multiplexer item cleared.
        if (selected >= 0 && selected < static_cast<int>(items.size())) items[static_cast<std::size_t>(selected)] = true;
        mixer.SetItems(control.id, items);
        break;
      }
      case MixerControlType::kOther: break;
    }
  }
}

void SetSourceControls(Mixer& mixer, const MixerLineInfo& destination, int source, std::uint32_t level) {
  for (int j = 0; j < destination.connections; ++j) {
    MixerLineInfo line;
    // Source lines are walked by position, and the walk ends at the first one that cannot be read.
    if (!mixer.SourceLine(j, line)) break;
    std::vector<MixerControlInfo> controls;
    if (line.controls <= 0 || !mixer.LineControls(line.lineId, controls)) continue;
    for (const MixerControlInfo& control : controls) {
      if (control.type == MixerControlType::kFader || control.type == MixerControlType::kVolume) {
        mixer.SetValue(control.id, j == source ? level : 0);
      } else if (control.type == MixerControlType::kMute) {
        mixer.SetValue(control.id, j == source ? 0 : 1);
      }
    }
  }
}

}  // namespace

std::uint16_t MixerLevel(int volume) {
  if (volume <= kSilentVolume) return 0;
  return static_cast<std::uint16_t>(std::min((volume - kSilentVolume) * kLevelPerDb, 65535));
}

std::int32_t DigitalGainFor(int db) { return AmplitudeFactor(ClampVolume(db)) >> 15; }

VolumeSplit SplitRecordVolume(int volume) {
  volume = ClampVolume(volume);
  // Example: 20 dB gives the mixer 12 dB and the digital gain the remaining 8 dB. -10 dB gives the
  // mixer -10 dB and the unity gain 512.
  if (volume <= kMaxMixerBoostDb) return {volume, kUnityDigitalGain};
  return {kMaxMixerBoostDb, DigitalGainFor(volume - kMaxMixerBoostDb)};
}

std::int32_t ApplyRecordVolume(WaveInDevices& devices, int device, int channel, int volume) {
  const VolumeSplit split = SplitRecordVolume(volume);
  // Channel 0 becomes source -1, which leaves the mixer alone while the digital gain is still
  // returned.
  SelectRecordSource(devices, ResolveMixerDevice(devices, device), channel - 1, split.mixerDb);
  return split.digitalGain;
}

void SelectRecordSource(WaveInDevices& devices, int deviceId, int source, int volume) {
  if (deviceId < 0 || source < 0) return;  // channel 0 leaves the mixer as it is
  const std::uint32_t level = MixerLevel(ClampVolume(volume));
  MixerAccess access;
  if (!OpenDestination(devices, deviceId, access)) return;
  SetDestinationControls(*access.mixer, access.destination, source, level);
  SetSourceControls(*access.mixer, access.destination, source, level);
}

int GetRecordSourceCount(WaveInDevices& devices, int deviceId) {
  MixerAccess access;
  if (!OpenDestination(devices, deviceId, access)) return 0;
  // Reported source counts are capped at 127, and a device without a usable destination reports 0.
  return std::clamp(access.destination.connections, 0, kMaxSourceCount);
}

std::string GetRecordSourceName(WaveInDevices& devices, int deviceId, int source) {
  if (source < 0) return kRecordMixerName;
  MixerAccess access;
  MixerLineInfo line;
  // Sources beyond the destination's connections, or lines that cannot be read, give an empty
  // name.
  if (!OpenDestination(devices, deviceId, access) || source >= access.destination.connections ||
      !access.mixer->SourceLine(source, line)) {
    return std::string();
  }
  return CutToUnits(line.name, kTextLimit);
}

}  // namespace quillo
