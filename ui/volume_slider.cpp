/*
 * Implements a slider window class with no C++ object. The value and limits sit in the window's
 * extra bytes as signed 8-bit values, and each paint records where the thumb went for mouse
 * hit-tests. Painting splits the track at zero and at the value, then draws the thumb over it.
 * Hovering the thumb or pressing the button captures the mouse, and moves with the button held set
 * the value from x and notify the parent.
 */
#include "ui/volume_slider.h"

#include <algorithm>
#include <cstdint>

#include "platform/win/win.h"
#include "ui/db_scale.h"

namespace quillo {

using namespace win;

namespace {

// Extra words: value, maximum, minimum, two unused words, then the thumb's
// left, top and bottom edges as drawn last (for hit-testing).
constexpr int kMaximumOffset = 4;
constexpr int kMinimumOffset = 8;
constexpr int kThumbLeftOffset = 20;
constexpr int kThumbTopOffset = 24;
constexpr int kThumbBottomOffset = 28;
constexpr int kThumbWidth = 12;

constexpr COLORREF kDisabled = RGB(128, 128, 128);
constexpr COLORREF kBelowZeroFill = RGB(153, 204, 102);
constexpr COLORREF kBelowZeroLine = RGB(102, 153, 51);
constexpr COLORREF kAboveZeroFill = RGB(192, 0, 85);
constexpr COLORREF kAboveZeroLine = RGB(135, 10, 22);
constexpr COLORREF kRestFill = RGB(167, 174, 166);
constexpr COLORREF kRestLine = RGB(113, 123, 111);
constexpr COLORREF kThumbActive = RGB(204, 204, 204);
constexpr COLORREF kThumbIdle = RGB(230, 230, 230);
constexpr COLORREF kThumbShadow = RGB(75, 81, 84);
constexpr COLORREF kThumbTop = RGB(113, 123, 111);
constexpr COLORREF kThumbGrip = RGB(136, 143, 147);

int Word8(HWND hwnd, int offset) { return static_cast<std::int8_t>(GetWindowLong(hwnd, offset) & 0xFF); }
int Word16(HWND hwnd, int offset) { return static_cast<std::int16_t>(GetWindowLong(hwnd, offset) & 0xFFFF); }

struct Limits {
  int minimum;
  int maximum;
  // The range is at least 1, so the divisions below never divide by zero, even with equal or
  // reversed limits.
  int Range() const { return std::max(maximum - minimum, 1); }
};

Limits LimitsOf(HWND hwnd) { return Limits{Word8(hwnd, kMinimumOffset), Word8(hwnd, kMaximumOffset)}; }

// One-pixel lines in one colour, and solid fills.
class Strokes {
 public:
  Strokes(HDC dc, COLORREF color) : dc_(dc), pen_(CreatePen(PS_SOLID, 1, color)), old_(SelectObject(dc, pen_)) {}
  ~Strokes() {
    SelectObject(dc_, old_);
    DeleteObject(pen_);
  }
  Strokes(const Strokes&) = delete;
  Strokes& operator=(const Strokes&) = delete;
  Strokes& From(int x, int y) {
    MoveToEx(dc_, x, y, nullptr);
    return *this;
  }
  Strokes& To(int x, int y) {
    LineTo(dc_, x, y);
    return *this;
  }
  // A row from x0 up to, not including, x1.
  void Row(int y, int x0, int x1) { From(x0, y).To(x1, y); }

 private:
  HDC dc_;
  HPEN pen_;
  HGDIOBJ old_;
};

void Fill(HDC dc, int left, int top, int right, int bottom, COLORREF color) { FillSolidRect(dc, RECT{left, top, right, bottom}, color); }

RECT ThumbRect(HWND hwnd) {
  const int left = Word16(hwnd, kThumbLeftOffset);
  // One pixel is added to the right and bottom because PtInRect excludes those edges, so the
  // thumb's last column and row still hit.
  return RECT{left, Word16(hwnd, kThumbTopOffset), left + kThumbWidth + 1, Word16(hwnd, kThumbBottomOffset) + 1};
}

bool InThumb(HWND hwnd, int x, int y) { return PtInRect(ThumbRect(hwnd), POINT{x, y}); }

void PaintSlider(HWND hwnd) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  RECT client;
  GetClientRect(hwnd, &client);
  const int w = client.right;
  const int h = client.bottom;
  const RECT& u = ps.rcPaint;
  const Limits limits = LimitsOf(hwnd);
  const int value = GetSliderValue(hwnd);
  const int s = w - 1;
  // Example with limits -36 and 12 and width 97: s is 96 and Range is 48. Value 0 gives vx 72 and
  // z = -(-36*96/48) = 72, while value -12 gives vx 48.
  const int vx = (value - limits.minimum) * s / limits.Range();
  const int z = -(limits.minimum * s / limits.Range());
  // e ends the below-zero part: the zero point for non-negative values, otherwise the value
  // itself.
  const int e = value >= 0 ? z : vx;
  const bool enabled = IsWindowEnabled(hwnd);
  auto shade = [enabled](COLORREF color) { return enabled ? color : kDisabled; };

  if (e > u.left) {
    Fill(dc, 0, 2, e, h - 2, shade(kBelowZeroFill));
    Strokes line(dc, shade(kBelowZeroLine));
    line.Row(1, e - 1, 0);
    line.From(e - 1, 0).To(0, 0).To(0, h - 1).To(e, h - 1);
    line.Row(h - 2, 0, e);
  }
  // This part spans from zero to the value and appears only for non-negative values. At value 0 it
  // is one pixel wide, starting at z-1.
  if (value >= 0 && vx > u.left && z - 1 < u.right) {
    Fill(dc, z - 1, 2, vx, h - 2, shade(kAboveZeroFill));
    Strokes line(dc, shade(kAboveZeroLine));
    for (int y : {0, 1, h - 2, h - 1}) line.Row(y, z - 1, vx);
  }
  if (vx < u.right) {
    Fill(dc, vx - 1, 2, w - 1, h - 2, shade(kRestFill));
    Strokes line(dc, shade(kRestLine));
    line.From(vx - 1, 0).To(w - 1, 0).To(w - 1, h - 1).To(vx - 2, h - 1);
    line.Row(1, vx - 1, w - 1);
    line.Row(h - 2, vx - 1, w - 1);
  }

  int left = vx - kThumbWidth / 2;
  // The 12-pixel thumb is centred on vx, pushed left near the right end, and kept at least 1 pixel
  // from the left; vx 72 gives 66..78.
  if (vx + kThumbWidth / 2 >= w - 1) left = w - kThumbWidth - 2;
  if (left <= 0) left = 1;
  const int right = left + kThumbWidth;
  const bool active = GetCapture() == hwnd || GetFocus() == hwnd;
  Fill(dc, left, 1, right - 1, h - 1, active ? kThumbActive : kThumbIdle);
  // The drawn position is saved for ThumbRect, so hit-tests follow the last paint rather than the
  // current value.
  SetWindowLong(hwnd, kThumbLeftOffset, left);
  SetWindowLong(hwnd, kThumbTopOffset, 1);
  SetWindowLong(hwnd, kThumbBottomOffset, h - 1);
  {
    Strokes edge(dc, shade(kThumbShadow));
    edge.From(right - 1, 0).To(right - 1, h - 1).To(left - 1, h - 1);
  }
  {
    Strokes edge(dc, shade(kThumbTop));
    edge.Row(0, left, right - 1);
  }
  {
    Strokes grip(dc, shade(kThumbGrip));
    for (int x : {left + 4, left + 6}) grip.From(x, 4).To(x, h - 4);
  }
  EndPaint(hwnd, &ps);
}

void TakeCapture(HWND hwnd) {
  SetCapture(hwnd);
  HCURSOR hand = LoadCursor(IDC_HAND);
  // The vertical size cursor is the fallback when the hand cannot be loaded. The thumb is then
  // repainted in its active colour.
  SetCursor(hand ? hand : LoadCursor(IDC_SIZENS));
  const RECT thumb = ThumbRect(hwnd);
  InvalidateRect(hwnd, &thumb, false);
}

void Release(HWND hwnd) {
  if (GetCapture() != hwnd) return;
  ReleaseCapture();
  const RECT thumb = ThumbRect(hwnd);
  InvalidateRect(hwnd, &thumb, false);
}

void OnMouseMove(HWND hwnd, WPARAM buttons, int x, int y) {
  if (GetCapture() != hwnd) {
    // Hovering the thumb captures the mouse without a click, so later moves reach the slider even
    // outside it.
    if (InThumb(hwnd, x, y)) TakeCapture(hwnd);  // hover
    return;
  }
  // Dragging needs exactly the left button, with no other button or modifier flag set.
  if (buttons == MK_LBUTTON) {
    RECT client;
    GetClientRect(hwnd, &client);
    const int width = std::max<int>(client.right, 1);
    const Limits limits = LimitsOf(hwnd);
    const int previous = GetSliderValue(hwnd);
    // x maps linearly over the width. With limits -36..12, width 96 and x 48, the value is -36 +
    // 48*48/96 = -12. SetSliderValue clamps the result, and the parent hears only of real changes.
    SetSliderValue(hwnd, limits.minimum + (limits.maximum - limits.minimum) * std::clamp(x, 0, width) / width);
    if (GetSliderValue(hwnd) != previous) {
      PostMessage(GetParent(hwnd), WM_COMMAND, MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(hwnd)), EN_CHANGE),
                  reinterpret_cast<LPARAM>(hwnd));
    }
  } else if (!(buttons & MK_LBUTTON) && !InThumb(hwnd, x, y)) {
    Release(hwnd);
  }
}

LRESULT SliderProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      // The limits are written once here and nothing later changes them.
      SetWindowLong(hwnd, kMaximumOffset, kScaleMaxDb);
      SetWindowLong(hwnd, kMinimumOffset, kScaleMinDb);
      return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_ENABLE: InvalidateRect(hwnd, nullptr, false); return 0;
    case WM_SIZE: return 0;
    case WM_PAINT: PaintSlider(hwnd); return 0;
    case WM_KEYDOWN:
      if (wParam == VK_ADD || wParam == VK_SUBTRACT) {
        // Keypad steps go through SetSliderValue, so they clamp and repaint but send no
        // notification.
        SetSliderValue(hwnd, GetSliderValue(hwnd) + (wParam == VK_ADD ? 1 : -1));
        return 0;
      }
      return DefWindowProc(hwnd, message, wParam, lParam);
    case WM_LBUTTONDOWN: TakeCapture(hwnd); return 0;
    case WM_LBUTTONUP: Release(hwnd); return 0;
    case WM_MOUSEMOVE: OnMouseMove(hwnd, wParam, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)); return 0;
    default: return DefWindowProc(hwnd, message, wParam, lParam);
  }
}

}  // namespace

void RegisterVolumeSliderClass() {
  WNDCLASS wc;
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = SliderProc;
  wc.cbWndExtra = kSliderExtraBytes;
  wc.hCursor = LoadCursor(IDC_ARROW);
  wc.lpszClassName = kVolumeSliderClass;
  RegisterClass(wc);
}

void SetSliderValue(HWND slider, int value) {
  if (!slider || !IsWindow(slider)) return;
  const Limits limits = LimitsOf(slider);
  // The upper bound is kept at or above the minimum, so std::clamp always gets a valid range.
  const int next = std::clamp(value, limits.minimum, std::max(limits.minimum, limits.maximum));
  const int previous = GetSliderValue(slider);
  SetWindowLong(slider, kSliderValueOffset, next);
  RECT client;
  GetClientRect(slider, &client);
  const int x0 = 1;
  const int span = client.right - 2;
  // The columns between the old and new value are invalidated, widened by a thumb width on each
  // side so both thumb images are covered.
  const RECT strip{x0 + span * (std::min(next, previous) - limits.minimum) / limits.Range() - kThumbWidth, 0,
                   x0 + span * (std::max(next, previous) - limits.minimum) / limits.Range() + kThumbWidth, client.bottom};
  InvalidateRect(slider, &strip, false);
}

int GetSliderValue(HWND slider) { return Word8(slider, kSliderValueOffset); }

}  // namespace quillo
