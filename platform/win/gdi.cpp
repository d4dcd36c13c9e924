// Drawing objects, stock objects, system colours and metrics.
#include "platform/win/gdi.h"

#include <cstring>

#include "platform/win/font_face.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/system_state.h"

namespace quillo::win {

namespace {

// Setting stock makes DeleteObject refuse the object, and release gives up ownership, so the
// object is never freed.
template <typename T>
T* MakeStock(std::unique_ptr<T> object) {
  object->stock = true;
  return object.release();  // stock objects live for the whole process
}

}  // namespace

// All nine objects are function-local statics, built together on the first call whatever index is
// asked for. An unknown index answers null.
HGDIOBJ GetStockObject(int which) {
  static HBRUSH white = MakeStock(std::make_unique<Brush>(RGB(255, 255, 255)));
  static HBRUSH lightGray = MakeStock(std::make_unique<Brush>(RGB(192, 192, 192)));
  static HBRUSH gray = MakeStock(std::make_unique<Brush>(RGB(128, 128, 128)));
  static HBRUSH darkGray = MakeStock(std::make_unique<Brush>(RGB(64, 64, 64)));
  static HBRUSH black = MakeStock(std::make_unique<Brush>(RGB(0, 0, 0)));
  static HBRUSH nullBrush = MakeStock(Brush::Null());
  static HPEN whitePen = MakeStock(std::make_unique<Pen>(PS_SOLID, 1, RGB(255, 255, 255)));
  static HPEN blackPen = MakeStock(std::make_unique<Pen>(PS_SOLID, 1, RGB(0, 0, 0)));
  static HPEN nullPen = MakeStock(std::make_unique<Pen>(PS_NULL, 1, RGB(0, 0, 0)));
  switch (which) {
    case WHITE_BRUSH: return white;
    case LTGRAY_BRUSH: return lightGray;
    case GRAY_BRUSH: return gray;
    case DKGRAY_BRUSH: return darkGray;
    case BLACK_BRUSH: return black;
    case NULL_BRUSH: return nullBrush;
    case WHITE_PEN: return whitePen;
    case BLACK_PEN: return blackPen;
    case NULL_PEN: return nullPen;
    // Both indices share one font at kDefaultFontHeight. If CreateFontIndirect fails, the static
    // holds null and later calls return null without trying again.
    case SYSTEM_FONT:
    case DEFAULT_GUI_FONT: {
      static HFONT font = [] {
        LOGFONT lf;
        lf.lfHeight = kDefaultFontHeight;
        HFONT created = CreateFontIndirect(lf);
        if (created) created->stock = true;
        return created;
      }();
      return font;
    }
    default: return nullptr;
  }
}

// A fixed palette. Indices without a case, such as 10 to 12 and 19, answer black.
COLORREF GetSysColor(int index) {
  switch (index) {
    case COLOR_SCROLLBAR: return RGB(222, 222, 222);
    case COLOR_BACKGROUND: return RGB(58, 64, 76);
    case COLOR_ACTIVECAPTION: return RGB(0, 61, 140);
    case COLOR_INACTIVECAPTION: return RGB(120, 132, 150);
    case COLOR_MENU: return RGB(255, 255, 255);
    case COLOR_WINDOW: return RGB(255, 255, 255);
    case COLOR_WINDOWFRAME: return RGB(0, 0, 0);
    case COLOR_MENUTEXT: return RGB(0, 0, 0);
    case COLOR_WINDOWTEXT: return RGB(0, 0, 0);
    case COLOR_CAPTIONTEXT: return RGB(255, 255, 255);
    case COLOR_HIGHLIGHT: return RGB(0, 84, 166);
    case COLOR_HIGHLIGHTTEXT: return RGB(255, 255, 255);
    case COLOR_BTNFACE: return RGB(224, 224, 224);
    case COLOR_BTNSHADOW: return RGB(128, 128, 128);
    case COLOR_GRAYTEXT: return RGB(128, 128, 128);
    case COLOR_BTNTEXT: return RGB(0, 0, 0);
    case COLOR_BTNHIGHLIGHT: return RGB(255, 255, 255);
    case COLOR_3DDKSHADOW: return RGB(64, 64, 64);
    case COLOR_3DLIGHT: return RGB(240, 240, 240);
    case COLOR_INFOTEXT: return RGB(0, 0, 0);
    case COLOR_INFOBK: return RGB(255, 255, 225);
    case COLOR_STATIC: return RGB(255, 255, 255);
    case COLOR_STATICTEXT: return RGB(0, 0, 0);
    default: return RGB(0, 0, 0);
  }
}

// Brushes are built on first request and cached in 32 slots. Indices outside 0..31 get null, and
// indices without their own colour get a black brush. Stock marking makes DeleteObject refuse
// them.
HBRUSH GetSysColorBrush(int index) {
  static HBRUSH brushes[32] = {};
  if (index < 0 || index >= 32) return nullptr;
  if (!brushes[index]) brushes[index] = MakeStock(std::make_unique<Brush>(GetSysColor(index)));
  return brushes[index];
}

// Only the screen size comes from the shared state; the rest are constants, and unknown indices
// answer 0.
int GetSystemMetrics(int index) {
  const auto& state = detail::State();
  switch (index) {
    case SM_CXSCREEN: return state.screenWidth;
    case SM_CYSCREEN: return state.screenHeight;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL: return detail::kScrollBarWidth;
    case SM_CYCAPTION: return detail::kCaptionHeight;
    case SM_CXBORDER:
    case SM_CYBORDER:
    case SM_CXEDGE:
    case SM_CYEDGE: return detail::kBorderWidth;
    case SM_CXICON:
    case SM_CYICON: return 32;
    case SM_CXSMICON:
    case SM_CYSMICON: return 16;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK: return 8;
    default: return 0;
  }
}

// A width below 1 becomes 1; for example 0 or -3 gives a 1-pixel pen.
HPEN CreatePen(int style, int width, COLORREF color) { return new Pen(style, width < 1 ? 1 : width, color); }

// Only the low 24 bits are kept; for example 0x01FF0000 becomes 0x00FF0000.
HBRUSH CreateSolidBrush(COLORREF color) { return new Brush(color & 0xFFFFFF); }

HBRUSH CreatePatternBrush(HBITMAP bitmap) {
  if (!bitmap || bitmap->image.width <= 0 || bitmap->image.height <= 0) return nullptr;
  return new Brush(bitmap->image);
}

// The planes argument is ignored. bits must hold width*height*4 bytes, because that many are
// copied; without bits the image stays black. The top byte of every pixel is then cleared.
HBITMAP CreateBitmap(int width, int height, UINT, UINT bitsPerPixel, const void* bits) {
  if (width <= 0 || height <= 0 || bitsPerPixel != 32) return nullptr;
  Image image(width, height, 0);
  if (bits) std::memcpy(image.pixels.data(), bits, image.pixels.size() * sizeof(std::uint32_t));
  for (auto& p : image.pixels) p &= 0xFFFFFFu;
  return new Bitmap(std::move(image));
}

// The DC argument is ignored; the result is always a black 32-bit bitmap.
HBITMAP CreateCompatibleBitmap(HDC, int width, int height) {
  if (width <= 0 || height <= 0) return nullptr;
  return new Bitmap(Image(width, height, 0));
}

HBITMAP CreateBitmapFromImage(const Image& image) {
  if (image.width <= 0 || image.height <= 0) return nullptr;
  return new Bitmap(image);
}

const Image* BitmapPixels(HBITMAP bitmap) { return bitmap ? &bitmap->image : nullptr; }

// bmWidthBytes is width*4 because rows are unpadded 32-bit pixels. bmBits points into the bitmap's
// own pixel storage, so it stays valid only while that bitmap lives. Pens, brushes and too small a
// size answer 0.
int GetObject(HGDIOBJ object, int size, void* out) {
  if (!object || !out) return 0;
  if (object->kind() == GdiObject::Kind::kBitmap && size >= static_cast<int>(sizeof(BITMAP))) {
    auto* bitmap = static_cast<Bitmap*>(object);
    BITMAP info;
    info.bmWidth = bitmap->image.width;
    info.bmHeight = bitmap->image.height;
    info.bmWidthBytes = bitmap->image.width * 4;
    info.bmBits = bitmap->image.pixels.data();
    *static_cast<BITMAP*>(out) = info;
    return sizeof(BITMAP);
  }
  if (object->kind() == GdiObject::Kind::kFont && size >= static_cast<int>(sizeof(LOGFONT))) {
    *static_cast<LOGFONT*>(out) = static_cast<Font*>(object)->logFont;
    return sizeof(LOGFONT);
  }
  return 0;
}

// selectedIn counts the DCs holding the object, so anything still selected is refused. Deletion
// goes through the virtual destructor of GdiObject.
bool DeleteObject(HGDIOBJ object) {
  if (!object || object->stock || object->selectedIn > 0) return false;
  delete object;
  return true;
}

// The font face is looked up from the LOGFONT; when it fails to open, no Font is made.
HFONT CreateFontIndirect(const LOGFONT& logFont) {
  auto face = detail::OpenFontFace(logFont);
  if (!face) return nullptr;
  return new Font(logFont, std::move(face));
}

// All other LOGFONT fields keep their defaults, so the font is never italic, underlined or struck
// out.
HFONT CreateFont(int height, int width, int weight, BYTE pitchAndFamily, const std::string& face) {
  LOGFONT lf;
  lf.lfHeight = height;
  lf.lfWidth = width;
  lf.lfWeight = weight;
  lf.lfPitchAndFamily = pitchAndFamily;
  lf.lfFaceName = face;
  return CreateFontIndirect(lf);
}

}  // namespace quillo::win
