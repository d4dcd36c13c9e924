// The program's pictures, as the window system hands them out after
// registration: sizes, and colours that say what each picture shows.
#include "app/artwork.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/win/testing.h"
#include "platform/win/win.h"

namespace quillo {
namespace {

using namespace win;

struct Rgb {
  int r, g, b;
};
Rgb Split(std::uint32_t p) { return {static_cast<int>(p >> 16 & 0xFF), static_cast<int>(p >> 8 & 0xFF), static_cast<int>(p & 0xFF)}; }
// Strong red: red above 180 with both other channels below 90.
bool IsRed(std::uint32_t p) {
  const Rgb c = Split(p);
  return c.r > 180 && c.g < 90 && c.b < 90;
}
// Channels within 11 of each other, so white and black count as grey too.
bool IsGrey(std::uint32_t p) {
  const Rgb c = Split(p);
  return std::abs(c.r - c.g) < 12 && std::abs(c.g - c.b) < 12;
}
int Count(const Image& image, bool (*test)(std::uint32_t)) {
  int n = 0;
  for (std::uint32_t p : image.pixels) n += test(p) ? 1 : 0;
  return n;
}
// Averages each pixel's channel mean: 0 is all black, 255 all white.
double MeanBrightness(const Image& image) {
  double sum = 0;
  for (std::uint32_t p : image.pixels) {
    const Rgb c = Split(p);
    sum += (c.r + c.g + c.b) / 3.0;
  }
  return sum / static_cast<double>(image.pixels.size());
}

// An icon drawn by the window system onto white, as a list or button shows it.
Image OnWhite(int id) {
  // Drawing onto pure white leaves every pixel the icon does not paint at exactly 0xFFFFFF, which
  // the outline comparison below depends on.
  HICON icon = LoadIcon(id);
  EXPECT_NE(icon, nullptr) << "icon " << id;
  const SIZE size = IconSize(icon);
  Image white(size.cx, size.cy, 0xFFFFFF);
  HBITMAP bitmap = CreateBitmapFromImage(white);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bitmap);
  DrawIcon(dc, 0, 0, icon);
  // The bitmap is taken back out of the DC before the DC is deleted and the pixels are read.
  SelectObject(dc, old);
  DeleteDC(dc);
  Image drawn = *BitmapPixels(bitmap);
  DeleteObject(bitmap);
  return drawn;
}

Image BitmapResource(int id) {
  HBITMAP bitmap = LoadBitmap(id);
  EXPECT_NE(bitmap, nullptr) << "bitmap " << id;
  // A bitmap that fails to load gives an empty Image after the failed expectation, so the size
  // asserts that follow fail cleanly instead of reading nothing.
  Image pixels = bitmap ? *BitmapPixels(bitmap) : Image();
  DeleteObject(bitmap);
  return pixels;
}

class ArtworkTest : public ::testing::Test {
 protected:
  // Each test loads from a fresh registration, and TearDown resets again so no handles carry over.
  void SetUp() override {
    testing::ResetWindowSystem();
    RegisterQuilloArtwork();
  }
  void TearDown() override { testing::ResetWindowSystem(); }
};

// A 40×8 strip. On needs more than 40 strong red pixels; off has none, and all of its 320 pixels
// are grey.
TEST_F(ArtworkTest, TheRecordingIndicatorIsRedOnlyWhenOn) {
  const Image on = BitmapResource(artwork::kIndicatorOn);
  const Image off = BitmapResource(artwork::kIndicatorOff);
  ASSERT_EQ(on.width, 40);
  ASSERT_EQ(on.height, 8);
  ASSERT_EQ(off.width, 40);
  ASSERT_EQ(off.height, 8);
  EXPECT_GT(Count(on, IsRed), 40) << "the lamp and the bar light up";
  EXPECT_EQ(Count(off, IsRed), 0);
  EXPECT_EQ(Count(off, IsGrey), 40 * 8) << "off is all greys";
}

TEST_F(ArtworkTest, ThePressedFaceIsDarkerThanTheRaisedOne) {
  const Image up = BitmapResource(artwork::kButtonFaceUp);
  const Image pressed = BitmapResource(artwork::kButtonFacePressed);
  ASSERT_EQ(up.width, pressed.width);
  ASSERT_EQ(up.height, pressed.height);
  // The mean brightness must differ by more than 20 levels.
  EXPECT_GT(MeanBrightness(up), MeanBrightness(pressed) + 20);
  // Raised: light at the top, shading towards the bottom; pressed the other way round.
  EXPECT_GT(Split(up.At(10, 3)).g, Split(up.At(10, up.height - 2)).g);
  EXPECT_LT(Split(pressed.At(10, 3)).g, Split(pressed.At(10, pressed.height - 2)).g);
}

TEST_F(ArtworkTest, ButtonIconsAreColouredAndTheirDisabledTwinsGrey) {
  struct Case {
    int enabled;
    int disabled;
    const char* what;
  };
  // Each action icon is paired with its disabled twin.
  for (const Case& c : {Case{artwork::kSendIcon, artwork::kSendIconDisabled, "send"},
                        Case{artwork::kPauseIcon, artwork::kPauseIconDisabled, "pause"},
                        Case{artwork::kDeleteIcon, artwork::kDeleteIconDisabled, "delete"}}) {
    const Image enabled = OnWhite(c.enabled);
    const Image disabled = OnWhite(c.disabled);
    ASSERT_EQ(enabled.width, 16) << c.what;
    ASSERT_EQ(enabled.height, 16) << c.what;
    // More than 20 of the 256 pixels must be other than grey.
    EXPECT_GT(16 * 16 - Count(enabled, IsGrey), 20) << c.what << " has a coloured shape";
    EXPECT_EQ(Count(disabled, IsGrey), 16 * 16) << c.what << " disabled is all grey";
    // The twin is all grey, yet its mean below 254 shows it is not blank white.
    EXPECT_LT(MeanBrightness(disabled), 254.0) << c.what << " disabled still shows its shape";
    // The same outline: a pixel is painted in one exactly where it is painted in the other.
    for (int i = 0; i < 16 * 16; ++i) {
      // A pixel counts as painted when it is anything but pure white.
      EXPECT_EQ(enabled.pixels[i] != 0xFFFFFF, disabled.pixels[i] != 0xFFFFFF) << c.what << " pixel " << i;
    }
  }
  EXPECT_GT(Count(OnWhite(artwork::kDeleteIcon), IsRed), 20) << "delete is red";
  EXPECT_EQ(Count(OnWhite(artwork::kSendIcon), IsRed), 0) << "send is not";
}

TEST_F(ArtworkTest, ListAndSymbolIconsAreSixteenSquareAndDistinct) {
  // Images are pushed in the order of ids, so images[0] is the address icon and images[1] the
  // group icon.
  const int ids[] = {artwork::kAddressIcon, artwork::kGroupIcon, artwork::kMeterIcon, artwork::kVolumeIcon, artwork::kProgramIcon};
  std::vector<Image> images;
  for (int id : ids) {
    HICON icon = LoadIcon(id);
    ASSERT_NE(icon, nullptr) << id;
    EXPECT_EQ(IconSize(icon).cx, 16) << id;
    EXPECT_EQ(IconSize(icon).cy, 16) << id;
    images.push_back(OnWhite(id));
    EXPECT_LT(MeanBrightness(images.back()), 235.0) << "icon " << id << " shows something";
  }
  for (std::size_t i = 0; i < images.size(); ++i) {
    // Each pair is compared once, with j always above i.
    for (std::size_t j = i + 1; j < images.size(); ++j) EXPECT_NE(images[i].pixels, images[j].pixels) << ids[i] << " vs " << ids[j];
  }
  // A group shows more than one person: more ink than a single address.
  EXPECT_LT(MeanBrightness(images[1]), MeanBrightness(images[0]));
}

// The top byte is alpha: 0 in the corner and 0xFF in the middle. The lamp point is 11/16 across
// and 12/16 down, e.g. (11, 12) at size 16 and (176, 192) at 256.
TEST_F(ArtworkTest, TheProgramIconScalesWithTransparentCorners) {
  for (int size : {16, 32, 48, 64, 128, 256}) {
    const Image icon = DrawProgramIcon(size);
    ASSERT_EQ(icon.width, size);
    ASSERT_EQ(icon.height, size);
    EXPECT_EQ(icon.At(0, 0) >> 24, 0u) << size << ": the rounded corner is clear";
    EXPECT_EQ(icon.At(size / 2, size / 2) >> 24, 0xFFu) << size << ": the middle is solid";
    // The record lamp sits in the lower right quarter.
    EXPECT_TRUE(IsRed(icon.At(size * 11 / 16, size * 12 / 16))) << size;
  }
}

}  // namespace
}  // namespace quillo
