// Where the screen goes: a real desktop window through SDL2 (the screen
// shown scaled, its keyboard, mouse, resize and close turned into
// messages), or nowhere in headless mode, which runs the same code.
#pragma once

#include <string>

namespace quillo::win {

struct DisplayOptions {
  bool headless = false;          // never open a window
  int scale = 2;                  // screen pixels per logical pixel
  std::string title = "Quillo";
};

// Opens the presenter unless headless is asked for, QUILLO_HEADLESS=1 is
// set, there is no display (neither DISPLAY nor WAYLAND_DISPLAY), or SDL
// cannot open a window. True when a real window shows.
bool StartDisplay(const DisplayOptions& options);
void StopDisplay();
bool IsHeadless();

}  // namespace quillo::win
