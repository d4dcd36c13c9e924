// The logical handheld screen: 240 x 320 in portrait, 320 x 240 in
// landscape. Top-level windows are composed onto it in stacking order.
#pragma once

#include <string>

#include "platform/win/image.h"
#include "platform/win/types.h"

namespace quillo::win {

inline constexpr int kScreenShortSide = 240;
inline constexpr int kScreenLongSide = 320;

bool IsLandscape();
// Turns the screen. Windows that span the screen's width are stretched to
// the new size (keeping their distance to the bottom edge, or their height
// when they sit at the bottom), get WM_SIZE, and every top-level window is
// then posted WM_SETTINGCHANGE with SETTINGCHANGE_RESET. No-op when the
// orientation does not change.
void SetScreenOrientation(bool landscape);

// Paints everything that is due, then composes the screen.
Image ComposeScreen();
// Paints what is due and answers the window's pixels, frame included.
Image CaptureWindow(HWND hwnd);
// True when anything was drawn since the last call.
bool TakeScreenChanged();

// PNG files, 8 bits per channel: RGB, or RGBA with the pixels' alpha (icons).
// False when the file cannot be written.
enum class PngAlpha { kDrop, kKeep };
bool WritePng(const std::string& path, const Image& image, PngAlpha alpha = PngAlpha::kDrop);
bool SnapshotScreen(const std::string& path);
bool SnapshotWindow(HWND hwnd, const std::string& path);

// One line per window of the tree below (and including) `hwnd`, or of every
// top-level window when null: depth, class, id, text, screen rectangle and
// states. Used by tests and the gallery to find controls.
std::string DescribeWindows(HWND hwnd = nullptr);

}  // namespace quillo::win
