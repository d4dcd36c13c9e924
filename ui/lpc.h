// The base of self-painted controls: a dialog control of window class "LPC"
// whose window procedure forwards to the object attached to it.
#pragma once

#include "platform/win/types.h"

namespace quillo {

inline constexpr const char* kLpcClassName = "LPC";
inline constexpr int kLpcControlId = 204;

class LPC {
 public:
  // Registers the window class "LPC" (once per process).
  LPC();
  // Detaches from the control, which then paints nothing.
  virtual ~LPC();
  LPC(const LPC&) = delete;
  LPC& operator=(const LPC&) = delete;

  // Paints the update rectangle (its right edge clipped to the client width).
  virtual void Paint(win::HDC dc, const win::RECT& update, int clientWidth) = 0;
  virtual void OnMouseEnter();
  virtual void OnMouseLeave();
  virtual void OnMouseMove(int x, int y);
  virtual void OnButtonDown(int x, int y);
  virtual void OnButtonUp(int x, int y);
  // Key code with modifier flags → handled?
  virtual bool OnKey(int code);
  virtual win::LRESULT WindowProc(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam);

  // Takes the dialog's control `id`, records its client size and stores this object in it.
  bool Attach(win::HWND dialog, int id = kLpcControlId);

  win::HWND hwnd() const { return hwnd_; }
  int clientWidth() const { return clientWidth_; }
  int clientHeight() const { return clientHeight_; }
  bool mouseInside() const { return mouseInside_; }

 protected:
  win::HWND hwnd_ = nullptr;
  int clientWidth_ = 0;
  int clientHeight_ = 0;
  bool mouseInside_ = false;
};

}  // namespace quillo
