// BUTTON: push buttons, owner-drawn buttons, check boxes, radio buttons and group boxes.
#include "platform/text.h"
#include "platform/win/controls/control_support.h"
#include "platform/win/draw_text.h"
#include "platform/win/geometry.h"
#include "platform/win/input.h"
#include "platform/win/keys.h"
#include "platform/win/message_loop.h"
#include "platform/win/paint.h"
#include "platform/win/window.h"

namespace quillo::win::detail {

namespace {

// Per-window state, attached at WM_CREATE. Messages that arrive before it exists find a null
// extension, and each handler checks for that.
class ButtonState final : public WindowExtension {
 public:
  WPARAM check = BST_UNCHECKED;
  bool pushed = false;    // drawn pressed
  bool tracking = false;  // the mouse button went down on it
  bool focused = false;
};

// The button kind is the BS_TYPEMASK part of the window style.
DWORD TypeOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE)) & BS_TYPEMASK; }

bool IsRadio(DWORD type) { return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON; }
bool IsCheck(DWORD type) { return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX; }
bool IsPush(DWORD type) { return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON || type == BS_OWNERDRAW; }

void SetPushed(HWND hwnd, ButtonState* s, bool pushed) {
  if (s->pushed == pushed) return;
  s->pushed = pushed;
  InvalidateRect(hwnd, nullptr, false);
}

// Unchecks the other automatic radio buttons of the group.
void UncheckGroup(HWND hwnd) {
  HWND parent = GetParent(hwnd);
  Window* p = Find(parent);
  Window* self = Find(hwnd);
  if (!p || !self) return;
  auto& kids = p->children;
  std::size_t index = 0;
  while (index < kids.size() && kids[index] != self) ++index;
  // The group starts at the nearest sibling at or before this button that has WS_GROUP (or at the
  // first child) and ends before the next WS_GROUP sibling. Only BUTTON-class BS_AUTORADIOBUTTON
  // siblings are unchecked; plain radio buttons keep their checks.
  std::size_t first = index;
  while (first > 0 && !(kids[first]->style & WS_GROUP)) --first;
  for (std::size_t i = first; i < kids.size(); ++i) {
    if (i > first && (kids[i]->style & WS_GROUP)) break;
    if (kids[i] == self || !EqualsIgnoreCase(kids[i]->windowClass->name, WC_BUTTON)) continue;
    if ((kids[i]->style & BS_TYPEMASK) == BS_AUTORADIOBUTTON) SendMessage(kids[i]->handle, BM_SETCHECK, BST_UNCHECKED, 0);
  }
}

void Click(HWND hwnd) {
  const DWORD type = TypeOf(hwnd);
  if (type == BS_AUTOCHECKBOX) {
    // Any state other than checked, including indeterminate, becomes checked.
    SendMessage(hwnd, BM_SETCHECK, SendMessage(hwnd, BM_GETCHECK, 0, 0) == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED, 0);
  } else if (type == BS_AUTORADIOBUTTON) {
    SendMessage(hwnd, BM_SETCHECK, BST_CHECKED, 0);
    UncheckGroup(hwnd);
  }
  // Last: the parent may destroy the button.
  NotifyParent(hwnd, BN_CLICKED);
}

void PaintMark(HDC dc, const RECT& box, DWORD type, WPARAM check, bool enabled) {
  const COLORREF ink = enabled ? GetSysColor(COLOR_WINDOWTEXT) : GetSysColor(COLOR_GRAYTEXT);
  if (IsRadio(type)) {
    // Radio mark: an outline circle filled with the window colour, and a dot inset 3 px when
    // checked.
    HBRUSH fill = CreateSolidBrush(GetSysColor(COLOR_WINDOW));
    HPEN outline = CreatePen(PS_SOLID, 1, ink);
    HGDIOBJ oldBrush = SelectObject(dc, fill);
    HGDIOBJ oldPen = SelectObject(dc, outline);
    Ellipse(dc, box.left, box.top, box.right, box.bottom);
    if (check == BST_CHECKED) {
      HBRUSH dot = CreateSolidBrush(ink);
      SelectObject(dc, dot);
      SelectObject(dc, GetStockObject(NULL_PEN));
      Ellipse(dc, box.left + 3, box.top + 3, box.right - 3, box.bottom - 3);
      // The dot brush is deselected before it is deleted.
      SelectObject(dc, oldBrush);
      DeleteObject(dot);
    }
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(fill);
    DeleteObject(outline);
    return;
  }
  FillSolidRect(dc, box, GetSysColor(COLOR_WINDOW));
  Frame(dc, box, ink);
  // Check mark: two strokes of a 2-px pen; indeterminate fills a grey square inset 3 px.
  if (check == BST_CHECKED) {
    HPEN pen = CreatePen(PS_SOLID, 2, ink);
    HGDIOBJ old = SelectObject(dc, pen);
    MoveToEx(dc, box.left + 3, box.top + 6, nullptr);
    LineTo(dc, box.left + 5, box.top + 9);
    LineTo(dc, box.left + 10, box.top + 3);
    SelectObject(dc, old);
    DeleteObject(pen);
  } else if (check == BST_INDETERMINATE) {
    FillSolidRect(dc, RECT{box.left + 3, box.top + 3, box.right - 3, box.bottom - 3}, GetSysColor(COLOR_GRAYTEXT));
  }
}

void Paint(HWND hwnd, ButtonState* s) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  const RECT client = ClientRect(hwnd);
  const DWORD type = TypeOf(hwnd);
  const bool enabled = IsWindowEnabled(hwnd);
  const std::string text = GetWindowText(hwnd);
  SelectObject(dc, FontOf(hwnd));
  SetBkMode(dc, TRANSPARENT);

  // An owner-drawn button hands all drawing to its parent through WM_DRAWITEM, passing this
  // paint's dc, and calls EndPaint only after the parent has drawn.
  if (type == BS_OWNERDRAW) {
    DRAWITEMSTRUCT item;
    item.CtlType = ODT_BUTTON;
    item.CtlID = static_cast<UINT>(GetDlgCtrlID(hwnd));
    item.itemAction = ODA_DRAWENTIRE;
    item.itemState = (s->pushed ? ODS_SELECTED : 0) | (s->focused ? ODS_FOCUS : 0) | (enabled ? 0 : ODS_DISABLED);
    item.hwndItem = hwnd;
    item.hDC = dc;
    item.rcItem = client;
    if (HWND parent = GetParent(hwnd)) SendMessage(parent, WM_DRAWITEM, item.CtlID, reinterpret_cast<LPARAM>(&item));
    EndPaint(hwnd, &ps);
    return;
  }
  if (IsPush(type)) {
    HBRUSH face = ParentColors(hwnd, dc, WM_CTLCOLORBTN);
    FillRect(dc, &client, face);
    RECT body = client;
    FillSolidRect(dc, body, s->pushed ? GetSysColor(COLOR_BTNSHADOW) : GetSysColor(COLOR_BTNFACE));
    Frame(dc, body, GetSysColor(COLOR_WINDOWFRAME));
    // A default push button gets a second frame 1 px inside the first.
    if (type == BS_DEFPUSHBUTTON) {
      InflateRect(&body, -1, -1);
      Frame(dc, body, GetSysColor(COLOR_WINDOWFRAME));
    }
    SetTextColor(dc, !enabled ? GetSysColor(COLOR_GRAYTEXT) : s->pushed ? GetSysColor(COLOR_HIGHLIGHTTEXT) : GetSysColor(COLOR_BTNTEXT));
    RECT textRect = client;
    // Pressed text shifts 1 px right and down.
    if (s->pushed) OffsetRect(&textRect, 1, 1);
    DrawText(dc, text, &textRect, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    if (s->focused) {
      RECT focus = client;
      InflateRect(&focus, -3, -3);
      DrawFocusRect(dc, &focus);
    }
    EndPaint(hwnd, &ps);
    return;
  }
  // A group box asks for static colours; check boxes and radio buttons ask for button colours.
  HBRUSH background = ParentColors(hwnd, dc, type == BS_GROUPBOX ? WM_CTLCOLORSTATIC : WM_CTLCOLORBTN);
  FillRect(dc, &client, background);
  if (!enabled) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
  if (type == BS_GROUPBOX) {
    TEXTMETRIC tm;
    GetTextMetrics(dc, &tm);
    // The frame starts at half the text height, so the top line runs through the middle of the
    // label.
    Frame(dc, RECT{client.left, client.top + tm.tmHeight / 2, client.right, client.bottom}, GetSysColor(COLOR_BTNSHADOW));
    SIZE extent;
    GetTextExtentPoint32(dc, text, &extent);
    // The label's background covers the frame line from 6 px to 10 px past the text width, and the
    // text starts 2 px into that strip, at 8 px.
    RECT label{client.left + 6, client.top, client.left + 10 + extent.cx, client.top + tm.tmHeight};
    FillRect(dc, &label, background);
    label.left += 2;
    DrawText(dc, text, &label, DT_LEFT | DT_SINGLELINE);
    EndPaint(hwnd, &ps);
    return;
  }
  constexpr int kBox = 13;
  // The 13-px box is centred vertically in the client area.
  const int top = (client.top + client.bottom - kBox) / 2;
  const RECT box{client.left, top, client.left + kBox, top + kBox};
  PaintMark(dc, box, type, s->check, enabled);
  RECT label{client.left + kBox + 4, client.top, client.right, client.bottom};
  RECT measured = label;
  // DT_CALCRECT measures the wrapped text only. Text taller than the client is drawn from the top,
  // and shorter text is centred vertically.
  DrawText(dc, text, &measured, DT_LEFT | DT_WORDBREAK | DT_CALCRECT);
  const int height = measured.bottom - measured.top;
  if (height > RectHeight(label)) {
    DrawText(dc, text, &label, DT_LEFT | DT_WORDBREAK);
  } else {
    label.top += (RectHeight(label) - height) / 2;
    DrawText(dc, text, &label, DT_LEFT | DT_WORDBREAK);
  }
  if (s->focused) {
    // The focus rectangle hugs the measured text, widened by 1 px on each side but no further
    // right than the client.
    RECT focus{label.left - 1, label.top, std::min<LONG>(label.left + (measured.right - measured.left) + 1, client.right),
               label.top + height};
    DrawFocusRect(dc, &focus);
  }
  EndPaint(hwnd, &ps);
}

LRESULT ButtonProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* s = ExtensionOf<ButtonState>(hwnd);
  switch (message) {
    case WM_CREATE: AttachExtension<ButtonState>(hwnd); return 0;
    case WM_PAINT:
      if (s) Paint(hwnd, s);
      return 0;
    // Nonzero tells the caller the background is handled; Paint fills the whole client area
    // itself.
    case WM_ERASEBKGND: return 1;
    case WM_SETTEXT: return SetTextAndRepaint(hwnd, wParam, lParam);
    case WM_ENABLE: InvalidateRect(hwnd, nullptr, true); return 0;
    case WM_GETDLGCODE: {
      const DWORD type = TypeOf(hwnd);
      if (type == BS_DEFPUSHBUTTON) return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
      if (type == BS_PUSHBUTTON || type == BS_OWNERDRAW) return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
      if (IsRadio(type)) return DLGC_BUTTON | DLGC_RADIOBUTTON;
      if (type == BS_GROUPBOX) return DLGC_STATIC;
      return DLGC_BUTTON;
    }
    case WM_SETFOCUS:
      if (s) s->focused = true;
      InvalidateRect(hwnd, nullptr, false);
      if (GetWindowLong(hwnd, GWL_STYLE) & BS_NOTIFY) NotifyParent(hwnd, BN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      if (s) {
        s->focused = false;
        // Losing focus cancels both a mouse press and a space press, so no click follows.
        s->tracking = false;
        SetPushed(hwnd, s, false);
      }
      InvalidateRect(hwnd, nullptr, false);
      if (GetWindowLong(hwnd, GWL_STYLE) & BS_NOTIFY) NotifyParent(hwnd, BN_KILLFOCUS);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      if (!s || TypeOf(hwnd) == BS_GROUPBOX) return 0;
      SetFocus(hwnd);
      // Capture keeps the button-up coming here when the pointer leaves; meanwhile the pressed
      // look follows the pointer in and out.
      SetCapture(hwnd);
      s->tracking = true;
      SetPushed(hwnd, s, true);
      return 0;
    case WM_MOUSEMOVE:
      if (s && s->tracking) SetPushed(hwnd, s, PtInRect(ClientRect(hwnd), POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}));
      return 0;
    case WM_LBUTTONUP: {
      if (!s || !s->tracking) return 0;
      s->tracking = false;
      const bool inside = PtInRect(ClientRect(hwnd), POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      SetPushed(hwnd, s, false);
      if (GetCapture() == hwnd) ReleaseCapture();
      // Clicks only when released inside.
      if (inside) Click(hwnd);
      return 0;
    }
    case WM_CAPTURECHANGED:
      // Another window taking the capture cancels the press without a click.
      if (s && s->tracking && reinterpret_cast<HWND>(lParam) != hwnd) {
        s->tracking = false;
        SetPushed(hwnd, s, false);
      }
      return 0;
    case WM_KEYDOWN:
      // Bit 30 is set on auto-repeat, so a held space presses once.
      if (s && wParam == VK_SPACE && !(lParam & (1 << 30))) SetPushed(hwnd, s, true);
      return 0;
    case WM_KEYUP:
      // Clicks only when this button's own space press is still pending; a space-up after focus
      // moved here does not click.
      if (s && wParam == VK_SPACE && s->pushed) {
        SetPushed(hwnd, s, false);
        Click(hwnd);
      }
      return 0;
    // WM_CHAR is swallowed, so the space keystroke goes no further.
    case WM_CHAR: return 0;
    case BM_CLICK:
      if (IsWindowEnabled(hwnd)) Click(hwnd);
      return 0;
    case BM_GETCHECK: return s ? static_cast<LRESULT>(s->check) : 0;
    case BM_SETCHECK:
      // Push buttons ignore BM_SETCHECK, while owner-drawn buttons keep a check. The value is
      // stored unchecked, and the button repaints only when it changes.
      if (s && (IsRadio(TypeOf(hwnd)) || IsCheck(TypeOf(hwnd)) || TypeOf(hwnd) == BS_OWNERDRAW) && s->check != wParam) {
        s->check = wParam;
        InvalidateRect(hwnd, nullptr, false);
      }
      return 0;
    case BM_GETSTATE: return s ? static_cast<LRESULT>(s->check) | (s->pushed ? BST_PUSHED : 0) | (s->focused ? BST_FOCUS : 0) : 0;
    case BM_SETSTATE:
      if (s) SetPushed(hwnd, s, wParam != 0);
      return 0;
    case BM_SETSTYLE: {
      const DWORD style = static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE));
      // Replaces only the low 16 bits of the style, where the button kind lives, and keeps the
      // window styles above them. A nonzero lParam repaints.
      SetWindowLong(hwnd, GWL_STYLE, static_cast<LONG>((style & ~0xFFFFu) | (wParam & 0xFFFF)));
      if (lParam) InvalidateRect(hwnd, nullptr, true);
      return 0;
    }
    default: return DefWindowProc(hwnd, message, wParam, lParam);
  }
}

}  // namespace

void RegisterButtonClass() {
  WNDCLASS wc;
  // CS_DBLCLKS makes a quick second click arrive as WM_LBUTTONDBLCLK, which presses the button
  // like an ordinary click.
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = ButtonProc;
  wc.hCursor = LoadCursor(IDC_ARROW);
  wc.lpszClassName = WC_BUTTON;
  RegisterClass(wc);
}

}  // namespace quillo::win::detail
