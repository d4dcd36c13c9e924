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

// Opens the presenter unless headless is asked for (options.headless or
// QUILLO_HEADLESS=1). True when the screen is ready: a real window, or
// headless as asked. False, with one line naming the cause in *error, when
// no display is set or the one named cannot be opened: a program then says
// so and exits rather than run unseen.
bool StartDisplay(const DisplayOptions& options, std::string* error = nullptr);
void StopDisplay();
bool IsHeadless();

}  // namespace quillo::win
