// A clean window system for each test, and a small window class whose
// procedure records what it receives.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win/win.h"

namespace quillo::win::test {

struct Received {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

// Messages seen by windows of the "Recorder" class.
std::vector<Received>& Log();
// Messages of one number in the log.
std::vector<Received> Seen(UINT message);
inline constexpr const char* kRecorderClass = "TestRecorder";

class WinTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // A visible top-level recorder window.
  HWND MakeTop(int x = 0, int y = 0, int width = 240, int height = 320, DWORD style = WS_POPUP | WS_VISIBLE);
  HWND MakeChild(HWND parent, int id, int x, int y, int width, int height, DWORD style = WS_CHILD | WS_VISIBLE);
};

// The colour of a pixel of a captured image as COLORREF.
COLORREF PixelAt(const Image& image, int x, int y);

// A visible control of a predefined class for a dialog template: 60 x 12
// dialog units at (5, y).
DialogItemTemplate MakeItem(WORD atom, const char* text, int id, short y, DWORD style);

}  // namespace quillo::win::test
