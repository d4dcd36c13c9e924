// The level meter: its bars by pixels, and the strips it repaints.
#include "ui/level_meter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/win/testing.h"
#include "platform/win/win.h"
#include "tests/ui/ui_test_support.h"

namespace quillo {
namespace {

using namespace win;
using test::ColorAt;
using test::PixelCase;

// Expected pixel colours, compared directly with what ColorAt reads; kGrey is the disabled fill,
// and kWhite marks the bottom row and right column lines.
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kGreen = RGB(0, 255, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kGrey = RGB(128, 128, 128);

// 97 x 41 pixels: x(v) = 2 (v + 36), so 0 dB lies at x = 72 and +12 dB at
// the right edge, 96; the last row, 40, holds the white line.
constexpr int kWidth = 97;
constexpr int kHeight = 41;

class LevelMeterTest : public ::testing::Test {
 protected:
  // Each test starts from a reset window system, so this registration and these two windows are
  // the only state. The meter is control 102 at (10, 10), sized so that the x(v) formula above
  // holds exactly.
  void SetUp() override {
    testing::ResetWindowSystem();
    RegisterLevelMeterClass();
    parent_ = test::MakeCommandParent();
    meter_ = test::MakeControl(parent_, kLevelMeterClass, 102, 10, 10, kWidth, kHeight);
    ASSERT_NE(meter_, nullptr);
  }
  void TearDown() override { testing::ResetWindowSystem(); }

  // Levels are signed bytes in dB, and the vector's size is passed as the channel count.
  void Show(std::vector<std::int8_t> levels) { SetMeterLevels(meter_, static_cast<int>(levels.size()), levels.data()); }
  // Paints what is due, then forgets it, so that the next update rectangle is the next change alone.
  void Settle() {
    UpdateWindow(meter_);
    ValidateRect(meter_, nullptr);
  }
  // Returns an all-zero rectangle when nothing is pending, so tests can check for no repaint with
  // IsRectEmpty; the false asks for no background erase.
  RECT Due() {
    RECT r{};
    if (!GetUpdateRect(meter_, &r, false)) return RECT{};
    return r;
  }

  HWND parent_ = nullptr;
  HWND meter_ = nullptr;
};

// Each case sets one channel anew and captures the whole meter. With x(v) = 2 (v + 36), -12 gives
// 48, so column 47 is lit and 49 dark. 0 gives 72, so 71 is the last green column. +12 gives 96,
// the right line itself, so red runs to 95. Lit columns come in pairs (1 and 2) with column 3
// dark, and red column 73 is dark again at row 32 because the pattern repeats every 32 rows.
TEST_F(LevelMeterTest, OneChannelFillsGreenToZeroAndRedAbove) {
  const PixelCase cases[] = {
      {-127, 1, 5, kBlack, "silence leaves the bar dark"},
      {-127, 95, 39, kBlack, "to the last column before the edge"},
      {-127, 40, 40, kWhite, "the bottom line"},
      {-127, 96, 20, kWhite, "the right line"},
      {0, 1, 5, kGreen, "a lit LED column"},
      {0, 2, 5, kGreen, "LEDs are two columns wide"},
      {0, 3, 5, kBlack, "with a dark column between them"},
      {0, 1, 0, kBlack, "and a dark top row"},
      {0, 71, 5, kGreen, "green reaches 0 dB"},
      {0, 72, 5, kBlack, "and stops there"},
      {0, 95, 39, kBlack, "dark to the edge"},
      {-12, 47, 5, kGreen, "a level below 0 dB"},
      {-12, 49, 5, kBlack, "ends at its own x"},
      {12, 71, 5, kGreen, "full scale is green up to 0 dB"},
      {12, 73, 5, kRed, "red beyond"},
      {12, 75, 30, kBlack, "red LEDs have their gaps too"},
      {12, 95, 39, kRed, "red reaches the right edge"},
      {12, 73, 32, kBlack, "the tile repeats every 32 rows"},
      {12, 96, 5, kWhite, "the right line stays"},
  };
  for (const PixelCase& c : cases) {
    Show({static_cast<std::int8_t>(c.value)});
    const Image image = CaptureWindow(meter_);
    EXPECT_EQ(ColorAt(image, c.x, c.y), c.expected) << c.what << " (level " << c.value << " at " << c.x << "," << c.y << ")";
  }
}

// Both channels share the 40 rows above the white line: rows 0 to 19 for the first and 20 to 39
// for the second, whose top row 20 is dark like row 0. For +6 dB, x = 2 (6 + 36) = 84, so column
// 83 is red and 85 dark.
TEST_F(LevelMeterTest, TwoChannelsSplitTheMeterIntoTwoBands) {
  Show({-12, 6});
  const Image image = CaptureWindow(meter_);
  const PixelCase cases[] = {
      {-12, 47, 10, kGreen, "first band, first channel"},
      {-12, 73, 19, kBlack, "the first band ends at ym / 2"},
      {6, 73, 20, kBlack, "the second band starts with the tile's top row"},
      {6, 73, 21, kRed, "second channel above 0 dB"},
      {6, 47, 25, kGreen, "second channel below 0 dB"},
      {6, 83, 39, kRed, "up to x(6) = 84"},
      {6, 85, 25, kBlack, "and dark after it"},
  };
  for (const PixelCase& c : cases) EXPECT_EQ(ColorAt(image, c.x, c.y), c.expected) << c.what;
  EXPECT_EQ(MeterChannelCount(meter_), 2);
}

// The dirty strip runs from the old x to the new x plus one column, over the band's rows without
// the white line: -12 to 0 gives x 48 to 72 + 1 = 73, rows 0 to 40. Levels clamp to -36..+12 dB,
// so 20 is stored as 12, and both -127 and -100 as -36; resending the same clamped value leaves
// nothing due. In the two-channel case the second band is rows 20 to 40, and its old level -36
// starts the strip at x = 0.
TEST_F(LevelMeterTest, LevelsAreClampedAndOnlyTheChangedStripRepaints) {
  Show({-12});
  Settle();
  Show({0});
  EXPECT_TRUE(EqualRect(Due(), RECT{48, 0, 73, 40})) << "from x(-12) to x(0) + 1, the band's height";

  Show({20});
  EXPECT_EQ(MeterLevel(meter_, 0), 12);
  Settle();
  Show({12});
  EXPECT_TRUE(IsRectEmpty(Due())) << "20 was stored as 12: nothing changes";
  Show({-127});
  EXPECT_EQ(MeterLevel(meter_, 0), -36);
  Settle();
  Show({-100});
  EXPECT_TRUE(IsRectEmpty(Due()));

  Show({-36, -36});
  EXPECT_TRUE(EqualRect(Due(), RECT{0, 0, kWidth, kHeight})) << "a new channel count repaints everything";
  Settle();
  Show({-36, 0});
  EXPECT_TRUE(EqualRect(Due(), RECT{0, 20, 73, 40})) << "only the second band";
}

// Once the meter is disabled, the four sampled points all read kGrey: lit and dark, green and red
// zones alike. The bottom line stays white.
TEST_F(LevelMeterTest, DisabledMeterIsGreyWhateverItsLevels) {
  Show({12, 12});
  Settle();
  EnableWindow(meter_, false);
  const Image image = CaptureWindow(meter_);
  for (POINT p : {POINT{1, 5}, POINT{73, 5}, POINT{73, 30}, POINT{95, 39}}) EXPECT_EQ(ColorAt(image, p.x, p.y), kGrey);
  EXPECT_EQ(ColorAt(image, 40, 40), kWhite);
}

// With no levels ever set, the meter has no channels and paints dark; a null window handle passed
// to SetMeterLevels must simply be ignored.
TEST_F(LevelMeterTest, NoChannelsIsBlackAndAMissingMeterIsIgnored) {
  const Image image = CaptureWindow(meter_);
  EXPECT_EQ(ColorAt(image, 1, 5), kBlack);
  EXPECT_EQ(ColorAt(image, 95, 39), kBlack);
  const std::int8_t level = 0;
  SetMeterLevels(nullptr, 1, &level);
}

// Four levels are cut to three channels. Each band's top row (0, 13, 26) is dark and the next row
// red, since 40 / 3 = 13 rows each in integer arithmetic.
TEST_F(LevelMeterTest, AtMostThreeChannelsAreShown) {
  Show({12, 12, 12, 12});
  EXPECT_EQ(MeterChannelCount(meter_), 3);
  const Image image = CaptureWindow(meter_);
  // Bands of 40 / 3 rows: 0..12, 13..25, 26..39; the drawing objects behind the slots are intact.
  for (int top : {0, 13, 26}) {
    EXPECT_EQ(ColorAt(image, 73, top), kBlack) << top;
    EXPECT_EQ(ColorAt(image, 73, top + 1), kRed) << top;
  }
}

// The class keeps per-window state in 64 extra bytes, has no cursor or background brush, and
// redraws whenever either dimension changes; registering a second time must leave all of this as
// it was.
TEST_F(LevelMeterTest, ClassKeepsItsStateInSixtyFourExtraBytes) {
  RegisterLevelMeterClass();  // again: changes nothing
  WNDCLASS info;
  ASSERT_TRUE(GetClassInfo(kLevelMeterClass, &info));
  EXPECT_EQ(info.style, CS_HREDRAW | CS_VREDRAW | CS_PARENTDC);
  EXPECT_EQ(info.cbWndExtra, 64);
  EXPECT_EQ(info.hCursor, nullptr);
  EXPECT_EQ(info.hbrBackground, nullptr);
  // Any number of meters, each with its own levels.
  HWND second = test::MakeControl(parent_, kLevelMeterClass, 103, 10, 60, kWidth, kHeight);
  Show({12});
  const std::int8_t quiet = -30;
  // The second meter stores -30 while the first keeps 12, so levels are held per window.
  SetMeterLevels(second, 1, &quiet);
  EXPECT_EQ(MeterLevel(meter_, 0), 12);
  EXPECT_EQ(MeterLevel(second, 0), -30);
}

}  // namespace
}  // namespace quillo
