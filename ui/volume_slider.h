// The volume slider: window class "LDBEdit", a self-painted horizontal
// slider over the -36 .. +12 dB scale that sets the record volume. It has no
// object: the value, its limits and the thumb as drawn last live in the
// window's extra bytes.
//
// Dragging the thumb with the left button posts WM_COMMAND (EN_CHANGE, id)
// to the parent, lParam the slider, whenever the value changes; the keypad's
// plus and minus keys step the value without notifying.
#pragma once

#include "platform/win/types.h"

namespace quillo {

inline constexpr const char* kVolumeSliderClass = "LDBEdit";
inline constexpr int kSliderExtraBytes = 36;
// The owner reads the value from the first extra word: its low 8 bits, signed.
inline constexpr int kSliderValueOffset = 0;

// Registering again changes nothing.
void RegisterVolumeSliderClass();

// Clamps `value` to the slider's limits, stores it and repaints the strip
// around the old and the new thumb. Does not notify the parent.
void SetSliderValue(win::HWND slider, int value);
int GetSliderValue(win::HWND slider);

}  // namespace quillo
