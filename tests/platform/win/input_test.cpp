// Focus, keys and hot keys, the mouse, capture, leave notifications,
// cursors and a window's own scroll bar.
#include <gtest/gtest.h>

#include "platform/win/testing.h"
#include "tests/platform/win/win_fixture.h"

namespace quillo::win::test {
namespace {

// Adds nothing to WinTest; MakeTop, MakeChild, Log, Seen and PumpMessages come from there.
class InputTest : public WinTest {};

TEST_F(InputTest, FocusMovesWithKillAndSetNotifications) {
  HWND top = MakeTop();
  HWND a = MakeChild(top, 1, 0, 0, 10, 10);
  HWND b = MakeChild(top, 2, 20, 0, 10, 10);
  SetFocus(a);
  // Cleared after the first SetFocus, so only the messages of the switch from a to b are counted.
  Log().clear();
  // SetFocus answers the window that had the focus. The old window is told first, with the new one
  // in wParam, and then the new window is told.
  EXPECT_EQ(SetFocus(b), a);
  ASSERT_EQ(Log().size(), 2u);
  EXPECT_EQ(Log()[0].hwnd, a);
  EXPECT_EQ(Log()[0].message, WM_KILLFOCUS);
  EXPECT_EQ(reinterpret_cast<HWND>(Log()[0].wParam), b);
  EXPECT_EQ(Log()[1].hwnd, b);
  EXPECT_EQ(Log()[1].message, WM_SETFOCUS);
  EXPECT_EQ(GetFocus(), b);
}

TEST_F(InputTest, DisabledOrHiddenWindowsLoseAndRefuseTheFocus) {
  HWND top = MakeTop();
  HWND a = MakeChild(top, 1, 0, 0, 10, 10);
  HWND b = MakeChild(top, 2, 20, 0, 10, 10);
  SetFocus(a);
  // Disabling the focused window takes the focus away, and SetFocus on a disabled window returns
  // nullptr and moves nothing. Hiding the focused b below drops the focus too.
  EnableWindow(a, false);
  EXPECT_EQ(GetFocus(), nullptr) << "disabling the focus window leaves no focus";
  EXPECT_EQ(SetFocus(a), nullptr);
  EXPECT_EQ(GetFocus(), nullptr);
  SetFocus(b);
  ShowWindow(b, SW_HIDE);
  EXPECT_EQ(GetFocus(), nullptr);
}

TEST_F(InputTest, KeysGoToTheFocusWindowWithStateAndRepeatBits) {
  HWND top = MakeTop();
  HWND a = MakeChild(top, 1, 0, 0, 10, 10);
  SetFocus(a);
  Log().clear();
  // GetAsyncKeyState follows the injected input at once, while GetKeyState follows only the
  // messages already taken from the queue, so the two differ until the PeekMessage below.
  InjectKey(VK_F10, true);
  EXPECT_LT(GetAsyncKeyState(VK_F10), 0) << "held now";
  EXPECT_EQ(GetKeyState(VK_F10), 0) << "not yet for the messages taken so far";
  MSG msg;
  ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_LT(GetKeyState(VK_F10), 0) << "held as of the message taken";
  DispatchMessage(msg);
  InjectKey(VK_F10, true);  // auto-repeat
  InjectKey(VK_F10, false);
  // The async state drops as soon as the up is injected; GetKeyState waits until PumpMessages
  // takes the up.
  EXPECT_EQ(GetAsyncKeyState(VK_F10), 0);
  PumpMessages();
  EXPECT_EQ(GetKeyState(VK_F10), 0);
  const auto downs = Seen(WM_KEYDOWN);
  // Two downs: the first has bit 30 of lParam, the previous key state, clear. The repeat was
  // injected while the key was still down, so it has that bit set.
  ASSERT_EQ(downs.size(), 2u);
  EXPECT_EQ(downs[0].hwnd, a);
  EXPECT_EQ(downs[0].wParam, static_cast<WPARAM>(VK_F10));
  EXPECT_FALSE(downs[0].lParam & (1 << 30));
  EXPECT_TRUE(downs[1].lParam & (1 << 30)) << "repeat bit";
  EXPECT_EQ(Seen(WM_KEYUP).size(), 1u);
  Log().clear();
  InjectKey(VK_MENU, true);
  InjectKey('X', true);
  InjectKey('X', false);
  InjectKey(VK_MENU, false);
  PumpMessages();
  EXPECT_EQ(Seen(WM_SYSKEYDOWN).size(), 1u) << "with Alt held";
}

TEST_F(InputTest, RegisteredHotKeyPostsWmHotkeyInsteadOfTheKey) {
  HWND top = MakeTop();
  SetFocus(top);
  // A hot key ties a modifier and key code to one window and id; a second id for the same
  // combination is refused.
  ASSERT_TRUE(RegisterHotKey(top, 1, MOD_WIN, 0xC1));
  EXPECT_FALSE(RegisterHotKey(top, 2, MOD_WIN, 0xC1)) << "one owner per key";
  Log().clear();
  InjectKey(0xC1, true);  // without the modifier: an ordinary key
  InjectKey(0xC1, false);
  InjectKey(VK_LWIN, true);
  InjectKey(0xC1, true);
  InjectKey(0xC1, false);
  InjectKey(VK_LWIN, false);
  PumpMessages();
  // Only the press made with the Windows key held becomes WM_HOTKEY. Its wParam carries the id 1,
  // and its lParam holds the modifiers in the low word and the key in the high word.
  const auto hot = Seen(WM_HOTKEY);
  ASSERT_EQ(hot.size(), 1u);
  EXPECT_EQ(hot[0].wParam, 1u);
  EXPECT_EQ(hot[0].lParam, MAKELPARAM(MOD_WIN, 0xC1));
  int keyDowns = 0;
  // The unmodified press arrives as an ordinary WM_KEYDOWN and the hot-key press produces none, so
  // one key-down is counted.
  for (const auto& r : Seen(WM_KEYDOWN)) keyDowns += r.wParam == 0xC1;
  EXPECT_EQ(keyDowns, 1);
  // Unregistering works once; the second call finds nothing to remove.
  EXPECT_TRUE(UnregisterHotKey(top, 1));
  EXPECT_FALSE(UnregisterHotKey(top, 1));
}

TEST_F(InputTest, MouseGoesToTheWindowUnderItOrToTheCapture) {
  HWND top = MakeTop(0, 0, 100, 100);
  HWND child = MakeChild(top, 1, 10, 10, 30, 30);
  Log().clear();
  // The child sits at (10, 10) in a parent at the origin, so the screen point (15, 20) is client
  // (5, 10).
  InjectMouseButton(15, 20, true, true);
  InjectMouseButton(15, 20, true, false);
  PumpMessages();
  auto downs = Seen(WM_LBUTTONDOWN);
  ASSERT_EQ(downs.size(), 1u);
  EXPECT_EQ(downs[0].hwnd, child);
  EXPECT_EQ(GET_X_LPARAM(downs[0].lParam), 5) << "client coordinates";
  EXPECT_EQ(GET_Y_LPARAM(downs[0].lParam), 10);
  EXPECT_EQ(downs[0].wParam & MK_LBUTTON, MK_LBUTTON);

  // With capture, the mouse goes to the child even outside it: screen (80, 5) becomes client (80 -
  // 10, 5 - 10) = (70, -5).
  SetCapture(child);
  Log().clear();
  InjectMouseMove(80, 5);
  PumpMessages();
  auto moves = Seen(WM_MOUSEMOVE);
  ASSERT_EQ(moves.size(), 1u);
  EXPECT_EQ(moves[0].hwnd, child);
  EXPECT_EQ(GET_X_LPARAM(moves[0].lParam), 70);
  EXPECT_EQ(GET_Y_LPARAM(moves[0].lParam), -5) << "signed outside the window";
  Log().clear();
  ReleaseCapture();
  // Checked without pumping, so WM_CAPTURECHANGED reaches the window losing capture during
  // ReleaseCapture itself.
  ASSERT_EQ(Seen(WM_CAPTURECHANGED).size(), 1u);
  EXPECT_EQ(Seen(WM_CAPTURECHANGED)[0].hwnd, child);
}

TEST_F(InputTest, MouseLeaveIsPostedOnceWhenAsked) {
  HWND top = MakeTop(0, 0, 100, 100);
  HWND child = MakeChild(top, 1, 10, 10, 30, 30);
  InjectMouseMove(20, 20);
  PumpMessages();
  TRACKMOUSEEVENT request;
  request.dwFlags = TME_LEAVE;
  request.hwndTrack = child;
  ASSERT_TRUE(TrackMouseEvent(&request));
  Log().clear();
  InjectMouseMove(25, 25);
  InjectMouseMove(80, 80);
  InjectMouseMove(20, 20);
  InjectMouseMove(80, 80);
  // The mouse goes out, back in and out again, yet there is only one WM_MOUSELEAVE: the request
  // ends with the first leave, and re-entering does not renew it.
  PumpMessages();
  const auto leaves = Seen(WM_MOUSELEAVE);
  ASSERT_EQ(leaves.size(), 1u);
  EXPECT_EQ(leaves[0].hwnd, child);
  // Asked while the mouse is elsewhere: at once.
  Log().clear();
  TrackMouseEvent(&request);
  PumpMessages();
  EXPECT_EQ(Seen(WM_MOUSELEAVE).size(), 1u);
}

TEST_F(InputTest, DoubleClickNeedsTheClassStyle) {
  // The fake clock holds time still, so the only gap between the two clicks on a window is the
  // Advance(100) between them.
  testing::FakeClock clock;
  WNDCLASS wc;
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = [](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
    Log().push_back(Received{hwnd, message, wParam, lParam});
    return DefWindowProc(hwnd, message, wParam, lParam);
  };
  wc.lpszClassName = "TestDoubleClicks";
  RegisterClass(wc);
  HWND plain = MakeTop(0, 0, 50, 50);
  HWND doubles = CreateWindowEx(0, "TestDoubleClicks", "", WS_POPUP | WS_VISIBLE, 100, 0, 50, 50, nullptr);
  // plain is at x 0 and doubles at x 100, each 50 wide, so r.left + 5 is inside the target; each
  // window gets two clicks at one point.
  for (HWND target : {plain, doubles}) {
    RECT r;
    GetWindowRect(target, &r);
    for (int i = 0; i < 2; ++i) {
      InjectMouseButton(r.left + 5, 5, true, true);
      InjectMouseButton(r.left + 5, 5, true, false);
      clock.Advance(100);
    }
  }
  PumpMessages();
  const auto doubleClicks = Seen(WM_LBUTTONDBLCLK);
  // Only the class with CS_DBLCLKS turns the second click into WM_LBUTTONDBLCLK; plain's second
  // click stays an ordinary press.
  ASSERT_EQ(doubleClicks.size(), 1u);
  EXPECT_EQ(doubleClicks[0].hwnd, doubles);
  DestroyWindow(doubles);
  UnregisterClass("TestDoubleClicks");
}

TEST_F(InputTest, ClassCursorIsSetWhenTheMouseMoves) {
  WNDCLASS wc;
  wc.lpfnWndProc = DefWindowProc;
  wc.hCursor = LoadCursor(IDC_HAND);
  wc.lpszClassName = "TestHandCursor";
  RegisterClass(wc);
  HWND hand = CreateWindowEx(0, "TestHandCursor", "", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr);
  InjectMouseMove(10, 10);
  PumpMessages();
  EXPECT_EQ(CursorId(GetCursor()), IDC_HAND);
  // SetCursor answers the cursor it replaces, and loading the same id gives the same handle, so
  // the two compare equal. An id with no cursor yields nullptr.
  EXPECT_EQ(SetCursor(LoadCursor(IDC_ARROW)), LoadCursor(IDC_HAND));
  EXPECT_EQ(LoadCursor(12345), nullptr);
  DestroyWindow(hand);
  UnregisterClass("TestHandCursor");
}

TEST_F(InputTest, WindowScrollBarHidesOrDisablesAndSendsCommands) {
  HWND top = MakeTop(0, 0, 100, 100, WS_POPUP | WS_VISIBLE | WS_VSCROLL);
  RECT client;
  GetClientRect(top, &client);
  // WS_VSCROLL takes SM_CXVSCROLL off the client width.
  EXPECT_EQ(client.right, 100 - GetSystemMetrics(SM_CXVSCROLL));
  SCROLLINFO info;
  info.fMask = SIF_ALL;
  info.nMin = 0;
  info.nMax = 4;
  info.nPage = 5;
  // The range 0 to 4 holds five positions and the page is 5, so the whole range fits in one page.
  SetScrollInfo(top, SB_VERT, &info, true);
  GetClientRect(top, &client);
  EXPECT_EQ(client.right, 100) << "everything fits: the bar hides";
  info.fMask = SIF_ALL | SIF_DISABLENOSCROLL;
  SetScrollInfo(top, SB_VERT, &info, true);
  GetClientRect(top, &client);
  EXPECT_EQ(client.right, 100 - GetSystemMetrics(SM_CXVSCROLL)) << "kept, disabled";

  // A window made without the style gets the bar once there is something to show.
  HWND plain = MakeTop(100, 0, 50, 50);
  // info still carries SIF_DISABLENOSCROLL from above, and that is enough for plain to gain
  // WS_VSCROLL.
  SetScrollInfo(plain, SB_VERT, &info, true);
  EXPECT_TRUE(GetWindowLong(plain, GWL_STYLE) & WS_VSCROLL);
  DestroyWindow(plain);

  info.fMask = SIF_ALL | SIF_DISABLENOSCROLL;
  info.nMin = -122;
  info.nMax = 4;
  info.nPage = 5;
  info.nPos = 3;
  // Worked: max - page + 1 = 4 - 5 + 1 = 0, so the requested 3 is clamped and the new position 0
  // is returned. An nMin of -122 does not lower that limit.
  EXPECT_EQ(SetScrollInfo(top, SB_VERT, &info, true), 0) << "the position stops at max - page + 1";
  Log().clear();
  // The down arrow is the bar's bottom square; a press sends one line-down, the release the end.
  InjectMouseButton(95, 95, true, true);
  InjectMouseButton(95, 95, true, false);
  // The position is already at its limit of 0, yet the press still sends a line-down.
  PumpMessages();
  const auto scrolls = Seen(WM_VSCROLL);
  ASSERT_EQ(scrolls.size(), 2u);
  EXPECT_EQ(LOWORD(scrolls[0].wParam), SB_LINEDOWN);
  EXPECT_EQ(LOWORD(scrolls[1].wParam), SB_ENDSCROLL);
  Log().clear();
  // At the top of the bar, at x 95 and y 5, the first notification is a line-up.
  InjectMouseButton(95, 5, true, true);
  InjectMouseButton(95, 5, true, false);
  PumpMessages();
  ASSERT_FALSE(Seen(WM_VSCROLL).empty());
  EXPECT_EQ(LOWORD(Seen(WM_VSCROLL)[0].wParam), SB_LINEUP);
}

}  // namespace
}  // namespace quillo::win::test
