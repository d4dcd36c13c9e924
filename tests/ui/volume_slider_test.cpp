// The volume slider: colours by pixels, the value's limits, the repainted
// strip, dragging with its notifications, the keypad keys and hovering.
#include "ui/volume_slider.h"

#include <gtest/gtest.h>

#include "platform/win/testing.h"
#include "platform/win/win.h"
#include "tests/ui/ui_test_support.h"

namespace quillo {
namespace {

using namespace win;
using test::ColorAt;
using test::PixelCase;

// Each region has a fill and a darker line colour: green below 0 dB, red above it, and grey-green
// for the rest right of the thumb.
constexpr COLORREF kBelowFill = RGB(153, 204, 102);
constexpr COLORREF kBelowLine = RGB(102, 153, 51);
constexpr COLORREF kAboveFill = RGB(192, 0, 85);
constexpr COLORREF kAboveLine = RGB(135, 10, 22);
constexpr COLORREF kRestFill = RGB(167, 174, 166);
constexpr COLORREF kRestLine = RGB(113, 123, 111);
constexpr COLORREF kThumbIdle = RGB(230, 230, 230);
constexpr COLORREF kThumbActive = RGB(204, 204, 204);
constexpr COLORREF kThumbShadow = RGB(75, 81, 84);
constexpr COLORREF kGrip = RGB(136, 143, 147);
constexpr COLORREF kGrey = RGB(128, 128, 128);

// 97 x 20 pixels: the value v lies at x = 2 (v + 36), 0 dB at 72.
constexpr int kWidth = 97;
constexpr int kHeight = 20;
// The control id that Notifications expects in the low word of each WM_COMMAND.
constexpr int kId = 203;

// The slider is a child of MakeCommandParent's window, so its WM_COMMAND notifications land in
// ReceivedCommands.
class VolumeSliderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::ResetWindowSystem();
    RegisterVolumeSliderClass();
    parent_ = test::MakeCommandParent();
    slider_ = test::MakeControl(parent_, kVolumeSliderClass, kId, 20, 30, kWidth, kHeight);
    ASSERT_NE(slider_, nullptr);
    PumpMessages();
  }
  void TearDown() override { testing::ResetWindowSystem(); }

  // The slider's change notifications that reached the parent.
  int Notifications() {
    PumpMessages();
    int count = 0;
    for (const MSG& msg : test::ReceivedCommands()) {
      EXPECT_EQ(msg.wParam, MAKEWPARAM(kId, EN_CHANGE));
      EXPECT_EQ(msg.lParam, reinterpret_cast<LPARAM>(slider_));
      ++count;
    }
    return count;
  }
  // Converts slider client coordinates to screen coordinates for the injected mouse events.
  POINT At(int x, int y) const { return testing::ScreenPoint(slider_, x, y); }

  HWND parent_ = nullptr;
  HWND slider_ = nullptr;
};

TEST_F(VolumeSliderTest, ColoursFollowTheValue) {
  // Each row sets its own value before the capture, so rows do not depend on one another. At 12
  // the thumb would centre at x = 96, but it is drawn around x = 86 with its shadow ending at 94.
  const PixelCase cases[] = {
      {-36, 50, 10, kRestFill, "at the minimum everything right of the thumb is the rest"},
      {-36, 50, 0, kRestLine, "outlined at the top"},
      {-36, 50, 1, kRestLine, "two lines deep"},
      {-36, 50, 19, kRestLine, "and at the bottom"},
      {-36, 96, 10, kRestLine, "and at the right"},
      {-36, 0, 10, kRestFill, "no left part: the rest starts at the left edge"},
      {-36, 3, 10, kThumbIdle, "the thumb sits at the left end"},
      {-36, 5, 10, kGrip, "with its grip"},
      {-36, 7, 10, kGrip, "of two lines"},
      {-36, 12, 10, kThumbShadow, "and its right edge"},
      {0, 30, 10, kBelowFill, "below 0 dB"},
      {0, 30, 0, kBelowLine, "outlined at the top"},
      {0, 30, 18, kBelowLine, "and at the bottom, two lines deep"},
      {0, 0, 10, kBelowLine, "and at the left"},
      {0, 85, 10, kRestFill, "the rest right of the thumb"},
      {0, 68, 10, kThumbIdle, "the thumb around 0 dB"},
      {12, 30, 10, kBelowFill, "full scale: green up to 0 dB"},
      {12, 75, 10, kAboveFill, "red above it"},
      {12, 75, 0, kAboveLine, "outlined"},
      {12, 75, 19, kAboveLine, "at both edges"},
      {12, 86, 10, kThumbIdle, "the thumb is kept inside the right edge"},
      {12, 94, 10, kThumbShadow, "its right edge two pixels from the control's"},
  };
  for (const PixelCase& c : cases) {
    SetSliderValue(slider_, c.value);
    const Image image = CaptureWindow(slider_);
    EXPECT_EQ(ColorAt(image, c.x, c.y), c.expected) << c.what << " (value " << c.value << " at " << c.x << "," << c.y << ")";
  }
}

TEST_F(VolumeSliderTest, DisabledIsGreyButTheThumbFillAndFocusDarkensTheThumb) {
  SetSliderValue(slider_, 6);
  EnableWindow(slider_, false);
  Image image = CaptureWindow(slider_);
  // Disabled, every region and line is plain grey, and only the thumb's fill keeps its idle
  // colour.
  for (POINT p : {POINT{30, 10}, POINT{30, 0}, POINT{75, 10}, POINT{95, 10}, POINT{90, 0}}) EXPECT_EQ(ColorAt(image, p.x, p.y), kGrey);
  EXPECT_EQ(ColorAt(image, 81, 10), kThumbIdle);
  EXPECT_EQ(ColorAt(image, 90, 10), kGrey) << "the thumb's edge";

  EnableWindow(slider_, true);
  SetFocus(slider_);
  image = CaptureWindow(slider_);
  EXPECT_EQ(ColorAt(image, 81, 10), kThumbActive);
  // At value 6 the fill reaches x = 2 × (6 + 36) = 84, so x = 75 lies in the red region above 0 dB
  // at 72.
  EXPECT_EQ(ColorAt(image, 75, 10), kAboveFill);
}

TEST_F(VolumeSliderTest, ValueIsClampedAndOnlyItsStripRepaints) {
  const struct {
    int set;
    int stored;
  } cases[] = {{40, 12}, {-100, -36}, {5, 5}, {-36, -36}, {12, 12}};
  for (const auto& c : cases) {
    SetSliderValue(slider_, c.set);
    EXPECT_EQ(GetSliderValue(slider_), c.stored) << c.set;
    // The low byte of the window long at kSliderValueOffset, read as signed, must equal the stored
    // value.
    EXPECT_EQ(static_cast<signed char>(GetWindowLong(slider_, kSliderValueOffset) & 0xFF), c.stored) << "the owner reads the first word";
  }
  SetSliderValue(slider_, 0);
  // Paints and then validates everything, so the update rect below comes only from the change from
  // 0 to 12.
  UpdateWindow(slider_);
  ValidateRect(slider_, nullptr);
  SetSliderValue(slider_, 12);
  RECT due{};
  ASSERT_TRUE(GetUpdateRect(slider_, &due, false));
  // 1 + 95 x 36 / 48 - 12 = 60 to 1 + 95 + 12, cut at the client's edge.
  EXPECT_TRUE(EqualRect(due, RECT{60, 0, kWidth, kHeight})) << due.left << " " << due.right;
  EXPECT_EQ(Notifications(), 0) << "setting the value does not notify";
  // Called with a null window; the test only requires that the call returns.
  SetSliderValue(nullptr, 3);
}

TEST_F(VolumeSliderTest, DragToTheFarLeftGivesTheMinimumAndOneNotification) {
  // x = 71 lies on the thumb at 0 dB, so the press starts a drag and takes the capture.
  const POINT thumb = At(71, 10);
  InjectMouseMove(thumb.x, thumb.y);
  InjectMouseButton(thumb.x, thumb.y, true, true);
  PumpMessages();
  EXPECT_EQ(GetCapture(), slider_);
  EXPECT_EQ(GetSliderValue(slider_), 0) << "a click does not move the value";
  EXPECT_EQ(Notifications(), 0);

  const POINT middle = At(48, 10);
  InjectMouseMove(middle.x, middle.y);
  EXPECT_EQ(Notifications(), 1);
  // x = 48 gives -36 + 48 × 48 / 97 = -36 + 23 = -13 after integer division.
  EXPECT_EQ(GetSliderValue(slider_), -36 + 48 * 48 / kWidth);
  test::ReceivedCommands().clear();

  const POINT left = At(-30, 10);
  InjectMouseMove(left.x, left.y);
  PumpMessages();
  EXPECT_EQ(GetSliderValue(slider_), -36);
  EXPECT_EQ(Notifications(), 1);
  InjectMouseMove(left.x - 20, left.y + 5);
  // The value is already at -36, so this move sends no second notification.
  EXPECT_EQ(Notifications(), 1) << "further left changes nothing and posts nothing";

  InjectMouseButton(left.x - 20, left.y + 5, true, false);
  PumpMessages();
  EXPECT_NE(GetCapture(), slider_);
  const POINT far = At(200, 10);
  InjectMouseMove(far.x, far.y);
  PumpMessages();
  // After the release the capture is gone, so moving far right leaves the value at -36.
  EXPECT_EQ(GetSliderValue(slider_), -36) << "no drag without the button";
}

TEST_F(VolumeSliderTest, KeypadPlusAndMinusStepWithoutNotifying) {
  SetSliderValue(slider_, 11);
  SendMessage(slider_, WM_KEYDOWN, VK_ADD, 0);
  // Each keypad key steps by 1 within -36 to 12: 11 → 12 → 12, then two minus steps give 10.
  EXPECT_EQ(GetSliderValue(slider_), 12);
  SendMessage(slider_, WM_KEYDOWN, VK_ADD, 0);
  EXPECT_EQ(GetSliderValue(slider_), 12) << "held at the maximum";
  SendMessage(slider_, WM_KEYDOWN, VK_SUBTRACT, 0);
  SendMessage(slider_, WM_KEYDOWN, VK_SUBTRACT, 0);
  EXPECT_EQ(GetSliderValue(slider_), 10);
  SendMessage(slider_, WM_KEYDOWN, VK_RIGHT, 0);
  EXPECT_EQ(GetSliderValue(slider_), 10) << "other keys do nothing";
  EXPECT_EQ(Notifications(), 0);
}

TEST_F(VolumeSliderTest, HoveringTheThumbTakesTheCaptureAndLeavingItReleases) {
  SetSliderValue(slider_, 0);
  UpdateWindow(slider_);
  // With the value at 0 the thumb is around x = 72, so x = 40 is off the thumb and x = 70 is on
  // it.
  POINT p = At(40, 10);
  InjectMouseMove(p.x, p.y);
  PumpMessages();
  EXPECT_EQ(GetCapture(), nullptr) << "outside the thumb nothing happens";
  p = At(70, 10);
  InjectMouseMove(p.x, p.y);
  PumpMessages();
  EXPECT_EQ(GetCapture(), slider_);
  EXPECT_EQ(CursorId(GetCursor()), IDC_HAND);
  EXPECT_EQ(ColorAt(CaptureWindow(slider_), 68, 10), kThumbActive) << "the thumb repaints darker";
  p = At(40, 10);
  InjectMouseMove(p.x, p.y);
  PumpMessages();
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(ColorAt(CaptureWindow(slider_), 68, 10), kThumbIdle);
  EXPECT_EQ(Notifications(), 0);
}

}  // namespace
}  // namespace quillo
