/*
 * Routes key messages from the loop's pre-translation hook to three overridable slots that decline
 * them by default. Presses carry modifier flags read from the live key state and releases carry
 * the bare code. A handled key refreshes the controls.
 */
#include "ui/modeless_dialog.h"

#include "platform/win/input.h"
#include "platform/win/keys.h"
#include "platform/win/messages.h"

namespace quillo {

using namespace win;

int KeyModifierFlags() {
  int flags = 0;
  if (GetKeyState(VK_MENU) < 0) flags |= kAltKeyFlag;
  if (GetKeyState(VK_CONTROL) < 0) flags |= kCtrlKeyFlag;
  if (GetKeyState(VK_SHIFT) < 0) flags |= kShiftKeyFlag;
  return flags;
}

bool ModelessDialog::OnKeyDown(int) { return false; }
bool ModelessDialog::OnKeyRepeat(int) { return false; }
bool ModelessDialog::OnKeyUp(int, UINT) { return false; }

bool ModelessDialog::PreTranslate(const MSG& msg) {
  bool handled = false;
  const int key = static_cast<int>(msg.wParam);
  switch (msg.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      // Bit 30 of lParam marks a key that was already down, which is an auto-repeat.
      handled = (msg.lParam & (1 << 30)) ? OnKeyRepeat(key | KeyModifierFlags()) : OnKeyDown(key | KeyModifierFlags());
      break;
    case WM_KEYUP:
    case WM_SYSKEYUP: handled = OnKeyUp(key, msg.message); break;
    default: return false;
  }
  if (handled) UpdateControls();
  return handled;
}

}  // namespace quillo
