// Minimising and restoring reach the windows; a spinner stays at its edit's
// edge when a re-layout moves both.
#include <gtest/gtest.h>

#include <vector>

#include "platform/win/testing.h"
#include "tests/platform/win/win_fixture.h"

namespace quillo::win::test {
namespace {

class WindowStateTest : public WinTest {};

TEST_F(WindowStateTest, MinimiseAndRestoreReachEveryShownWindow) {
  HWND main = MakeTop(0, 0, 240, 320);
  HWND hidden = MakeTop(0, 0, 100, 100, WS_POPUP);
  EnableWindow(main, false);  // a modal is open: WM_SIZE is no input and still arrives
  Log().clear();
  ShowWindow(main, SW_MINIMIZE);
  PumpMessages();
  auto sizes = Seen(WM_SIZE);
  ASSERT_EQ(sizes.size(), 1u);
  EXPECT_EQ(sizes[0].hwnd, main);
  EXPECT_EQ(sizes[0].wParam, SIZE_MINIMIZED);
  EXPECT_TRUE(IsIconic(main));
  EXPECT_TRUE(IsWindowVisible(main)) << "a minimised window is still shown";
  Log().clear();
  InjectMinimized(false);  // as the display reports it
  PumpMessages();
  sizes = Seen(WM_SIZE);
  ASSERT_EQ(sizes.size(), 1u);
  EXPECT_EQ(sizes[0].wParam, SIZE_RESTORED);
  EXPECT_EQ(sizes[0].lParam, MAKELPARAM(240, 320));
  EXPECT_FALSE(IsIconic(main));
  EXPECT_FALSE(IsIconic(hidden));
}

TEST_F(WindowStateTest, ASpinnerFollowsItsEditWhenBothAreMovedBack) {
  HWND top = MakeTop();
  // The re-layout after a turn of the screen puts every control back at its
  // template rectangle, edit first or spinner first.
  for (bool editFirst : {true, false}) {
    SCOPED_TRACE(editFirst);
    HWND edit = CreateWindowEx(0, WC_EDIT, "", WS_CHILD | WS_VISIBLE, 10, 10, 100, 20, top, 1);
    HWND spin = CreateWindowEx(0, UPDOWN_CLASS, "", WS_CHILD | WS_VISIBLE | UDS_AUTOBUDDY | UDS_ALIGNRIGHT | UDS_SETBUDDYINT, 0, 0, 13, 20, top, 2);
    auto placed = [&] {
      RECT e, u;
      GetWindowRect(edit, &e);
      GetWindowRect(spin, &u);
      EXPECT_EQ(u.left, e.right) << "the spinner sits at the edit's right edge";
      EXPECT_EQ(u.right, 110) << "and the two fill the edit's template width";
      EXPECT_EQ(u.top, e.top);
    };
    placed();
    for (int turn = 0; turn < 2; ++turn) {
      if (editFirst) {
        SetWindowPos(edit, nullptr, 10, 10 + turn, 100, 20, SWP_NOZORDER | SWP_NOACTIVATE);
        SetWindowPos(spin, nullptr, 0, 0, 13, 20, SWP_NOZORDER | SWP_NOACTIVATE);
      } else {
        SetWindowPos(spin, nullptr, 0, 0, 13, 20, SWP_NOZORDER | SWP_NOACTIVATE);
        SetWindowPos(edit, nullptr, 10, 10 + turn, 100, 20, SWP_NOZORDER | SWP_NOACTIVATE);
      }
      placed();
    }
    DestroyWindow(spin);
    DestroyWindow(edit);
  }
}

}  // namespace
}  // namespace quillo::win::test
