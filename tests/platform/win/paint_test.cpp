// Drawing checked by the colours of chosen pixels.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstring>

#include "platform/win/testing.h"
#include "tests/platform/win/win_fixture.h"
#include "tests/support/temp_home.h"

namespace quillo::win::test {
namespace {

// These are the colours compared with PixelAt results in every test below.
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);

// A window whose paint calls a test's drawing function.
std::function<void(HDC, const RECT&)>& Painter() {
  // The painter is kept in a function-local static so that PainterProc, a plain function, can
  // reach the painter that the current test set.
  static std::function<void(HDC, const RECT&)> painter;
  return painter;
}

// Paints by calling the current painter between BeginPaint and EndPaint, passing the paint DC and
// the area to repaint. An empty painter leaves only what the erase drew. All other messages go to
// DefWindowProc.
LRESULT PainterProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    if (Painter()) Painter()(dc, ps.rcPaint);
    EndPaint(hwnd, &ps);
    return 0;
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}

class PaintTest : public WinTest {
 protected:
  // Registers a class that paints through PainterProc and erases with the white stock brush, so
  // any pixel the painter leaves alone reads as white.
  void SetUp() override {
    WinTest::SetUp();
    WNDCLASS wc;
    wc.lpfnWndProc = PainterProc;
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = "TestPainter";
    RegisterClass(wc);
  }
  void TearDown() override {
    // The painter is cleared first, so any paint during the base teardown draws nothing instead of
    // calling a lambda whose captured test locals are gone.
    Painter() = nullptr;
    WinTest::TearDown();
    UnregisterClass("TestPainter");
  }
  // Installs the painter, opens a visible popup of the given size at the origin, and returns the
  // window's captured pixels. The size defaults to 64 × 64.
  Image Draw(std::function<void(HDC, const RECT&)> painter, int width = 64, int height = 64) {
    Painter() = std::move(painter);
    HWND w = CreateWindowEx(0, "TestPainter", "", WS_POPUP | WS_VISIBLE, 0, 0, width, height, nullptr);
    return CaptureWindow(w);
  }
};

TEST_F(PaintTest, BackgroundIsErasedWithTheClassBrush) {
  // With no painter only the erase runs, so the corner pixels at (0,0) and (63,63) are both white.
  const Image image = Draw(nullptr);
  EXPECT_EQ(PixelAt(image, 0, 0), kWhite);
  EXPECT_EQ(PixelAt(image, 63, 63), kWhite);
}

TEST_F(PaintTest, PatternBrushStartsAtTheBrushOrigin) {
  // A 3 x 2 tile: column 0 red, columns 1-2 blue.
  Image tile(3, 2, 0x0000FF);
  // Image(3, 2, fill) starts with every pixel blue; then both rows of column 0 are set to red.
  tile.At(0, 0) = tile.At(0, 1) = 0xFF0000;
  HBITMAP bitmap = CreateBitmapFromImage(tile);
  HBRUSH brush = CreatePatternBrush(bitmap);
  const Image image = Draw([&](HDC dc, const RECT&) {
    RECT band{0, 0, 30, 10};
    FillRect(dc, &band, brush);  // origin (0, 0)
    // Moving the brush origin to x 1 shifts the tile. In the second band red falls on x 1, 4 and 7
    // (x % 3 == 1) instead of 0, 3 and 6.
    SetBrushOrgEx(dc, 1, 10, nullptr);
    RECT shifted{0, 10, 30, 20};
    FillRect(dc, &shifted, brush);
  });
  for (int x = 0; x < 9; ++x) {
    EXPECT_EQ(PixelAt(image, x, 5), x % 3 == 0 ? kRed : kBlue) << x;
    EXPECT_EQ(PixelAt(image, x, 15), x % 3 == 1 ? kRed : kBlue) << x;
  }
  DeleteObject(brush);
  DeleteObject(bitmap);
}

TEST_F(PaintTest, LinesLeaveOutTheEndPointAndWidePensCoverMore) {
  HPEN red = CreatePen(PS_SOLID, 1, kRed);
  HPEN wide = CreatePen(PS_SOLID, 2, kBlue);
  const Image image = Draw([&](HDC dc, const RECT&) {
    SelectObject(dc, red);
    MoveToEx(dc, 2, 2, nullptr);
    LineTo(dc, 10, 2);   // x 2..9
    LineTo(dc, 10, 10);  // down from (10, 2), the corner drawn now
    MoveToEx(dc, 20, 20, nullptr);
    LineTo(dc, 25, 25);  // diagonal
    SelectObject(dc, wide);
    MoveToEx(dc, 0, 40, nullptr);
    LineTo(dc, 30, 40);
  });
  // LineTo draws up to its end point but not onto it. The next segment starts at (10, 2) and so
  // draws that pixel, but (10, 10) ends the last segment and stays white.
  EXPECT_EQ(PixelAt(image, 2, 2), kRed);
  EXPECT_EQ(PixelAt(image, 9, 2), kRed);
  EXPECT_EQ(PixelAt(image, 10, 2), kRed);
  EXPECT_EQ(PixelAt(image, 10, 9), kRed);
  EXPECT_EQ(PixelAt(image, 10, 10), kWhite) << "the last end point is not drawn";
  EXPECT_EQ(PixelAt(image, 1, 2), kWhite);
  EXPECT_EQ(PixelAt(image, 2, 3), kWhite) << "one pixel wide";
  EXPECT_EQ(PixelAt(image, 22, 22), kRed);
  EXPECT_EQ(PixelAt(image, 25, 25), kWhite);
  // The 2-pixel pen on row 40 covers rows 39 and 40 only, so row 41 stays white.
  EXPECT_EQ(PixelAt(image, 15, 39), kBlue) << "two pixels: the row above too";
  EXPECT_EQ(PixelAt(image, 15, 40), kBlue);
  EXPECT_EQ(PixelAt(image, 15, 41), kWhite);
  DeleteObject(red);
  DeleteObject(wide);
}

TEST_F(PaintTest, RectangleFramesWithThePenAndFillsWithTheBrush) {
  HBRUSH fill = CreateSolidBrush(kBlue);
  const Image image = Draw([&](HDC dc, const RECT&) {
    SelectObject(dc, GetStockObject(BLACK_PEN));
    SelectObject(dc, fill);
    // Rectangle covers x 5 to 14 and y 5 to 11, because its right and bottom coordinates lie
    // outside. It draws the frame with the black pen and fills the inside with the blue brush.
    Rectangle(dc, 5, 5, 15, 12);
    RECT frame{20, 20, 30, 30};
    FrameRect(dc, &frame, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  });
  EXPECT_EQ(PixelAt(image, 5, 5), kBlack);
  EXPECT_EQ(PixelAt(image, 14, 11), kBlack) << "right and bottom edges are inside";
  EXPECT_EQ(PixelAt(image, 15, 11), kWhite);
  EXPECT_EQ(PixelAt(image, 10, 8), kBlue);
  // FrameRect draws only a 1-pixel border around 20 to 30 with the brush: column 29 is black and
  // the centre stays white.
  EXPECT_EQ(PixelAt(image, 29, 25), kBlack);
  EXPECT_EQ(PixelAt(image, 25, 25), kWhite);
  DeleteObject(fill);
}

TEST_F(PaintTest, EdgesAndFocusRectangles) {
  const Image image = Draw([&](HDC dc, const RECT&) {
    RECT sunken{2, 2, 20, 20};
    // BF_ADJUST shrinks the rectangle by the width of the edge. The sunken edge is two one-pixel
    // borders, so left moves from 2 to 4. This EXPECT runs inside the paint.
    DrawEdge(dc, &sunken, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
    EXPECT_EQ(sunken.left, 4) << "adjusted inside both borders";
    RECT focus{30, 30, 40, 40};
    DrawFocusRect(dc, &focus);
    RECT twice{30, 45, 40, 55};
    DrawFocusRect(dc, &twice);
    DrawFocusRect(dc, &twice);
  });
  // The outer left column takes the shadow colour. The outer right column, x 19 just inside right
  // 20, takes the highlight colour.
  EXPECT_EQ(PixelAt(image, 2, 10), GetSysColor(COLOR_BTNSHADOW)) << "sunken: dark top-left";
  EXPECT_EQ(PixelAt(image, 19, 10), GetSysColor(COLOR_BTNHIGHLIGHT));
  // DrawFocusRect inverts pixels, so the white corner turns black. The next pixel is skipped
  // because the line is dotted. A second call on the same rectangle inverts the pixels back to
  // white.
  EXPECT_EQ(PixelAt(image, 30, 30), kBlack) << "inverted white";
  EXPECT_EQ(PixelAt(image, 31, 30), kWhite) << "dotted";
  EXPECT_EQ(PixelAt(image, 30, 45), kWhite) << "drawn twice: gone";
}

TEST_F(PaintTest, BlitsAndStretchesFromAMemoryContext) {
  // Source pixels: (0,0) and (1,1) are black, (1,0) is red and (0,1) is blue.
  Image source(2, 2, 0x000000);
  source.At(1, 0) = 0xFF0000;
  source.At(0, 1) = 0x0000FF;
  HBITMAP bitmap = CreateBitmapFromImage(source);
  const Image image = Draw([&](HDC dc, const RECT&) {
    HDC memory = CreateCompatibleDC(dc);
    // The bitmap is selected into the memory DC for the blits, and the old object is put back
    // before DeleteDC.
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(dc, 0, 0, 2, 2, memory, 0, 0, SRCCOPY);
    // StretchBlt maps 2 × 2 onto 20 × 20 at (10,10). Destination (25,15) takes source ((25−10)/10,
    // (15−10)/10) = (1,0), which is red. (15,25) takes (0,1), blue, and (19,19) takes (0,0),
    // black. (30,30) lies past the stretched area and stays white.
    StretchBlt(dc, 10, 10, 20, 20, memory, 0, 0, 2, 2, SRCCOPY);
    SelectObject(memory, old);
    DeleteDC(memory);
  });
  EXPECT_EQ(PixelAt(image, 1, 0), kRed);
  EXPECT_EQ(PixelAt(image, 0, 1), kBlue);
  EXPECT_EQ(PixelAt(image, 10 + 15, 10 + 5), kRed) << "each source pixel covers 10 x 10";
  EXPECT_EQ(PixelAt(image, 10 + 5, 10 + 15), kBlue);
  EXPECT_EQ(PixelAt(image, 10 + 9, 10 + 9), kBlack);
  EXPECT_EQ(PixelAt(image, 30, 30), kWhite);
  // DeleteObject refuses a stock object and returns false.
  EXPECT_FALSE(DeleteObject(GetStockObject(BLACK_BRUSH))) << "stock objects stay";
  DeleteObject(bitmap);
}

TEST_F(PaintTest, CharactersTheFontLacksComeFromAFontThatHasThem) {
  // DejaVu Sans has no Chinese. U+0378 is unassigned: no font has it, so it
  // shows the missing-glyph box that Chinese showed before there was a fallback.
  auto drawn = [&](const char* text) {
    // Each call draws the text in a fresh painter window. It then destroys that window, found by
    // class and empty title, so the next call's FindWindow meets only the new one. It returns the
    // raw pixels for comparison.
    const Image image = Draw([&](HDC dc, const RECT& r) {
      SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
      RECT box = r;
      DrawText(dc, text, &box, DT_SINGLELINE | DT_NOPREFIX);
    });
    DestroyWindow(FindWindow("TestPainter", ""));
    return image.pixels;
  };
  const auto missing = drawn("\xCD\xB8");
  const auto zhong = drawn("\xE4\xB8\xAD");  // 中
  const auto wen = drawn("\xE6\x96\x87");    // 文
  // Each text is compared with the missing-glyph rendering, so either character drawn as that box
  // fails the test.
  EXPECT_NE(zhong, missing);
  EXPECT_NE(wen, missing);
  EXPECT_NE(zhong, wen) << "two characters, two different glyphs";
  SIZE size;
  // A screen DC from GetDC(nullptr), with the same font selected, measures both characters without
  // a window.
  HDC dc = GetDC(nullptr);
  SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  GetTextExtentPoint32(dc, "\xE4\xB8\xAD\xE6\x96\x87", &size);
  ReleaseDC(nullptr, dc);
  EXPECT_GE(size.cx, size.cy) << "Chinese characters are about square: two are at least one line high wide";
}

// The rows holding any pixel darker than mid-grey.
std::pair<int, int> InkRows(const Image& image, int left, int right) {
  // InkRows scans each row over the columns from left to right − 1 and tests only the low byte of
  // each pixel. It returns the first and last rows that hold such a pixel, or −1 for both when
  // none do. The inner loop stops at the first dark pixel, because one per row is enough.
  int first = -1;
  int last = -1;
  for (int y = 0; y < image.height; ++y) {
    for (int x = left; x < right; ++x) {
      if ((image.At(x, y) & 0xFF) < 128) {
        if (first < 0) first = y;
        last = y;
        break;
      }
    }
  }
  return {first, last};
}

TEST_F(PaintTest, WordWrappedTextHeightIsLinesTimesLineHeight) {
  const std::string text = "one two three four five six seven eight nine ten";
  int measured = 0;
  int lineHeight = 0;
  // calc starts with zero height. With DT_CALCRECT, DrawText only measures: it returns the text
  // height, sets calc.bottom to that height and keeps calc.right within the width. It draws
  // nothing.
  RECT calc{0, 0, 60, 0};
  const Image image = Draw(
      [&](HDC dc, const RECT&) {
        TEXTMETRIC tm;
        GetTextMetrics(dc, &tm);
        lineHeight = tm.tmHeight;
        measured = DrawText(dc, text, &calc, DT_WORDBREAK | DT_CALCRECT);
        RECT box{0, 0, 60, 200};
        // The real draw uses the same 60-pixel width in a 200-high box, so it wraps the same way.
        // The window is 120 wide, so a column past 60 can be checked.
        DrawText(dc, text, &box, DT_WORDBREAK);
      },
      120, 200);
  ASSERT_GT(lineHeight, 8);
  // The height must be a whole number of lines. With a 13-pixel line, for example, five lines give
  // 65.
  EXPECT_EQ(measured % lineHeight, 0);
  EXPECT_GE(measured / lineHeight, 4) << "too long for one 60-pixel line";
  EXPECT_EQ(calc.bottom, measured);
  EXPECT_LE(calc.right, 60);
  // The ink must end within the measured height, and it must reach below the top of the last line.
  const auto [first, last] = InkRows(image, 0, 120);
  EXPECT_GE(first, 0);
  EXPECT_LE(last, measured) << "ink stays within the measured height";
  EXPECT_GT(last, measured - lineHeight) << "and reaches into the last line";
  for (int y = 0; y < image.height; ++y) EXPECT_EQ(PixelAt(image, 61, y), kWhite) << "nothing past the wrap width, row " << y;
}

TEST_F(PaintTest, PrefixesUnlessAskedNotToAndCentring) {
  SIZE withAmpersand{};
  SIZE plain{};
  int prefixWidth = 0;
  int noPrefixWidth = 0;
  const Image image = Draw(
      [&](HDC dc, const RECT&) {
        // The extents of "A&B" and "AB" are the reference widths. A DT_CALCRECT rectangle that
        // starts at 0 ends at the drawn width.
        GetTextExtentPoint32(dc, "A&B", &withAmpersand);
        GetTextExtentPoint32(dc, "AB", &plain);
        RECT a{0, 0, 200, 20};
        DrawText(dc, "A&B", &a, DT_SINGLELINE | DT_CALCRECT);
        prefixWidth = a.right;
        RECT b{0, 0, 200, 20};
        DrawText(dc, "A&B", &b, DT_SINGLELINE | DT_CALCRECT | DT_NOPREFIX);
        noPrefixWidth = b.right;
        RECT centred{0, 30, 100, 50};
        // The text is centred in both directions within the 100 × 20 band at y 30.
        DrawText(dc, "MMMM", &centred, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
      },
      100, 60);
  EXPECT_EQ(prefixWidth, plain.cx) << "the & is not shown";
  EXPECT_EQ(noPrefixWidth, withAmpersand.cx);
  // Centred: as much white on the left as on the right (within a pixel or two).
  int leftInk = -1;
  int rightInk = -1;
  // This is the same low-byte test as InkRows, applied by columns over rows 30 to 49. White on the
  // left spans leftInk columns, and white on the right spans 99 − rightInk. With ink over columns
  // 30 to 68 that gives 30 and 31, a difference of 1.
  for (int x = 0; x < 100; ++x) {
    for (int y = 30; y < 50; ++y) {
      if ((image.At(x, y) & 0xFF) < 128) {
        if (leftInk < 0) leftInk = x;
        rightInk = x;
      }
    }
  }
  ASSERT_GE(leftInk, 0);
  EXPECT_LE(std::abs(leftInk - (99 - rightInk)), 3);
}

TEST_F(PaintTest, FontsFollowHeightAndWeight) {
  TEXTMETRIC small{};
  TEXTMETRIC large{};
  SIZE normal{};
  SIZE bold{};
  // The fonts are 13 and 26 pixels high, a bold 26, and an 18-high font that asks for characters 4
  // pixels wide.
  HFONT f13 = CreateFont(13, 0, FW_NORMAL);
  HFONT f26 = CreateFont(26, 0, FW_NORMAL);
  HFONT b26 = CreateFont(26, 0, FW_BOLD);
  HFONT narrow = CreateFont(18, 4, 200, FF_SWISS);
  TEXTMETRIC narrowMetrics{};
  Draw([&](HDC dc, const RECT&) {
    SelectObject(dc, f13);
    GetTextMetrics(dc, &small);
    SelectObject(dc, f26);
    GetTextMetrics(dc, &large);
    GetTextExtentPoint32(dc, "Quillo", &normal);
    SelectObject(dc, b26);
    GetTextExtentPoint32(dc, "Quillo", &bold);
    SelectObject(dc, narrow);
    GetTextMetrics(dc, &narrowMetrics);
    // The default font is selected last, so none of the created fonts is still selected in the
    // paint DC when it is deleted below.
    SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  });
  EXPECT_NEAR(small.tmHeight, 13, 1) << "a positive height is the cell height";
  EXPECT_NEAR(large.tmHeight, 26, 1);
  // At the same height, the same word is wider in bold.
  EXPECT_GT(bold.cx, normal.cx);
  EXPECT_NEAR(narrowMetrics.tmAveCharWidth, 4, 1);
  for (HFONT f : {f13, f26, b26, narrow}) EXPECT_TRUE(DeleteObject(f));
}

TEST_F(PaintTest, ChildPaintingIsClippedToItsParent) {
  // This window is made directly rather than through Draw, so that a child can be added before the
  // capture.
  HWND top = CreateWindowEx(0, "TestPainter", "", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr);
  WNDCLASS wc;
  // TestBlack uses DefWindowProc, whose erase fills the window with the class's black brush.
  wc.lpfnWndProc = DefWindowProc;
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  wc.lpszClassName = "TestBlack";
  RegisterClass(wc);
  // Sticks out past the parent's right and bottom edges.
  CreateWindowEx(0, "TestBlack", "", WS_CHILD | WS_VISIBLE, 40, 40, 30, 30, top, 1);
  // The child spans 40 to 70 in both directions inside a 50 × 50 parent. (45,45) is inside both
  // and black, (39,45) lies left of the child and is white, and the capture stays 50 wide.
  const Image image = CaptureWindow(top);
  EXPECT_EQ(PixelAt(image, 45, 45), kBlack);
  EXPECT_EQ(PixelAt(image, 39, 45), kWhite);
  EXPECT_EQ(image.width, 50);
  DestroyWindow(top);
  UnregisterClass("TestBlack");
}

TEST_F(PaintTest, IconsBlendByAlphaAndImageListsScale) {
  // Pixels are 0xAARRGGBB, and all of them start fully transparent.
  Image argb(4, 4, 0x00000000);
  argb.At(0, 0) = 0xFFFF0000;  // opaque red
  argb.At(1, 0) = 0x800000FF;  // half blue
  HICON icon = CreateIconFromImage(argb);
  // The list holds 8 × 8 images, so the 4 × 4 icon is scaled by 2 when it is added.
  // ImageList_AddIcon returns the new index, 0.
  HIMAGELIST list = ImageList_Create(8, 8, ILC_COLOR | ILC_MASK, 1, 1);
  EXPECT_EQ(ImageList_AddIcon(list, icon), 0);
  EXPECT_EQ(ImageList_GetImageCount(list), 1);
  const Image image = Draw([&](HDC dc, const RECT&) {
    DrawIcon(dc, 0, 0, icon);
    ImageList_Draw(list, 0, dc, 20, 20, ILD_NORMAL);
  });
  EXPECT_EQ(PixelAt(image, 0, 0), kRed);
  // Blue at alpha 0x80 over white gives red and green of about 255 × (1 − 128/255) = 127, while
  // blue stays 255.
  EXPECT_EQ(PixelAt(image, 1, 0), RGB(127, 127, 255)) << "half blue over white";
  EXPECT_EQ(PixelAt(image, 3, 3), kWhite) << "transparent";
  // At (20,20) each icon pixel covers 2 × 2. (21,21) is still icon pixel (0,0), which is red.
  // (27,27) is icon pixel (3,3), which is transparent, so white shows.
  EXPECT_EQ(PixelAt(image, 21, 21), kRed) << "scaled 2x in the list";
  EXPECT_EQ(PixelAt(image, 27, 27), kWhite);
  ImageList_Destroy(list);
  DestroyIcon(icon);
}

TEST_F(PaintTest, PngFileHoldsThePixels) {
  quillo::test::TempFolder folder;
  Image image(3, 2, 0xFFFFFF);
  image.At(0, 0) = 0x123456;
  image.At(2, 1) = 0xFF0000;
  const std::string path = folder.File("out.png");
  ASSERT_TRUE(WritePng(path, image));
  // Writing into a folder that does not exist fails; WritePng does not create the folder.
  EXPECT_FALSE(WritePng(folder.File("missing/out.png"), image));

  // libpng's simplified API needs the struct zeroed and its version set before the file is opened.
  png_image read;
  std::memset(&read, 0, sizeof read);
  read.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&read, path.c_str()));
  // Asking for PNG_FORMAT_RGB gives 3 bytes per pixel with no alpha, and PNG_IMAGE_SIZE sizes the
  // buffer for that format.
  read.format = PNG_FORMAT_RGB;
  std::vector<png_byte> bytes(PNG_IMAGE_SIZE(read));
  ASSERT_TRUE(png_image_finish_read(&read, nullptr, bytes.data(), 0, nullptr));
  EXPECT_EQ(read.width, 3u);
  EXPECT_EQ(read.height, 2u);
  // 0x123456 reads back as the bytes 0x12, 0x34 and 0x56, red first. Pixel (2,1) starts at byte
  // (row 1 × width 3 + column 2) × 3 = 15.
  EXPECT_EQ(bytes[0], 0x12);
  EXPECT_EQ(bytes[1], 0x34);
  EXPECT_EQ(bytes[2], 0x56);
  EXPECT_EQ(bytes[(1 * 3 + 2) * 3], 0xFF);
  EXPECT_EQ(bytes[(1 * 3 + 2) * 3 + 1], 0x00);
  png_image_free(&read);

  // With the alpha channel kept (icons): a half-transparent pixel stays so.
  image.At(1, 0) = 0x80336699;
  // With kKeep the top byte is written as alpha. 0x80336699 at (1,0) reads back as RGBA 0x33,
  // 0x66, 0x99, 0x80, starting at byte 4 (pixel 1 × 4 bytes). Pixel (0,0), 0x123456, has a top
  // byte of 0.
  ASSERT_TRUE(WritePng(path, image, PngAlpha::kKeep));
  std::memset(&read, 0, sizeof read);
  read.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&read, path.c_str()));
  EXPECT_NE(read.format & PNG_FORMAT_FLAG_ALPHA, 0u) << "the file has an alpha channel";
  read.format = PNG_FORMAT_RGBA;
  bytes.assign(PNG_IMAGE_SIZE(read), 0);
  ASSERT_TRUE(png_image_finish_read(&read, nullptr, bytes.data(), 0, nullptr));
  const png_byte expected[] = {0x33, 0x66, 0x99, 0x80};
  EXPECT_TRUE(std::equal(expected, expected + 4, bytes.begin() + 4));
  EXPECT_EQ(bytes[3], 0x00) << "the first pixel was written without alpha";
}

}  // namespace
}  // namespace quillo::win::test
