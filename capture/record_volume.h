// The record volume: a level in dB applied to the capture device's mixer,
// which at the same time selects the record source, with a digital gain for
// boosts beyond what the mixer is given.
#pragma once

#include <cstdint>
#include <string>

#include "platform/wave_in.h"

namespace quillo {

inline constexpr int kUnityDigitalGain = 512;  // digital gain in units of 1/512
inline constexpr int kMaxMixerBoostDb = 12;

// The mixer's control value for a volume: (v + 36) x 1424, 0 at -36 dB and below, at most 65535.
std::uint16_t MixerLevel(int volume);
// About 512 x 10^(db/20): the amplitude table's factor shifted right by 15.
std::int32_t DigitalGainFor(int db);

// How a volume divides between the mixer and the digital gain: the mixer gets
// at most +12 dB and the digital gain the rest.
struct VolumeSplit {
  int mixerDb;
  std::int32_t digitalGain;
};
VolumeSplit SplitRecordVolume(int volume);

// Applies a volume to the mixer of device index `device` with record source
// `channel` (0 = leave the mixer alone); returns the digital gain to use.
std::int32_t ApplyRecordVolume(WaveInDevices& devices, int device, int channel, int volume);

// Mixer operations on capture device `deviceId`.
void SelectRecordSource(WaveInDevices& devices, int deviceId, int source, int volume);
int GetRecordSourceCount(WaveInDevices& devices, int deviceId);
std::string GetRecordSourceName(WaveInDevices& devices, int deviceId, int source);

}  // namespace quillo
