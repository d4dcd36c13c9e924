// Pixel operations on images, each clipped to a rectangle in the image's
// own coordinates. The device context builds every drawing call on these.
#pragma once

#include <cstdint>

#include "platform/win/image.h"
#include "platform/win/types.h"

namespace quillo::win::detail {

constexpr std::uint32_t ToPixel(COLORREF c) {
  return ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
}
constexpr COLORREF ToColorRef(std::uint32_t p) {
  return ((p >> 16) & 0xFFu) | (p & 0xFF00u) | ((p & 0xFFu) << 16);
}

RECT ImageBounds(const Image& image);
void FillSolid(Image& image, const RECT& clip, const RECT& area, std::uint32_t pixel);
// Tiles `pattern` so that its top-left pixel falls on (originX, originY) and every
// whole multiple of its size from there.
void FillPattern(Image& image, const RECT& clip, const RECT& area, const Image& pattern, int originX, int originY);
void InvertArea(Image& image, const RECT& clip, const RECT& area);
void PutPixel(Image& image, const RECT& clip, int x, int y, std::uint32_t pixel);
// A line of square `width`-pixel dots; the end point is left out when `skipEnd`.
void DrawLine(Image& image, const RECT& clip, int x0, int y0, int x1, int y1, std::uint32_t pixel, int width, bool skipEnd);
// Blends a coverage mask (0..255 per pixel) in one colour.
void BlendMask(Image& image, const RECT& clip, int x, int y, const std::uint8_t* mask, int width, int height, int pitch,
               std::uint32_t pixel);

// Raster operations of block copies.
inline constexpr DWORD kSrcCopy = 0x00CC0020;
inline constexpr DWORD kSrcAnd = 0x008800C6;
inline constexpr DWORD kSrcPaint = 0x00EE0086;
inline constexpr DWORD kSrcInvert = 0x00660046;
// Copies `src` (sx, sy, w, h) to (dx, dy) with a raster operation.
void CopyBlock(Image& dst, const RECT& clip, int dx, int dy, int w, int h, const Image& src, int sx, int sy, DWORD rop);
// Nearest-neighbour scaling of the source rectangle onto the destination rectangle.
void StretchBlock(Image& dst, const RECT& clip, const RECT& dstRect, const Image& src, const RECT& srcRect, DWORD rop);
// Alpha-blends an 0xAARRGGBB image scaled onto the destination rectangle.
void BlendImage(Image& dst, const RECT& clip, const RECT& dstRect, const Image& argb);

}  // namespace quillo::win::detail
