// The decibel scale that the level meter and the volume slider share:
// -36 dB to +12 dB drawn linearly across the control, 0 dB at three quarters.
#pragma once

namespace quillo {

inline constexpr int kScaleMinDb = -36;
inline constexpr int kScaleMaxDb = 12;

// The x of `db` (kScaleMinDb .. kScaleMaxDb) on a scale `span` pixels long
// (a control's client width less one); integer division truncates toward zero.
constexpr int ScaleX(int db, int span) { return (db - kScaleMinDb) * span / (kScaleMaxDb - kScaleMinDb); }

constexpr int ClampToScale(int db) { return db < kScaleMinDb ? kScaleMinDb : (db > kScaleMaxDb ? kScaleMaxDb : db); }

}  // namespace quillo
