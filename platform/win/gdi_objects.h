// The drawing objects behind the handles, and the device context.
#pragma once

#include <memory>
#include <vector>

#include "platform/win/fonts.h"
#include "platform/win/image.h"
#include "platform/win/types.h"

namespace quillo::win {

namespace detail {
class FontFace;
}

class GdiObject {
 public:
  enum class Kind { kPen, kBrush, kFont, kBitmap };
  explicit GdiObject(Kind kind) : kind_(kind) {}
  virtual ~GdiObject() = default;
  GdiObject(const GdiObject&) = delete;
  GdiObject& operator=(const GdiObject&) = delete;
  Kind kind() const { return kind_; }
  bool stock = false;
  int selectedIn = 0;  // device contexts that hold it

 private:
  Kind kind_;
};

class Pen final : public GdiObject {
 public:
  Pen(int style, int width, COLORREF color) : GdiObject(Kind::kPen), style(style), width(width), color(color) {}
  int style;
  int width;
  COLORREF color;
};

class Brush final : public GdiObject {
 public:
  explicit Brush(COLORREF color) : GdiObject(Kind::kBrush), color(color) {}
  explicit Brush(Image image) : GdiObject(Kind::kBrush), pattern(std::make_unique<Image>(std::move(image))) {}
  static std::unique_ptr<Brush> Null() {
    auto brush = std::make_unique<Brush>(COLORREF{0});
    brush->isNull = true;
    return brush;
  }
  COLORREF color = 0;
  std::unique_ptr<Image> pattern;
  bool isNull = false;
};

class Font final : public GdiObject {
 public:
  Font(const LOGFONT& logFont, std::shared_ptr<detail::FontFace> face)
      : GdiObject(Kind::kFont), logFont(logFont), face(std::move(face)) {}
  LOGFONT logFont;
  std::shared_ptr<detail::FontFace> face;
};

class Bitmap final : public GdiObject {
 public:
  explicit Bitmap(Image image) : GdiObject(Kind::kBitmap), image(std::move(image)) {}
  Image image;
};

class Icon {
 public:
  explicit Icon(Image argb) : image(std::move(argb)) {}
  Image image;  // 0xAARRGGBB
};

class DeviceContext {
 public:
  struct Saved {
    RECT clip;
    HPEN pen;
    HBRUSH brush;
    HFONT font;
    COLORREF textColor, bkColor;
    int bkMode;
    POINT brushOrigin;
  };

  Image* target = nullptr;
  POINT origin;            // device (0, 0) in target coordinates
  RECT clip;               // target coordinates
  HWND window = nullptr;   // window DCs
  bool memory = false;
  HBITMAP bitmap = nullptr;  // memory DCs: the selected bitmap
  HPEN pen = nullptr;
  HBRUSH brush = nullptr;
  HFONT font = nullptr;
  COLORREF textColor = 0;
  COLORREF bkColor = 0xFFFFFF;
  int bkMode = 2;          // OPAQUE
  POINT brushOrigin;
  POINT position;
  std::vector<Saved> saved;
  std::unique_ptr<Bitmap> defaultBitmap;  // memory DCs start with a 1x1 bitmap
};

namespace detail {
// A DC drawing into `target` with its device origin at `origin` and the clip in target coordinates.
HDC NewDeviceContext(Image* target, POINT origin, RECT clip, HWND window);
void FreeDeviceContext(HDC dc);
}  // namespace detail

}  // namespace quillo::win
