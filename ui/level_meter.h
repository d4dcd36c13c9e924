// The level meter: window class "LDBDisplay", a self-painted control that
// shows per-channel peak levels as horizontal LED bars on the -36 .. +12 dB
// scale (green up to 0 dB, red above). It has no object: the channel count,
// the levels and its drawing objects live in the window's extra bytes, so
// dialog templates can hold any number of meters.
#pragma once

#include <cstdint>

#include "platform/win/types.h"

namespace quillo {

inline constexpr const char* kLevelMeterClass = "LDBDisplay";
// The bitmap resources the meter's bars are tiled with.
inline constexpr const char* kGreenTileResource = "LDBGreen";
inline constexpr const char* kRedTileResource = "LDBRed";
// The meter shows at most this many channels; further ones are ignored.
inline constexpr int kMeterMaxChannels = 3;
inline constexpr int kMeterExtraBytes = 64;

// Registers the window class, and the two tile bitmaps unless the program
// has its own. Registering again changes nothing.
void RegisterLevelMeterClass();

// Shows `channelCount` levels in dB (-127 is silence); each is clamped to
// the scale. Repaints only the strips that change, or the whole meter when
// the channel count changes. A null meter is ignored.
void SetMeterLevels(win::HWND meter, int channelCount, const std::int8_t* levels);

// What the meter holds: its channel count and the clamped level of a channel.
int MeterChannelCount(win::HWND meter);
int MeterLevel(win::HWND meter, int channel);

}  // namespace quillo
