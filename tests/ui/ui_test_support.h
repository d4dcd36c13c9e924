// Helpers for the custom-control tests: a top-level parent window that
// records the commands its controls send, and pixel colours as COLORREF.
#pragma once

#include <vector>

#include "platform/win/win.h"

namespace quillo::test {

// A visible 240 x 320 popup at the screen's top-left corner whose
// procedure records every WM_COMMAND it receives.
win::HWND MakeCommandParent();
std::vector<win::MSG>& ReceivedCommands();

// A visible child control of exactly `width` x `height` client pixels.
win::HWND MakeControl(win::HWND parent, const char* className, int id, int x, int y, int width, int height,
                      win::DWORD style = 0);

// Registers `name`: a visible popup dialog of cx x cy dialog units holding `items`.
void RegisterTestDialog(const char* name, short cx, short cy, std::vector<win::DialogItemTemplate> items);

// The colour of a pixel of a captured image.
win::COLORREF ColorAt(const win::Image& image, int x, int y);

// A row of a pixel table: the control's value or level, a point, the colour there and why.
struct PixelCase {
  int value;
  int x;
  int y;
  win::COLORREF expected;
  const char* what;
};

}  // namespace quillo::test
