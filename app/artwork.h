// Quillo's own pictures, drawn in code at start-up and registered as
// compiled-in resources: the owner-drawn button faces, the recording
// indicator, the button and list icons and the program icon. Shapes are
// described on a design grid and rendered with edge smoothing, so each
// picture stays crisp when the screen is shown at twice its size.
#pragma once

#include "platform/win/image.h"

namespace quillo {

namespace artwork {
// Bitmaps (0x00RRGGBB).
inline constexpr int kButtonFaceUp = 7;
inline constexpr int kButtonFacePressed = 8;
inline constexpr int kIndicatorOff = 17;  // 40 x 8
inline constexpr int kIndicatorOn = 18;   // 40 x 8
// 16 x 16 icons (0xAARRGGBB).
inline constexpr int kProgramIcon = 1;  // also rendered at the desktop's icon sizes
inline constexpr int kAddressIcon = 2;  // favourites list: one address
inline constexpr int kMeterIcon = 21;
inline constexpr int kVolumeIcon = 22;
inline constexpr int kGroupIcon = 23;   // favourites list: a group
// Send, Pause, Delete enabled, then the same three disabled: an image
// list made of these in order is indexed by (button id - 123) and + 3.
inline constexpr int kSendIcon = 110;
inline constexpr int kPauseIcon = 111;
inline constexpr int kDeleteIcon = 112;
inline constexpr int kSendIconDisabled = 113;
inline constexpr int kPauseIconDisabled = 114;
inline constexpr int kDeleteIconDisabled = 115;

inline constexpr int kButtonFaceWidth = 120;
inline constexpr int kButtonFaceHeight = 40;
inline constexpr int kIndicatorWidth = 40;
inline constexpr int kIndicatorHeight = 8;
inline constexpr int kSmallIconSize = 16;
}  // namespace artwork

// Every picture above as a resource; registering again replaces them.
void RegisterQuilloArtwork();

// The pictures themselves, for the registration, the icon files of the
// desktop and the tests.
win::Image DrawButtonFace(bool pressed);
win::Image DrawIndicator(bool on);
// One of the 16 x 16 icons by its resource id; empty for an unknown id.
win::Image DrawSmallIcon(int id);
// The program icon at `size` x `size` pixels, with an alpha channel.
win::Image DrawProgramIcon(int size);

}  // namespace quillo
