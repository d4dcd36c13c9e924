// A modeless main window: the dialog base with keyboard slots that the
// message loop's pre-translation hook feeds.
#pragma once

#include "platform/win/types.h"
#include "ui/dialog.h"

namespace quillo {

// Flags OR-ed into a key code, from the current key state.
inline constexpr int kAltKeyFlag = 0x10000;
inline constexpr int kCtrlKeyFlag = 0x20000;
inline constexpr int kShiftKeyFlag = 0x40000;
int KeyModifierFlags();

class ModelessDialog : public Dialog {
 public:
  // A key pressed (code with modifier flags) → handled?
  virtual bool OnKeyDown(int code);
  // A key's auto-repeat → handled?
  virtual bool OnKeyRepeat(int code);
  // A key released (bare code, WM_KEYUP or WM_SYSKEYUP) → handled?
  virtual bool OnKeyUp(int code, win::UINT message);
  // Called by the message loop before dialog navigation; true when the
  // message was handled (UpdateControls has then run).
  virtual bool PreTranslate(const win::MSG& msg);
};

}  // namespace quillo
