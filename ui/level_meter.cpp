/*
 * Implements a window class with no object behind it, so every value lives in the window's extra
 * bytes. WM_CREATE loads the two tile bitmaps and makes pattern brushes from them; WM_DESTROY
 * deletes these. WM_PAINT draws one horizontal band per channel. SetMeterLevels writes the clamped
 * levels into their slots and invalidates only the strips that changed, or the whole client area
 * when the channel count changes. Painting reads the levels back through MeterLevel.
 */
#include "ui/level_meter.h"

#include <algorithm>

#include "platform/win/win.h"
#include "ui/db_scale.h"

namespace quillo {

using namespace win;

namespace {

// Extra bytes: the channel count (low 16 bits used), one level slot per
// channel, then the two tile bitmaps and the pattern brushes made from them.
constexpr int kCountOffset = 0;
// With 8-byte pointers the bitmaps sit at 16 and 24 and the brushes at 32 and 40, ending at 48;
// with 4-byte pointers they end at 32. Both fit in the 64 extra bytes.
constexpr int kLevelOffset = 4;
constexpr int kGreenBitmapOffset = kLevelOffset + 4 * kMeterMaxChannels;
constexpr int kRedBitmapOffset = kGreenBitmapOffset + static_cast<int>(sizeof(LONG_PTR));
constexpr int kGreenBrushOffset = kRedBitmapOffset + static_cast<int>(sizeof(LONG_PTR));
constexpr int kRedBrushOffset = kGreenBrushOffset + static_cast<int>(sizeof(LONG_PTR));
static_assert(kRedBrushOffset + static_cast<int>(sizeof(LONG_PTR)) <= kMeterExtraBytes);

// A 9 x 32 tile: the top row black, then columns of one black and two lit
// pixels, so that a filled bar reads as a row of thin LED segments.
constexpr int kTileWidth = 9;
// Nine is a multiple of three, so tiling repeats the segment pattern across tile edges without a
// seam.
constexpr int kTileHeight = 32;

Image LedTile(std::uint32_t lit) {
  Image tile(kTileWidth, kTileHeight, 0);
  for (int y = 1; y < kTileHeight; ++y) {
    for (int x = 0; x < kTileWidth; ++x) {
      if (x % 3 != 0) tile.At(x, y) = lit;
    }
  }
  return tile;
}

// A bitmap that loads means a resource already exists; only its presence matters, so the handle is
// deleted at once.
void RegisterTileUnlessPresent(const char* name, std::uint32_t lit) {
  if (HBITMAP existing = LoadBitmap(name)) {
    DeleteObject(existing);
    return;
  }
  RegisterBitmapResource(name, LedTile(lit));
}

template <typename T>
T* Stored(HWND hwnd, int offset) {
  return reinterpret_cast<T*>(GetWindowLongPtr(hwnd, offset));
}

// Only the low 16 bits are used, capped at kMeterMaxChannels, so the count never reaches past the
// three level slots.
int StoredCount(HWND hwnd) { return std::min<int>(LOWORD(static_cast<DWORD>(GetWindowLong(hwnd, kCountOffset))), kMeterMaxChannels); }

// The band of channel `c` of `n`, from the top edge to the last row but one.
int BandTop(int c, int n, int ym) { return c * ym / n; }

void Fill(HDC dc, int left, int top, int right, int bottom, HBRUSH brush) {
  const RECT r{left, top, right, bottom};
  FillRect(dc, &r, brush);
}

// For xm = 192, zero is 36 × 192 / 48 = 144. Level −12 ends at 96 (green 0..96, then black up to
// 192). Level +6 ends at 168 (green 0..144, red 144..168, then black). Every fill is clipped to
// the update rectangle's left and right, and the brush origin is put at the band's top, so each
// band starts with the tile's black top row.
void PaintChannel(HDC dc, const RECT& u, int c, int n, int level, int xm, int ym, HBRUSH green, HBRUSH red) {
  const int top = BandTop(c, n, ym);
  const int bottom = BandTop(c + 1, n, ym);
  const int zero = ScaleX(0, xm);
  const int end = ScaleX(level, xm);
  const int greenEnd = level < 0 ? end : zero;
  if (u.left < greenEnd) {
    SetBrushOrgEx(dc, 0, top, nullptr);
    Fill(dc, std::max<int>(0, u.left), top, std::min<int>(greenEnd, u.right), bottom, green);
  }
  if (level > 0 && u.left < end && zero < u.right) {
    SetBrushOrgEx(dc, 0, top, nullptr);
    Fill(dc, std::max<int>(zero, u.left), top, std::min<int>(end, u.right), bottom, red);
  }
  const int lit = level > 0 ? end : greenEnd;
  if (lit < u.right) {
    // The unlit part stops at xm, leaving that column for the white line.
    Fill(dc, std::max<int>(lit, u.left), top, std::min<int>(u.right, xm), bottom, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  }
}

void PaintMeter(HWND hwnd) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  RECT client;
  GetClientRect(hwnd, &client);
  const int xm = client.right - 1;
  const int ym = client.bottom - 1;
  const RECT& u = ps.rcPaint;
  const int n = StoredCount(hwnd);
  if (!IsWindowEnabled(hwnd)) {
    FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
  } else if (n == 0) {
    FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  } else {
    auto* green = Stored<Brush>(hwnd, kGreenBrushOffset);
    auto* red = Stored<Brush>(hwnd, kRedBrushOffset);
    for (int c = 0; c < n; ++c) PaintChannel(dc, u, c, n, MeterLevel(hwnd, c), xm, ym, green, red);
  }
  // The white line along the bottom row and right column is drawn only when the update rectangle
  // reaches the bottom row.
  if (u.bottom > ym) {
    HGDIOBJ old = SelectObject(dc, GetStockObject(WHITE_PEN));
    MoveToEx(dc, 0, ym, nullptr);
    LineTo(dc, xm, ym);
    LineTo(dc, xm, 0);
    SelectObject(dc, old);
  }
  EndPaint(hwnd, &ps);
}

void CreateDrawingObjects(HWND hwnd) {
  HBITMAP green = LoadBitmap(kGreenTileResource);
  HBITMAP red = LoadBitmap(kRedTileResource);
  SetWindowLongPtr(hwnd, kGreenBitmapOffset, reinterpret_cast<LONG_PTR>(green));
  SetWindowLongPtr(hwnd, kRedBitmapOffset, reinterpret_cast<LONG_PTR>(red));
  SetWindowLongPtr(hwnd, kGreenBrushOffset, reinterpret_cast<LONG_PTR>(green ? CreatePatternBrush(green) : nullptr));
  SetWindowLongPtr(hwnd, kRedBrushOffset, reinterpret_cast<LONG_PTR>(red ? CreatePatternBrush(red) : nullptr));
}

// Each slot is zeroed after its object is deleted, so a second call deletes nothing.
void DeleteDrawingObjects(HWND hwnd) {
  for (int offset : {kGreenBrushOffset, kRedBrushOffset}) {
    if (HBRUSH brush = Stored<Brush>(hwnd, offset)) DeleteObject(brush);
    SetWindowLongPtr(hwnd, offset, 0);
  }
  for (int offset : {kGreenBitmapOffset, kRedBitmapOffset}) {
    if (HBITMAP bitmap = Stored<Bitmap>(hwnd, offset)) DeleteObject(bitmap);
    SetWindowLongPtr(hwnd, offset, 0);
  }
}

LRESULT MeterProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE: CreateDrawingObjects(hwnd); return 0;
    case WM_DESTROY: DeleteDrawingObjects(hwnd); return 0;
    // The whole meter is repainted, because a disabled meter is drawn entirely gray.
    case WM_ENABLE: InvalidateRect(hwnd, nullptr, false); return 0;
    case WM_PAINT: PaintMeter(hwnd); return 0;
    default: return DefWindowProc(hwnd, message, wParam, lParam);
  }
}

}  // namespace

void RegisterLevelMeterClass() {
  RegisterTileUnlessPresent(kGreenTileResource, Pixel(0, 255, 0));
  RegisterTileUnlessPresent(kRedTileResource, Pixel(255, 0, 0));
  WNDCLASS wc;
  // Redrawing the whole client on every resize is needed, because band edges and scale positions
  // depend on the size.
  wc.style = CS_HREDRAW | CS_VREDRAW | CS_PARENTDC;
  wc.lpfnWndProc = MeterProc;
  wc.cbWndExtra = kMeterExtraBytes;
  wc.lpszClassName = kLevelMeterClass;
  RegisterClass(wc);
}

void SetMeterLevels(HWND meter, int channelCount, const std::int8_t* levels) {
  if (!meter || !IsWindow(meter)) return;
  const int n = std::clamp(channelCount, 0, kMeterMaxChannels);
  RECT client;
  GetClientRect(meter, &client);
  const int xm = client.right - 1;
  const int ym = client.bottom - 1;
  for (int c = 0; c < n; ++c) {
    // Silence at −127 clamps to −36, the empty bar. The slot is written even when the value is
    // unchanged; channels at or above n keep their old values.
    const int level = ClampToScale(levels[c]);
    const int previous = MeterLevel(meter, c);
    SetWindowLong(meter, kLevelOffset + 4 * c, level);
    if (level == previous) continue;
    // The strip runs from the lower to the higher x, plus one pixel. With xm = 192, going from −12
    // to 0 invalidates x 96..145 of that channel's band.
    const RECT strip{ScaleX(std::min(level, previous), xm), BandTop(c, n, ym), ScaleX(std::max(level, previous), xm) + 1,
                     BandTop(c + 1, n, ym)};
    InvalidateRect(meter, &strip, false);
  }
  if (StoredCount(meter) != n) {
    SetWindowLong(meter, kCountOffset, n);
    InvalidateRect(meter, nullptr, false);
  }
}

int MeterChannelCount(HWND meter) { return StoredCount(meter); }

int MeterLevel(HWND meter, int channel) {
  if (channel < 0 || channel >= kMeterMaxChannels) return kScaleMinDb;
  // Only the low byte is read, sign-extended: −12 is stored as 0xFFFFFFF4, masked to 0xF4 and read
  // back as −12. A channel out of range reads as the scale minimum.
  return static_cast<std::int8_t>(GetWindowLong(meter, kLevelOffset + 4 * channel) & 0xFF);
}

}  // namespace quillo
