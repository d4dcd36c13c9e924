// The self-painted control base: its window class and the messages it turns into calls.
#include "ui/lpc.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win/testing.h"
#include "platform/win/win.h"
#include "ui/modeless_dialog.h"

namespace quillo {
namespace {

using namespace win;

// Test double that logs every callback as a string, so a test can compare the exact sequence;
// handleKeys sets OnKey's answer.
class Painted : public LPC {
 public:
  std::vector<std::string> calls;
  RECT lastUpdate{};
  bool handleKeys = true;

  // Records the update rectangle and width it was handed and fills only that rectangle with RGB(0,
  // 39, 68). A capture reads this as 0x002744, because image pixels pack red, green and blue from
  // the high byte down.
  void Paint(HDC dc, const RECT& update, int clientWidth) override {
    lastUpdate = update;
    calls.push_back("paint " + std::to_string(clientWidth));
    FillSolidRect(dc, update, RGB(0, 39, 68));
  }
  void OnMouseEnter() override { calls.push_back("enter"); }
  void OnMouseLeave() override { calls.push_back("leave"); }
  void OnMouseMove(int x, int y) override { calls.push_back("move " + std::to_string(x) + "," + std::to_string(y)); }
  void OnButtonDown(int x, int y) override { calls.push_back("down " + std::to_string(x) + "," + std::to_string(y)); }
  void OnButtonUp(int x, int y) override { calls.push_back("up " + std::to_string(x) + "," + std::to_string(y)); }
  // The return value becomes WM_KEYDOWN's result from the control: 1 when the key was taken, 0
  // when not.
  bool OnKey(int code) override {
    calls.push_back("key " + std::to_string(code));
    return handleKeys;
  }
};

class LpcTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::ResetWindowSystem();
    painted_ = std::make_unique<Painted>();  // registers the class before the dialog uses it
    DialogTemplate t;
    t.style = WS_POPUP | WS_VISIBLE;
    t.cx = 160;
    t.cy = 160;
    t.items = {Control("", kLpcControlId, kLpcClassName, WS_TABSTOP, 10, 10, 100, 60), LText("x", 300, 120, 10, 20, 10)};
    RegisterDialogTemplate("TestLpc", t);
    dialog_ = CreateModeless(owner_, "TestLpc");
    // Attach finds the control by kLpcControlId in the dialog and returns false when there is
    // none, as the 999 case below shows.
    ASSERT_TRUE(painted_->Attach(dialog_));
    control_ = GetDlgItem(dialog_, kLpcControlId);
    // Pumped so the first paint and other setup callbacks happen now, then cleared so each test
    // sees only its own calls.
    PumpMessages();
    painted_->calls.clear();
  }
  void TearDown() override {
    // The object is destroyed before the windows are reset, so its control still exists while it
    // goes.
    painted_.reset();
    testing::ResetWindowSystem();
    RemoveDialogTemplate("TestLpc");
  }
  // Converts control client coordinates to screen coordinates for injected input.
  POINT At(int x, int y) const { return testing::ScreenPoint(control_, x, y); }

  ModelessDialog owner_;
  std::unique_ptr<Painted> painted_;
  HWND dialog_ = nullptr;
  HWND control_ = nullptr;
};

// Attach reads the client size, and the class has an arrow cursor and no background brush, so the
// default erase has nothing to fill with.
TEST_F(LpcTest, AttachRecordsTheSizeAndTheClassIsRegisteredOnce) {
  RECT client;
  GetClientRect(control_, &client);
  EXPECT_EQ(painted_->clientWidth(), client.right);
  EXPECT_EQ(painted_->clientHeight(), client.bottom);
  EXPECT_EQ(painted_->hwnd(), control_);
  Painted second;  // a second object does not register again
  EXPECT_FALSE(second.Attach(dialog_, 999));
  WNDCLASS info;
  ASSERT_TRUE(GetClassInfo(kLpcClassName, &info));
  EXPECT_EQ(info.hbrBackground, nullptr);
  EXPECT_EQ(CursorId(info.hCursor), IDC_ARROW);
}

// The first move into the control yields enter before its move. Moving out yields a single leave
// and no move call, and mouseInside is false afterwards.
TEST_F(LpcTest, MouseEnterMoveLeaveAndButtons) {
  POINT p = At(5, 6);
  InjectMouseMove(p.x, p.y);
  p = At(7, 8);
  InjectMouseMove(p.x, p.y);
  InjectMouseButton(p.x, p.y, true, true);
  InjectMouseButton(p.x, p.y, true, false);
  PumpMessages();
  const POINT outside = testing::ScreenPoint(dialog_, 200, 200);
  InjectMouseMove(outside.x, outside.y);
  InjectMouseMove(outside.x + 1, outside.y);
  PumpMessages();
  EXPECT_EQ(painted_->calls, (std::vector<std::string>{"enter", "move 5,6", "move 7,8", "down 7,8", "up 7,8", "leave"}));
  EXPECT_FALSE(painted_->mouseInside());
  // Negative coordinates of a captured move stay signed.
  painted_->calls.clear();
  // Sent straight to the control after the leave, this move counts as entering again; -3 comes
  // back negative because the low word of lParam is read as signed.
  SendMessage(control_, WM_MOUSEMOVE, 0, PointToLParam(-3, 4));
  EXPECT_EQ(painted_->calls, (std::vector<std::string>{"enter", "move -3,4"}));
}

// Paint receives exactly the invalidated rectangle. WM_ERASEBKGND answers 1, telling the system
// the background is done, so nothing is erased under the painting.
TEST_F(LpcTest, PaintGetsTheUpdateRectangleAndEraseIsSkipped) {
  RECT part{10, 5, 30, 20};
  InvalidateRect(control_, &part, true);
  PumpMessages();
  ASSERT_EQ(painted_->calls.size(), 1u);
  EXPECT_EQ(painted_->calls[0], "paint " + std::to_string(painted_->clientWidth()));
  EXPECT_TRUE(EqualRect(painted_->lastUpdate, part));
  EXPECT_EQ(SendMessage(control_, WM_ERASEBKGND, 0, 0), 1);
  const Image image = CaptureWindow(control_);
  EXPECT_EQ(image.At(15, 10), 0x002744u);
  painted_->calls.clear();
  // Disabling sends WM_ENABLE, which must cause exactly one repaint.
  EnableWindow(control_, false);
  PumpMessages();
  EXPECT_EQ(painted_->calls.size(), 1u) << "WM_ENABLE repaints";
}

TEST_F(LpcTest, KeysWithModifiersButNotRepeats) {
  // Bit 30 of lParam marks an auto-repeat; such a keydown returns 0 and makes no OnKey call, as
  // the expected list shows.
  EXPECT_EQ(SendMessage(control_, WM_KEYDOWN, 'A', 0), 1);
  EXPECT_EQ(SendMessage(control_, WM_KEYDOWN, 'A', 1 << 30), 0) << "auto-repeat is not offered";
  // While Ctrl is down, each code arrives ORed with kCtrlKeyFlag, including the Ctrl key's own
  // press and keys sent as WM_SYSKEYDOWN; releasing Ctrl makes no call.
  InjectKey(VK_CONTROL, true);
  PumpMessages();
  SendMessage(control_, WM_SYSKEYDOWN, 'B', 0);
  InjectKey(VK_CONTROL, false);
  PumpMessages();
  painted_->handleKeys = false;
  // With handleKeys false the call is still logged, but the message returns 0.
  EXPECT_EQ(SendMessage(control_, WM_KEYDOWN, 'C', 0), 0);
  EXPECT_EQ(painted_->calls,
            (std::vector<std::string>{"key 65", "key " + std::to_string(VK_CONTROL | kCtrlKeyFlag),  // the focused control hears Ctrl itself
                                      "key " + std::to_string('B' | kCtrlKeyFlag), "key 67"}));
}

TEST_F(LpcTest, ObjectGoneLeavesAQuietControl) {
  // Once the object is destroyed, the control's first extra slot reads 0, and painting the control
  // must not call into the freed object.
  painted_.reset();
  RECT all{0, 0, 10, 10};
  InvalidateRect(control_, &all, true);
  PumpMessages();  // no call into a destroyed object
  EXPECT_EQ(GetWindowLongPtr(control_, 0), 0);
}

TEST_F(LpcTest, SizeChangesAreReRead) {
  // Resizing must update the stored client size without a new Attach.
  MoveWindow(control_, 0, 0, 50, 40, true);
  EXPECT_EQ(painted_->clientWidth(), 50);
  EXPECT_EQ(painted_->clientHeight(), 40);
}

}  // namespace
}  // namespace quillo
