/*
 * Implements the clipped pixel operations on images that hold 0x00RRGGBB pixels. Most calls first
 * cut their area down to the clip rectangle and the image bounds through Clipped, then loop over
 * what is left and clear the top byte of every pixel they write. Mix blends colours with a rounded
 * integer alpha, and Combine applies a block copy's raster operation. The scaled copies pick the
 * nearest source pixel, using 64-bit intermediates so the products cannot overflow an int.
 */
#include "platform/win/render.h"

#include <algorithm>
#include <cstdlib>

namespace quillo::win::detail {

namespace {

// Gives a result in 0..modulus-1 even for a negative value. For example, Mod(-3, 8) = 5, so a
// pattern also tiles to the left of and above its origin.
int Mod(int value, int modulus) {
  const int r = value % modulus;
  return r < 0 ? r + modulus : r;
}

// Rounds each channel to the nearest value. For example, over red 200, under red 100 and alpha 128
// gives (25600 + 12700 + 127) / 255 = 150. An alpha of 0 returns `under` untouched, top byte
// included.
std::uint32_t Mix(std::uint32_t under, std::uint32_t over, unsigned alpha) {
  if (alpha >= 255) return over & 0xFFFFFFu;
  if (alpha == 0) return under;
  const unsigned inverse = 255 - alpha;
  const unsigned r = (((over >> 16) & 0xFF) * alpha + ((under >> 16) & 0xFF) * inverse + 127) / 255;
  const unsigned g = (((over >> 8) & 0xFF) * alpha + ((under >> 8) & 0xFF) * inverse + 127) / 255;
  const unsigned b = ((over & 0xFF) * alpha + (under & 0xFF) * inverse + 127) / 255;
  return (r << 16) | (g << 8) | b;
}

// Any operation not listed here, kSrcCopy included, takes the source pixel.
std::uint32_t Combine(std::uint32_t dst, std::uint32_t src, DWORD rop) {
  switch (rop) {
    case kSrcAnd: return (dst & src) & 0xFFFFFFu;
    case kSrcPaint: return (dst | src) & 0xFFFFFFu;
    case kSrcInvert: return (dst ^ src) & 0xFFFFFFu;
    default: return src & 0xFFFFFFu;
  }
}

// Intersects three rectangles and returns an empty RECT when nothing remains, so the callers'
// loops run zero times. For example, area {-5,0,10,10}, clip {0,0,8,20} and an image 6 wide give
// {0,0,6,10}.
RECT Clipped(const Image& image, const RECT& clip, const RECT& area) {
  RECT r{std::max({area.left, clip.left, 0}), std::max({area.top, clip.top, 0}),
         std::min({area.right, clip.right, image.width}), std::min({area.bottom, clip.bottom, image.height})};
  if (r.right <= r.left || r.bottom <= r.top) return RECT{};
  return r;
}

}  // namespace

RECT ImageBounds(const Image& image) { return RECT{0, 0, image.width, image.height}; }

void FillSolid(Image& image, const RECT& clip, const RECT& area, std::uint32_t pixel) {
  const RECT r = Clipped(image, clip, area);
  for (int y = r.top; y < r.bottom; ++y) {
    std::uint32_t* row = &image.At(0, y);
    std::fill(row + r.left, row + r.right, pixel & 0xFFFFFFu);
  }
}

void FillPattern(Image& image, const RECT& clip, const RECT& area, const Image& pattern, int originX, int originY) {
  if (pattern.width <= 0 || pattern.height <= 0) return;
  const RECT r = Clipped(image, clip, area);
  for (int y = r.top; y < r.bottom; ++y) {
    const int py = Mod(y - originY, pattern.height);
    for (int x = r.left; x < r.right; ++x) {
      image.At(x, y) = pattern.At(Mod(x - originX, pattern.width), py) & 0xFFFFFFu;
    }
  }
}

void InvertArea(Image& image, const RECT& clip, const RECT& area) {
  const RECT r = Clipped(image, clip, area);
  for (int y = r.top; y < r.bottom; ++y) {
    for (int x = r.left; x < r.right; ++x) image.At(x, y) ^= 0xFFFFFFu;
  }
}

void PutPixel(Image& image, const RECT& clip, int x, int y, std::uint32_t pixel) {
  // Checks the clip and the image bounds directly, without going through Clipped.
  if (x < clip.left || x >= clip.right || y < clip.top || y >= clip.bottom || !image.Contains(x, y)) return;
  image.At(x, y) = pixel & 0xFFFFFFu;
}

void DrawLine(Image& image, const RECT& clip, int x0, int y0, int x1, int y1, std::uint32_t pixel, int width, bool skipEnd) {
  if (width < 1) width = 1;
  // Square dots centred on the line; an even width leans up and left.
  const int before = width / 2;
  const int after = width - before;
  // With width 3, before is 1 and after is 2, so the dot covers x-1..x+1. With width 2, it covers
  // x-1..x.
  auto dot = [&](int x, int y) {
    if (width == 1) {
      PutPixel(image, clip, x, y, pixel);
    } else {
      FillSolid(image, clip, RECT{x - before, y - before, x + after, y + after}, pixel);
    }
  };
  // Bresenham's line algorithm for every octant. dy is kept negative, so a single error term
  // decides both the x step and the y step.
  const int dx = std::abs(x1 - x0);
  const int dy = -std::abs(y1 - y0);
  const int sx = x0 < x1 ? 1 : -1;
  const int sy = y0 < y1 ? 1 : -1;
  int err = dx + dy;
  int x = x0;
  int y = y0;
  for (;;) {
    const bool atEnd = x == x1 && y == y1;
    // The test comes before drawing, so with skipEnd the loop stops short of the end point.
    if (atEnd && skipEnd) break;
    dot(x, y);
    if (atEnd) break;
    const int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y += sy;
    }
  }
}

void BlendMask(Image& image, const RECT& clip, int x, int y, const std::uint8_t* mask, int width, int height, int pitch,
               std::uint32_t pixel) {
  const RECT r = Clipped(image, clip, RECT{x, y, x + width, y + height});
  for (int py = r.top; py < r.bottom; ++py) {
    // The mask is indexed relative to (x, y), with `pitch` bytes per mask row. Zero coverage
    // leaves the pixel untouched.
    const std::uint8_t* row = mask + static_cast<std::ptrdiff_t>(py - y) * pitch;
    for (int px = r.left; px < r.right; ++px) {
      const unsigned a = row[px - x];
      if (a) image.At(px, py) = Mix(image.At(px, py), pixel, a);
    }
  }
}

void CopyBlock(Image& dst, const RECT& clip, int dx, int dy, int w, int h, const Image& src, int sx, int sy, DWORD rop) {
  RECT r = Clipped(dst, clip, RECT{dx, dy, dx + w, dy + h});
  // Keep to the source's bounds as well.
  r.left = std::max<LONG>(r.left, dx - sx);
  r.top = std::max<LONG>(r.top, dy - sy);
  r.right = std::min<LONG>(r.right, dx + (src.width - sx));
  r.bottom = std::min<LONG>(r.bottom, dy + (src.height - sy));
  if (r.right <= r.left || r.bottom <= r.top) return;
  // The copy reads from a snapshot, so overlapping areas read the original pixels. The recursive
  // call gets a different object and goes straight to the loop.
  if (&dst == &src) {
    // Overlapping copy inside one image.
    Image copy = src;
    CopyBlock(dst, clip, dx, dy, w, h, copy, sx, sy, rop);
    return;
  }
  for (int y = r.top; y < r.bottom; ++y) {
    for (int x = r.left; x < r.right; ++x) {
      dst.At(x, y) = Combine(dst.At(x, y), src.At(x - dx + sx, y - dy + sy), rop);
    }
  }
}

void StretchBlock(Image& dst, const RECT& clip, const RECT& dstRect, const Image& src, const RECT& srcRect, DWORD rop) {
  const int dw = dstRect.right - dstRect.left;
  const int dh = dstRect.bottom - dstRect.top;
  const int sw = srcRect.right - srcRect.left;
  const int sh = srcRect.bottom - srcRect.top;
  if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0) return;
  const RECT r = Clipped(dst, clip, dstRect);
  for (int y = r.top; y < r.bottom; ++y) {
    // For example, a destination 10 rows high drawn from 5 source rows maps destination row offset
    // 7 to source row 7*5/10 = 3.
    const int syy = srcRect.top + static_cast<int>(static_cast<long long>(y - dstRect.top) * sh / dh);
    // Rows and columns that fall outside the source leave the destination pixel unchanged.
    if (syy < 0 || syy >= src.height) continue;
    for (int x = r.left; x < r.right; ++x) {
      const int sxx = srcRect.left + static_cast<int>(static_cast<long long>(x - dstRect.left) * sw / dw);
      if (sxx < 0 || sxx >= src.width) continue;
      dst.At(x, y) = Combine(dst.At(x, y), src.At(sxx, syy), rop);
    }
  }
}

void BlendImage(Image& dst, const RECT& clip, const RECT& dstRect, const Image& argb) {
  const int dw = dstRect.right - dstRect.left;
  const int dh = dstRect.bottom - dstRect.top;
  if (dw <= 0 || dh <= 0 || argb.width <= 0 || argb.height <= 0) return;
  const RECT r = Clipped(dst, clip, dstRect);
  for (int y = r.top; y < r.bottom; ++y) {
    const int sy = static_cast<int>(static_cast<long long>(y - dstRect.top) * argb.height / dh);
    for (int x = r.left; x < r.right; ++x) {
      const int sx = static_cast<int>(static_cast<long long>(x - dstRect.left) * argb.width / dw);
      const std::uint32_t p = argb.At(sx, sy);
      // The alpha of each pixel comes from the top byte of the source pixel.
      dst.At(x, y) = Mix(dst.At(x, y), p, p >> 24);
    }
  }
}

}  // namespace quillo::win::detail
