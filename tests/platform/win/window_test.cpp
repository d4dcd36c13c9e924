// Windows, classes, extra bytes, properties and the tree.
#include <gtest/gtest.h>

#include "platform/win/testing.h"
#include "tests/platform/win/win_fixture.h"

namespace quillo::win::test {
namespace {

class WindowTest : public WinTest {};

// A name that differs only in case cannot be registered again, and the first class keeps
// RecorderProc. The class cannot be unregistered while one of its windows exists. Once it is gone,
// creating a window by its name yields nullptr.
TEST_F(WindowTest, ClassRegisteredTwiceKeepsTheFirstAndCannotGoWhileInUse) {
  WNDCLASS again;
  again.lpfnWndProc = DefWindowProc;
  again.lpszClassName = "testrecorder";  // names ignore case
  EXPECT_EQ(RegisterClass(again), 0);
  WNDCLASS info;
  ASSERT_TRUE(GetClassInfo(kRecorderClass, &info));
  EXPECT_NE(info.lpfnWndProc, &DefWindowProc);
  HWND top = MakeTop();
  EXPECT_FALSE(UnregisterClass(kRecorderClass));
  DestroyWindow(top);
  EXPECT_TRUE(UnregisterClass(kRecorderClass));
  EXPECT_EQ(CreateWindowEx(0, kRecorderClass, "", WS_POPUP, 0, 0, 1, 1, nullptr), nullptr);
}

// SetUp gives each recorder window 16 extra bytes, read here as longs at 0 and 4 and a
// pointer-sized value at 8. A long at 14 would run to byte 18, so it is neither written nor read
// back.
TEST_F(WindowTest, ExtraBytesUserDataAndStyleWords) {
  HWND top = MakeTop();
  EXPECT_EQ(GetWindowLong(top, 0), 0);
  // SetWindowLong answers the previous value, which is 0 on a fresh window.
  EXPECT_EQ(SetWindowLong(top, 4, -5), 0);
  EXPECT_EQ(GetWindowLong(top, 4), -5);
  SetWindowLongPtr(top, 8, static_cast<LONG_PTR>(0x1234567890));
  EXPECT_EQ(GetWindowLongPtr(top, 8), 0x1234567890);
  EXPECT_EQ(GetWindowLong(top, 4), -5) << "a neighbouring word is untouched";
  // Past the end of the 16 extra bytes nothing is read or written.
  EXPECT_EQ(SetWindowLong(top, 14, 7), 0);
  EXPECT_EQ(GetWindowLong(top, 14), 0);
  SetWindowLongPtr(top, GWLP_USERDATA, 99);
  EXPECT_EQ(GetWindowLongPtr(top, GWLP_USERDATA), 99);
  EXPECT_TRUE(GetWindowLong(top, GWL_STYLE) & WS_VISIBLE);
  HWND child = MakeChild(top, 42, 0, 0, 10, 10);
  EXPECT_EQ(GetDlgCtrlID(child), 42);
  EXPECT_EQ(GetDlgItem(top, 42), child);
  EXPECT_EQ(GetParent(child), top);
}

// Answers WM_USER + 7 itself with 700. Every other message goes to the procedure stored under the
// OldWndProc property, which is read again on each call.
LRESULT Subclass(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto previous = reinterpret_cast<WNDPROC>(GetProp(hwnd, "OldWndProc"));
  if (message == WM_USER + 7) return 700;
  return CallWindowProc(previous, hwnd, message, wParam, lParam);
}

TEST_F(WindowTest, SubclassingChainsToThePreviousProcedure) {
  HWND top = MakeTop();
  // Replacing GWLP_WNDPROC answers the old procedure, RecorderProc. It is kept as a property so
  // that Subclass can chain to it.
  const LONG_PTR previous = SetWindowLongPtr(top, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Subclass));
  SetProp(top, "OldWndProc", reinterpret_cast<HANDLE>(previous));
  EXPECT_EQ(SendMessage(top, WM_USER + 7, 0, 0), 700);
  Log().clear();
  SendMessage(top, WM_USER + 8, 1, 2);
  ASSERT_EQ(Seen(WM_USER + 8).size(), 1u) << "other messages reach the class procedure";
}

TEST_F(WindowTest, PropertiesByNameIgnoringCase) {
  HWND top = MakeTop();
  int value = 0;
  EXPECT_TRUE(SetProp(top, "PromptActive", &value));
  EXPECT_EQ(GetProp(top, "promptactive"), &value);
  EXPECT_TRUE(SetProp(top, "PROMPTACTIVE", nullptr));
  EXPECT_EQ(GetProp(top, "PromptActive"), nullptr);
  SetProp(top, "STATUS", reinterpret_cast<HANDLE>(1));
  EXPECT_EQ(RemoveProp(top, "status"), reinterpret_cast<HANDLE>(1));
  EXPECT_EQ(GetProp(top, "STATUS"), nullptr);
  EXPECT_EQ(RemoveProp(top, "STATUS"), nullptr);
}

// Creation sends WM_NCCREATE, WM_CREATE, WM_SIZE with the width and height packed into lParam, and
// then WM_MOVE. Destruction sends WM_DESTROY from the top down and WM_NCDESTROY from the deepest
// window up. A destroyed handle answers 0.
TEST_F(WindowTest, CreationAndDestructionMessagesInOrder) {
  int param = 5;
  HWND top = CreateWindowEx(0, kRecorderClass, "title", WS_POPUP, 3, 4, 50, 60, nullptr, 0, &param);
  ASSERT_NE(top, nullptr);
  ASSERT_GE(Log().size(), 4u);
  EXPECT_EQ(Log()[0].message, WM_NCCREATE);
  EXPECT_EQ(Log()[1].message, WM_CREATE);
  EXPECT_EQ(Log()[2].message, WM_SIZE);
  EXPECT_EQ(Log()[2].lParam, MAKELPARAM(50, 60));
  EXPECT_EQ(Log()[3].message, WM_MOVE);
  HWND child = MakeChild(top, 1, 0, 0, 5, 5);
  HWND grandchild = MakeChild(child, 2, 0, 0, 2, 2);
  Log().clear();
  DestroyWindow(top);
  std::vector<std::pair<HWND, UINT>> order;
  for (const Received& r : Log()) order.emplace_back(r.hwnd, r.message);
  const std::vector<std::pair<HWND, UINT>> expected = {
      {top, WM_DESTROY},         {child, WM_DESTROY},  {grandchild, WM_DESTROY}, {grandchild, WM_NCDESTROY},
      {child, WM_NCDESTROY},     {top, WM_NCDESTROY}};
  EXPECT_EQ(order, expected);
  EXPECT_FALSE(IsWindow(child));
  EXPECT_EQ(SendMessage(top, WM_USER, 0, 0), 0);
}

LRESULT CreateParamProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CREATE) {
    // lParam of WM_CREATE points at the CREATESTRUCT, whose lpCreateParams is the last argument
    // given to CreateWindowEx (here &marker).
    SetWindowLongPtr(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCT*>(lParam)->lpCreateParams));
  }
  if (message == WM_USER) return -1;
  return DefWindowProc(hwnd, message, wParam, lParam);
}

TEST_F(WindowTest, CreationParameterReachesWmCreate) {
  WNDCLASS wc;
  wc.lpfnWndProc = CreateParamProc;
  wc.lpszClassName = "TestCreateParam";
  RegisterClass(wc);
  int marker = 0;
  HWND w = CreateWindowEx(0, "TestCreateParam", "", WS_POPUP, 0, 0, 1, 1, nullptr, 0, &marker);
  EXPECT_EQ(GetWindowLongPtr(w, GWLP_USERDATA), reinterpret_cast<LONG_PTR>(&marker));
  DestroyWindow(w);
  UnregisterClass("TestCreateParam");
}

// Lengths count bytes: é takes two, so héllo has length 6. A three-byte buffer holds h, the first
// byte of é and the terminator, so WM_GETTEXT copies only h and answers 1.
TEST_F(WindowTest, TextEnableAndVisibility) {
  HWND top = MakeTop();
  HWND child = MakeChild(top, 1, 0, 0, 10, 10);
  EXPECT_TRUE(SetWindowText(child, "héllo"));
  EXPECT_EQ(GetWindowText(child), "héllo");
  EXPECT_EQ(GetWindowTextLength(child), 6);
  char small[3];  // room for "h" and half of "é"
  EXPECT_EQ(SendMessage(child, WM_GETTEXT, sizeof small, reinterpret_cast<LPARAM>(small)), 1) << "never splits a character";
  EXPECT_STREQ(small, "h");

  Log().clear();
  // EnableWindow answers whether the window was disabled before. The second call changes nothing
  // and so sends no second WM_ENABLE.
  EXPECT_FALSE(EnableWindow(child, false));
  EXPECT_FALSE(IsWindowEnabled(child));
  EXPECT_TRUE(EnableWindow(child, false)) << "answers that it was disabled already";
  ASSERT_EQ(Seen(WM_ENABLE).size(), 1u);
  EXPECT_EQ(Seen(WM_ENABLE)[0].wParam, 0u);

  ShowWindow(top, SW_HIDE);
  EXPECT_FALSE(IsWindowVisible(child)) << "hidden with its parent";
  ShowWindow(top, SW_SHOW);
  EXPECT_TRUE(IsWindowVisible(child));
}

TEST_F(WindowTest, FindWindowByClassAndTitle) {
  HWND a = CreateWindowEx(0, kRecorderClass, "Quillo", WS_POPUP, 0, 0, 1, 1, nullptr);
  CreateWindowEx(0, kRecorderClass, "Other", WS_POPUP, 0, 0, 1, 1, nullptr);
  EXPECT_EQ(FindWindow(kRecorderClass, "Quillo"), a);
  EXPECT_EQ(FindWindow("TESTRECORDER", "Quillo"), a);
  EXPECT_EQ(FindWindow(kRecorderClass, "quillo"), nullptr) << "titles compare exactly";
  EXPECT_EQ(FindWindow(kDialogClass, "Quillo"), nullptr);
}

// WS_BORDER adds one pixel on each side and WS_CAPTION adds SM_CYCAPTION on top. A 100 x 80 window
// therefore has a client area 98 wide and 78 minus the caption high, starting at screen (11, 21 +
// caption). AdjustWindowRectEx turns that client size back into 100 x 80.
TEST_F(WindowTest, PositionsSizesAndFrame) {
  HWND top = MakeTop(10, 20, 100, 80, WS_POPUP | WS_VISIBLE | WS_BORDER | WS_CAPTION);
  RECT r;
  GetWindowRect(top, &r);
  EXPECT_EQ(r.left, 10);
  EXPECT_EQ(r.top, 20);
  GetClientRect(top, &r);
  EXPECT_EQ(r.right, 100 - 2);
  EXPECT_EQ(r.bottom, 80 - 2 - GetSystemMetrics(SM_CYCAPTION));
  RECT frame{0, 0, 98, 80 - 2 - GetSystemMetrics(SM_CYCAPTION)};
  AdjustWindowRectEx(&frame, WS_BORDER | WS_CAPTION, false, 0);
  EXPECT_EQ(RectWidth(frame), 100);
  EXPECT_EQ(RectHeight(frame), 80);

  HWND child = MakeChild(top, 1, 5, 6, 30, 20);
  POINT p{0, 0};
  ClientToScreen(child, &p);
  EXPECT_EQ(p.x, 10 + 1 + 5);
  EXPECT_EQ(p.y, 20 + 1 + GetSystemMetrics(SM_CYCAPTION) + 6);
  Log().clear();
  // Moving and resizing in one call sends one WM_MOVE and one WM_SIZE carrying the new 40 x 20.
  MoveWindow(child, 7, 6, 40, 20, true);
  EXPECT_EQ(Seen(WM_MOVE).size(), 1u);
  EXPECT_TRUE(Seen(WM_SIZE).size() == 1u && Seen(WM_SIZE)[0].lParam == MAKELPARAM(40, 20));
  Log().clear();
  SetWindowPos(child, nullptr, 0, 0, 40, 20, SWP_NOMOVE | SWP_NOZORDER);
  EXPECT_TRUE(Seen(WM_SIZE).empty()) << "no change, no message";

  HDWP batch = BeginDeferWindowPos(2);
  batch = DeferWindowPos(batch, child, nullptr, 1, 1, 2, 2, SWP_NOZORDER);
  GetWindowRect(child, &r);
  EXPECT_EQ(RectWidth(r), 40) << "nothing moves before the batch ends";
  EXPECT_TRUE(EndDeferWindowPos(batch));
  GetWindowRect(child, &r);
  EXPECT_EQ(RectWidth(r), 2);
}

// In screen pixels, top covers 0..100, child 10..60 and inner 15..25. So (16, 16) lies in all
// three, (40, 40) in top and child, (90, 90) in top only and (150, 150) in none. Hiding child
// hides inner with it, which leaves top to take the point.
TEST_F(WindowTest, WindowFromPointFindsTheDeepestEnabledWindow) {
  HWND top = MakeTop(0, 0, 100, 100);
  HWND child = MakeChild(top, 1, 10, 10, 50, 50);
  HWND inner = MakeChild(child, 2, 5, 5, 10, 10);
  EXPECT_EQ(WindowFromPoint(POINT{16, 16}), inner);
  EXPECT_EQ(WindowFromPoint(POINT{40, 40}), child);
  EXPECT_EQ(WindowFromPoint(POINT{90, 90}), top);
  EnableWindow(inner, false);
  EXPECT_EQ(WindowFromPoint(POINT{16, 16}), child) << "a disabled child lets its parent take the point";
  ShowWindow(child, SW_HIDE);
  EXPECT_EQ(WindowFromPoint(POINT{16, 16}), top);
  EXPECT_EQ(WindowFromPoint(POINT{150, 150}), nullptr);
}

}  // namespace
}  // namespace quillo::win::test
