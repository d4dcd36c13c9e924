// Every dialog of the program fits the handheld screen in both orientations:
// no control outside the dialog or under the menu bar, none overlapping
// another. With QUILLO_SNAPSHOT_DIR set, each is also saved as a PNG.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "app/about_box.h"
#include "app/email_settings_dialog.h"
#include "app/settings_dialog.h"
#include "capture/virtual_wave_in.h"
#include "tests/app/dialog_steps.h"

namespace quillo {
namespace {

using namespace win;

struct Layout {
  std::string problems;
};

// Returns every problem found, each ending in "; ". The result is empty when the dialog passes.
// The dialog is checked against the screen, and each control is checked against the dialog's own
// window rectangle.
std::string Check(HWND dialog) {
  std::string problems;
  // In portrait the screen is the short side wide and the long side tall; in landscape the two
  // sides swap. The menu bar's height is taken off the height in both orientations.
  const RECT screen{0, 0, IsLandscape() ? kScreenLongSide : kScreenShortSide,
                    (IsLandscape() ? kScreenShortSide : kScreenLongSide) - kMenuBarHeight};
  RECT frame{};
  GetWindowRect(dialog, &frame);
  if (frame.left < screen.left || frame.top < screen.top || frame.right > screen.right || frame.bottom > screen.bottom) {
    problems += "the dialog leaves the screen; ";
  }
  std::vector<std::pair<int, RECT>> controls;
  // Children are visited in window order and each one is compared with all the earlier ones. Each
  // overlapping pair is therefore reported once, with the earlier id named first.
  for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    RECT r{};
    GetWindowRect(child, &r);
    const int id = GetDlgCtrlID(child);
    if (r.left < frame.left || r.top < frame.top || r.right > frame.right || r.bottom > frame.bottom) {
      problems += "control " + std::to_string(id) + " leaves the dialog; ";
    }
    for (const auto& [otherId, o] : controls) {
      const bool overlap = r.left < o.right && o.left < r.right && r.top < o.bottom && o.top < r.bottom;
      // A combo box's rectangle includes its closed list; only its edit line counts.
      if (overlap && !(GetClassName(child) == WC_COMBOBOX || r.top >= o.top + 14)) {
        problems += "controls " + std::to_string(otherId) + " and " + std::to_string(id) + " overlap; ";
      }
    }
    controls.emplace_back(id, r);
  }
  return problems;
}

class DialogLayoutTest : public test::AppDialogTest {};

TEST_F(DialogLayoutTest, EveryDialogFitsTheScreenInBothOrientations) {
  VirtualWaveInDevices devices{{{"USB Mic", "silence", {}, 0, 0}}};
  const std::vector<std::pair<const char*, std::function<void()>>> dialogs = {
      {"settings", [&] { RunSettingsDialog(nullptr, devices); }},
      {"email", [] { RunEmailSettingsDialog(nullptr); }},
      {"about", [] { RunAboutBox(nullptr); }},
  };
  // When the variable is unset, file stays empty and no snapshot is taken.
  const char* folder = std::getenv("QUILLO_SNAPSHOT_DIR");
  // Portrait runs first, then landscape. The orientation is set before each dialog opens.
  for (bool landscape : {false, true}) {
    SetScreenOrientation(landscape);
    for (const auto& [name, run] : dialogs) {
      // "not opened" stays in place if the hook never runs, so a dialog that fails to open fails
      // the expectation.
      std::string problems = "not opened";
      const std::string file = folder ? std::string(folder) + "/" + name + (landscape ? "-landscape" : "-portrait") + ".png" : "";
      // The hook checks the dialog, then presses Cancel, so run() returns.
      test::OnNextModal({[&](HWND d) {
                           problems = Check(d);
                           if (!file.empty()) SnapshotScreen(file);
                         },
                         test::Press(IDCANCEL)});
      run();
      EXPECT_EQ(problems, "") << name << (landscape ? " landscape" : " portrait");
    }
  }
}

}  // namespace
}  // namespace quillo
