// msctls_updown32: two arrows that step a value, faster the longer an arrow
// is held (acceleration table), optionally shown in a buddy edit box.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "platform/win/controls/control_support.h"
#include "platform/win/geometry.h"
#include "platform/win/input.h"
#include "platform/win/keys.h"
#include "platform/win/message_loop.h"
#include "platform/win/paint.h"
#include "platform/win/scroll_bar_painter.h"
#include "platform/win/timers.h"
#include "platform/win/window.h"

namespace quillo::win::detail {

namespace {

// Timer id for auto-repeat: the first repeat comes 500 ms after the press, later ones every 100
// ms.
constexpr UINT_PTR kRepeatTimer = 1;
constexpr UINT kFirstRepeatMs = 500;
constexpr UINT kRepeatMs = 100;
// Window properties on the buddy: the window procedure it had before subclassing, and the up-down
// control that owns it.
constexpr const char* kBuddyProcProperty = "UpDownPrevProc";
constexpr const char* kBuddyOwnerProperty = "UpDownControl";
// Internal: step from the buddy's arrow keys (wParam 1 up, 0 down).
constexpr UINT kStepMessage = WM_USER + 200;
// Internal: the buddy moved (wParam 0) or changed size (wParam 1).
constexpr UINT kBuddyMovedMessage = WM_USER + 201;

class UpDownState final : public WindowExtension {
 public:
  // low may exceed high; "up" always moves the position toward high.
  int low = 0;
  int high = 100;
  int pos = 0;
  // Pairs of seconds held and increment; the default steps by 1 from the start.
  std::vector<UDACCEL> accel{UDACCEL{0, 1}};
  HWND buddy = nullptr;
  // 0 means no arrow is held; the value matches the part number used by Paint.
  int pressed = 0;  // 1 up, 2 down
  std::int64_t pressTime = 0;
  // Guards Align against re-entry through the WM_MOVE, WM_SIZE and buddy notices that its own
  // SetWindowPos calls cause.
  bool aligning = false;  // moving itself or the buddy: the moves it causes are its own
};

DWORD StyleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE)); }

// The last entry whose seconds have passed gives the increment, so the table is expected in
// ascending order. With {0,1},{2,5},{5,20} and 3000 ms held the result is 5; an empty table gives
// 1.
int Increment(const UpDownState& s, std::int64_t heldMs) {
  UINT inc = s.accel.empty() ? 1 : s.accel.front().nInc;
  for (const UDACCEL& a : s.accel) {
    if (heldMs >= static_cast<std::int64_t>(a.nSec) * 1000) inc = a.nInc;
  }
  return static_cast<int>(inc);
}

void ShowInBuddy(HWND hwnd, const UpDownState& s) {
  // The position is written as decimal text, and only with UDS_SETBUDDYINT.
  if (s.buddy && (StyleOf(hwnd) & UDS_SETBUDDYINT)) SetWindowText(s.buddy, std::to_string(s.pos));
}

// Reads the buddy's number, as the position the user may have typed.
void ReadBuddy(HWND hwnd, UpDownState& s) {
  // The whole text must be a number: empty text or "12a" leaves the position unchanged. A parsed
  // value is clamped into the range.
  if (!s.buddy || !(StyleOf(hwnd) & UDS_SETBUDDYINT)) return;
  const std::string text = GetWindowText(s.buddy);
  char* end = nullptr;
  const long value = std::strtol(text.c_str(), &end, 10);
  if (end != text.c_str() && *end == '\0') {
    s.pos = std::clamp(static_cast<int>(value), std::min(s.low, s.high), std::max(s.low, s.high));
  }
}

// Moves the position one step, asks the parent, then reports it. With range 0..10, position 9 and
// increment 5, up gives 14, which clamps to 10, or wraps to 0 under UDS_WRAP.
void Step(HWND hwnd, bool up, int increment) {
  auto* s = ExtensionOf<UpDownState>(hwnd);
  // A range with low equal to high has nowhere to go.
  if (!s || s->low == s->high) return;
  // The buddy is read first so a number the user typed is the base of the step.
  ReadBuddy(hwnd, *s);
  const int direction = (s->high >= s->low) == up ? 1 : -1;
  const int lo = std::min(s->low, s->high);
  const int hi = std::max(s->low, s->high);
  // Computed in 64 bits so position plus increment cannot overflow before clamping.
  long long next = static_cast<long long>(s->pos) + static_cast<long long>(direction) * increment;
  if (StyleOf(hwnd) & UDS_WRAP) {
    if (next > hi) next = lo;
    if (next < lo) next = hi;
  } else {
    next = std::clamp<long long>(next, lo, hi);
  }
  // No change, no notice: a step held against the limit sends nothing.
  if (next == s->pos) return;
  NMUPDOWN nm;
  nm.iPos = s->pos;
  nm.iDelta = static_cast<int>(next - s->pos);
  // A nonzero reply to UDN_DELTAPOS cancels the step.
  if (NotifyParent(hwnd, &nm.hdr, UDN_DELTAPOS) != 0) return;
  // The state is fetched again because the parent's handler may have destroyed the control.
  if (!(s = ExtensionOf<UpDownState>(hwnd))) return;
  s->pos = static_cast<int>(next);
  ShowInBuddy(hwnd, *s);
  if (HWND parent = GetParent(hwnd)) {
    SendMessage(parent, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, static_cast<WORD>(s->pos)), reinterpret_cast<LPARAM>(hwnd));
  }
}

// Ends a press: stops the timer, gives up capture, repaints and sends SB_ENDSCROLL with the final
// position.
void Release(HWND hwnd, UpDownState* s) {
  if (!s->pressed) return;
  s->pressed = 0;
  KillTimer(hwnd, kRepeatTimer);
  if (GetCapture() == hwnd) ReleaseCapture();
  InvalidateRect(hwnd, nullptr, false);
  if (HWND parent = GetParent(hwnd)) SendMessage(parent, WM_VSCROLL, MAKEWPARAM(SB_ENDSCROLL, static_cast<WORD>(s->pos)), reinterpret_cast<LPARAM>(hwnd));
}

// Subclass procedure installed on the buddy; everything it does not consume goes to the buddy's
// previous procedure.
LRESULT BuddyProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto previous = reinterpret_cast<WNDPROC>(GetProp(hwnd, kBuddyProcProperty));
  auto owner = static_cast<HWND>(GetProp(hwnd, kBuddyOwnerProperty));
  // Up and down keys are taken from the buddy only when the control has UDS_ARROWKEYS.
  if (message == WM_KEYDOWN && (wParam == VK_UP || wParam == VK_DOWN) && IsWindow(owner) && (StyleOf(owner) & UDS_ARROWKEYS)) {
    SendMessage(owner, kStepMessage, wParam == VK_UP ? 1 : 0, 0);
    return 0;
  }
  if ((message == WM_SIZE || message == WM_MOVE) && IsWindow(owner)) {
    // The buddy's own handling runs first so its new rectangle is in place before the control
    // aligns to it.
    const LRESULT result = previous ? CallWindowProc(previous, hwnd, message, wParam, lParam) : DefWindowProc(hwnd, message, wParam, lParam);
    SendMessage(owner, kBuddyMovedMessage, message == WM_SIZE ? 1 : 0, 0);
    return result;
  }
  // On the buddy's final message the properties are removed and its previous procedure is
  // restored, then that procedure gets the message.
  if (message == WM_NCDESTROY) {
    RemoveProp(hwnd, kBuddyProcProperty);
    RemoveProp(hwnd, kBuddyOwnerProperty);
    if (previous) SetWindowLongPtr(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
  }
  return previous ? CallWindowProc(previous, hwnd, message, wParam, lParam) : DefWindowProc(hwnd, message, wParam, lParam);
}

// Sits the control at the buddy's edge. With `shrink` the buddy first gives
// up the control's width (at attach time, and when something else, such as
// the re-layout after a turn of the screen, gave the buddy a new size).
void Align(HWND hwnd, UpDownState& s, bool shrink) {
  const DWORD style = StyleOf(hwnd);
  // Nothing to do without a live buddy or an alignment style, or while an alignment is already
  // running.
  if (!s.buddy || !IsWindow(s.buddy) || !(style & (UDS_ALIGNRIGHT | UDS_ALIGNLEFT)) || s.aligning) return;
  s.aligning = true;
  RECT b;
  GetWindowRect(s.buddy, &b);
  POINT corner{b.left, b.top};
  ScreenToClient(GetParent(hwnd), &corner);
  RECT mine;
  GetWindowRect(hwnd, &mine);
  // The control is at least kScrollBarWidth wide.
  const int width = std::max<int>(RectWidth(mine), kScrollBarWidth);
  // With shrink, a 100-wide buddy and a 16-wide control give the buddy 84 pixels, clamped at zero
  // for narrow buddies.
  const int buddyWidth = shrink ? std::max(0, static_cast<int>(RectWidth(b)) - width) : static_cast<int>(RectWidth(b));
  if (style & UDS_ALIGNRIGHT) {
    if (shrink) SetWindowPos(s.buddy, nullptr, corner.x, corner.y, buddyWidth, RectHeight(b), SWP_NOZORDER | SWP_NOACTIVATE);
    SetWindowPos(hwnd, nullptr, corner.x + buddyWidth, corner.y, width, RectHeight(b), SWP_NOZORDER | SWP_NOACTIVATE);
  } else {
    // Left alignment without shrink puts the control just outside the buddy's left edge; with
    // shrink the control takes that edge and the buddy moves right by its width.
    const int left = shrink ? corner.x : corner.x - width;
    SetWindowPos(hwnd, nullptr, left, corner.y, width, RectHeight(b), SWP_NOZORDER | SWP_NOACTIVATE);
    if (shrink) SetWindowPos(s.buddy, nullptr, left + width, corner.y, buddyWidth, RectHeight(b), SWP_NOZORDER | SWP_NOACTIVATE);
  }
  // Fetched again because the moves may have destroyed the control.
  if (UpDownState* still = ExtensionOf<UpDownState>(hwnd)) still->aligning = false;
}

// Stores the buddy, fits the control to it and subclasses it; the property check keeps a buddy
// from being subclassed twice.
void AttachBuddy(HWND hwnd, UpDownState& s, HWND buddy) {
  s.buddy = buddy;
  if (!buddy) return;
  const DWORD style = StyleOf(hwnd);
  Align(hwnd, s, true);
  // Subclassing is needed only for arrow keys or alignment; a plain UDS_SETBUDDYINT buddy is left
  // alone.
  if ((style & (UDS_ARROWKEYS | UDS_ALIGNRIGHT | UDS_ALIGNLEFT)) && !GetProp(buddy, kBuddyProcProperty)) {
    SetProp(buddy, kBuddyOwnerProperty, hwnd);
    SetProp(buddy, kBuddyProcProperty, reinterpret_cast<HANDLE>(SetWindowLongPtr(buddy, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(BuddyProc))));
  }
}

void Paint(HWND hwnd, const UpDownState& s) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  const RECT client = ClientRect(hwnd);
  const bool enabled = IsWindowEnabled(hwnd);
  // The upper half is the up arrow and the lower half the down arrow; a height of 21 splits at 10.
  // The held half is drawn in the shadow colour.
  const int middle = RectHeight(client) / 2;
  const RECT up{0, 0, client.right, middle};
  const RECT down{0, middle, client.right, client.bottom};
  for (int part = 1; part <= 2; ++part) {
    const RECT& r = part == 1 ? up : down;
    FillSolidRect(dc, r, s.pressed == part ? GetSysColor(COLOR_BTNSHADOW) : GetSysColor(COLOR_BTNFACE));
    Frame(dc, r, GetSysColor(enabled ? COLOR_WINDOWFRAME : COLOR_GRAYTEXT));
    DrawArrowGlyph(dc, r, part == 1, enabled ? GetSysColor(COLOR_BTNTEXT) : GetSysColor(COLOR_GRAYTEXT));
  }
  EndPaint(hwnd, &ps);
}

LRESULT UpDownProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* s = ExtensionOf<UpDownState>(hwnd);
  // Before WM_CREATE and after the state is gone, messages go to DefWindowProc, so the cases below
  // may use s.
  if (!s && message != WM_CREATE) return DefWindowProc(hwnd, message, wParam, lParam);
  switch (message) {
    case WM_CREATE: {
      auto* state = AttachExtension<UpDownState>(hwnd);
      // UDS_AUTOBUDDY takes the window just before this one in z-order.
      if (StyleOf(hwnd) & UDS_AUTOBUDDY) AttachBuddy(hwnd, *state, GetWindow(hwnd, GW_HWNDPREV));
      return 0;
    }
    case WM_PAINT: Paint(hwnd, *s); return 0;
    case WM_ERASEBKGND: return 1;
    // Only a change of the buddy's size makes it give up the control's width again.
    case kBuddyMovedMessage: Align(hwnd, *s, wParam != 0); return 0;
    case WM_MOVE:
    case WM_SIZE: Align(hwnd, *s, false); return 0;
    case WM_ENABLE:
      // Disabling ends any press as a normal release would.
      if (!wParam) Release(hwnd, s);
      InvalidateRect(hwnd, nullptr, false);
      return 0;
    case WM_LBUTTONDOWN: {
      // A press in the upper half steps up.
      const bool up = GET_Y_LPARAM(lParam) < RectHeight(ClientRect(hwnd)) / 2;
      if (s->buddy && GetFocus() != s->buddy) SetFocus(s->buddy);
      // Moving focus to the buddy runs other code, which may destroy the control.
      if (!(s = ExtensionOf<UpDownState>(hwnd))) return 0;
      s->pressed = up ? 1 : 2;
      s->pressTime = Now();
      SetCapture(hwnd);
      InvalidateRect(hwnd, nullptr, false);
      // The first step happens at once with the zero-time increment; the timer takes over 500 ms
      // later.
      Step(hwnd, up, Increment(*s, 0));
      if (IsWindow(hwnd)) SetTimer(hwnd, kRepeatTimer, kFirstRepeatMs);
      return 0;
    }
    case WM_TIMER:
      if (wParam == kRepeatTimer && s->pressed) {
        const bool up = s->pressed == 1;
        Step(hwnd, up, Increment(*s, Now() - s->pressTime));
        // Resetting the same timer id switches it to the 100 ms repeat rate.
        if (IsWindow(hwnd)) SetTimer(hwnd, kRepeatTimer, kRepeatMs);
      }
      return 0;
    case WM_LBUTTONUP: Release(hwnd, s); return 0;
    case WM_CAPTURECHANGED:
      // Losing capture to another window clears the press without sending SB_ENDSCROLL.
      if (reinterpret_cast<HWND>(lParam) != hwnd && s->pressed) {
        s->pressed = 0;
        KillTimer(hwnd, kRepeatTimer);
        InvalidateRect(hwnd, nullptr, false);
      }
      return 0;
    case kStepMessage: Step(hwnd, wParam != 0, Increment(*s, 0)); return 0;
    case UDM_SETRANGE:
      // The low word of lParam is the maximum and the high word the minimum, each sign-extended
      // from 16 bits. The position is not clamped to the new range.
      s->high = static_cast<std::int16_t>(LOWORD(static_cast<std::uintptr_t>(lParam)));
      s->low = static_cast<std::int16_t>(HIWORD(static_cast<std::uintptr_t>(lParam)));
      return 0;
    // Packed in the same order as UDM_SETRANGE takes it.
    case UDM_GETRANGE: return MAKELONG(static_cast<WORD>(s->high), static_cast<WORD>(s->low));
    case UDM_SETRANGE32:
      // wParam is the minimum and lParam the maximum.
      s->low = static_cast<int>(static_cast<std::intptr_t>(wParam));
      s->high = static_cast<int>(lParam);
      return 0;
    case UDM_GETRANGE32:
      if (wParam) *reinterpret_cast<int*>(wParam) = s->low;
      if (lParam) *reinterpret_cast<int*>(lParam) = s->high;
      return 0;
    case UDM_SETPOS:
    case UDM_SETPOS32: {
      const int old = s->pos;
      // UDM_SETPOS takes a signed 16-bit value from the low word of lParam. The value is clamped
      // into the range and the previous position is returned.
      const int value = message == UDM_SETPOS ? static_cast<std::int16_t>(LOWORD(static_cast<std::uintptr_t>(lParam))) : static_cast<int>(lParam);
      s->pos = std::clamp(value, std::min(s->low, s->high), std::max(s->low, s->high));
      ShowInBuddy(hwnd, *s);
      return old;
    }
    case UDM_GETPOS:
    case UDM_GETPOS32:
      // Typed text in the buddy becomes the position before it is reported.
      ReadBuddy(hwnd, *s);
      return s->pos;
    case UDM_SETACCEL: {
      const auto* table = reinterpret_cast<const UDACCEL*>(lParam);
      if (!table || wParam == 0) return 0;
      // Replaces the table with wParam entries; a null table or a count of zero is rejected with
      // 0.
      s->accel.assign(table, table + wParam);
      return 1;
    }
    case UDM_GETACCEL: {
      auto* out = reinterpret_cast<UDACCEL*>(lParam);
      // Copies at most wParam entries and returns the full count, so a caller can ask with zero
      // first to size its buffer.
      const std::size_t count = std::min<std::size_t>(wParam, s->accel.size());
      for (std::size_t i = 0; out && i < count; ++i) out[i] = s->accel[i];
      return static_cast<LRESULT>(s->accel.size());
    }
    case UDM_SETBUDDY: {
      HWND old = s->buddy;
      // Returns the previous buddy.
      AttachBuddy(hwnd, *s, reinterpret_cast<HWND>(wParam));
      return reinterpret_cast<LRESULT>(old);
    }
    case UDM_GETBUDDY: return reinterpret_cast<LRESULT>(s->buddy);
    default: return DefWindowProc(hwnd, message, wParam, lParam);
  }
}

}  // namespace

void RegisterUpDownClass() {
  WNDCLASS wc;
  wc.lpfnWndProc = UpDownProc;
  wc.hCursor = LoadCursor(IDC_ARROW);
  wc.lpszClassName = UPDOWN_CLASS;
  RegisterClass(wc);
}

}  // namespace quillo::win::detail
