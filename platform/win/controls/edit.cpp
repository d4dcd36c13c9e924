// EDIT: a single-line text box with a caret and a selection; numbers-only
// and password styles. Positions count characters (code points).
#include <algorithm>

#include "platform/text.h"
#include "platform/win/clipboard.h"
#include "platform/win/controls/control_support.h"
#include "platform/win/draw_text.h"
#include "platform/win/font_face.h"
#include "platform/win/geometry.h"
#include "platform/win/input.h"
#include "platform/win/keys.h"
#include "platform/win/message_loop.h"
#include "platform/win/paint.h"
#include "platform/win/window.h"

namespace quillo::win::detail {

namespace {

// Pixel gap between the client edge and the text; PositionAt, ShowCaret and Paint all offset by
// it, so they must agree on it.
constexpr int kPadding = 2;
constexpr std::size_t kDefaultLimit = 30000;

// Per-window edit state, attached on WM_CREATE and found again through ExtensionOf on every
// message. The selection runs between anchor and caret in either order, and equal values mean no
// selection. scroll is the pixel offset of the text's start. tracking stays true from a button
// press to its release while the mouse drags the caret.
class EditState final : public WindowExtension {
 public:
  std::u32string text;
  std::size_t caret = 0;
  std::size_t anchor = 0;
  int scroll = 0;
  std::size_t limit = kDefaultLimit;
  // Zero shows the text itself; any other value is drawn once for each code point, and it blocks
  // copying.
  char32_t passwordChar = 0;
  bool focused = false;
  bool tracking = false;

  std::size_t SelectionStart() const { return std::min(caret, anchor); }
  std::size_t SelectionEnd() const { return std::max(caret, anchor); }
};

DWORD StyleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE)); }

// Splits each code point above the 16-bit range into a surrogate pair before converting to UTF-8;
// U+10000, for example, becomes D800 DC00.
std::string ToUtf8(const std::u32string& text) {
  std::u16string units;
  for (char32_t c : text) {
    if (c >= 0x10000) {
      units.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      units.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      units.push_back(static_cast<char16_t>(c));
    }
  }
  return Utf16ToUtf8(units);
}

// Drawing and measuring both go through this, so with a password character widths and click
// positions match the masked text on screen.
std::u32string Shown(const EditState& s) {
  if (!s.passwordChar) return s.text;
  return std::u32string(s.text.size(), s.passwordChar);
}

FontFace* Face(HWND hwnd) {
  HFONT font = FontOf(hwnd);
  return font ? font->face.get() : nullptr;
}

// Width in pixels of the first `position` shown characters, measured from the text start rather
// than the client edge; 0 when the font has no face.
int XOf(HWND hwnd, const EditState& s, std::size_t position) {
  FontFace* face = Face(hwnd);
  if (!face) return 0;
  const std::u32string shown = Shown(s);
  return face->Measure(std::u32string_view(shown).substr(0, position));
}

// A click lands before a character when it falls in that character's left half. With 8-pixel
// characters, no scroll and x = 7, target is 5: not below 0 + 4, but below 8 + 4, so the answer is
// 1.
std::size_t PositionAt(HWND hwnd, const EditState& s, int x) {
  FontFace* face = Face(hwnd);
  if (!face) return 0;
  const std::u32string shown = Shown(s);
  const int target = x - kPadding + s.scroll;
  int left = 0;
  for (std::size_t i = 0; i < shown.size(); ++i) {
    const int advance = face->Advance(shown[i]);
    if (target < left + advance / 2) return i;
    left += advance;
  }
  return shown.size();
}

// Moves scroll just enough to bring the caret inside the padded width, then clamps it to [0, total
// - visible] so no blank space shows past the end. With 100 pixels visible, the caret at 130 and
// scroll 0, scroll becomes 30; a total of 150 allows up to 50, so it stays 30.
void ShowCaret(HWND hwnd, EditState& s) {
  const int visible = std::max(1, static_cast<int>(RectWidth(ClientRect(hwnd))) - 2 * kPadding);
  const int x = XOf(hwnd, s, s.caret);
  if (x - s.scroll > visible) s.scroll = x - visible;
  if (x < s.scroll) s.scroll = x;
  const int total = XOf(hwnd, s, s.text.size());
  s.scroll = std::max(0, std::min(s.scroll, std::max(0, total - visible)));
}

// Follows every change to the text: the caret is brought into view and a repaint queued before the
// parent gets EN_UPDATE, then EN_CHANGE.
void Changed(HWND hwnd, EditState& s) {
  ShowCaret(hwnd, s);
  InvalidateRect(hwnd, nullptr, false);
  NotifyParent(hwnd, EN_UPDATE);
  NotifyParent(hwnd, EN_CHANGE);
}

void Moved(HWND hwnd, EditState& s) {
  ShowCaret(hwnd, s);
  InvalidateRect(hwnd, nullptr, false);
}

// Replaces the selection; answers false when the limit left no room.
bool ReplaceSelection(HWND hwnd, EditState& s, std::u32string insert) {
  // ES_UPPERCASE and ES_LOWERCASE convert ASCII letters only.
  const DWORD style = StyleOf(hwnd);
  for (char32_t& c : insert) {
    if ((style & ES_UPPERCASE) && c < 128) c = static_cast<char32_t>(std::toupper(static_cast<int>(c)));
    if ((style & ES_LOWERCASE) && c < 128) c = static_cast<char32_t>(std::tolower(static_cast<int>(c)));
  }
  // Room is the limit minus the text kept outside the selection. With limit 5, text "abcd" and no
  // selection, inserting "xyz" keeps 4 and leaves room for 1, so only "x" is stored and EN_MAXTEXT
  // follows EN_CHANGE.
  const std::size_t start = s.SelectionStart();
  const std::size_t end = s.SelectionEnd();
  const std::size_t kept = s.text.size() - (end - start);
  const std::size_t room = s.limit > kept ? s.limit - kept : 0;
  const bool cut = insert.size() > room;
  if (cut) insert.resize(room);
  // When there is nothing to insert and nothing selected, the text is untouched and no change is
  // reported; a full box still sends EN_MAXTEXT.
  if (insert.empty() && start == end) {
    if (cut) NotifyParent(hwnd, EN_MAXTEXT);
    return !cut;
  }
  s.text.replace(start, end - start, insert);
  s.caret = s.anchor = start + insert.size();
  Changed(hwnd, s);
  if (cut) NotifyParent(hwnd, EN_MAXTEXT);
  return !cut;
}

// Copy and cut never give away a password.
bool CopySelection(HWND hwnd, const EditState& s) {
  // An empty selection also answers false, which WM_CUT takes as a reason not to delete.
  if ((StyleOf(hwnd) & ES_PASSWORD) || s.passwordChar || s.caret == s.anchor) return false;
  return GetClipboard().SetText(ToUtf8(s.text.substr(s.SelectionStart(), s.SelectionEnd() - s.SelectionStart())));
}

// What a one-line box takes from pasted text: each line break (CR LF, CR or
// LF) and tab becomes a space, other control characters go.
std::u32string OneLine(const std::u32string& pasted) {
  std::u32string out;
  for (std::size_t i = 0; i < pasted.size(); ++i) {
    const char32_t c = pasted[i];
    // A CR followed directly by LF is skipped, so the pair gives one space rather than two.
    if (c == U'\r' && i + 1 < pasted.size() && pasted[i + 1] == U'\n') continue;
    if (c == U'\r' || c == U'\n' || c == U'\t') {
      out.push_back(U' ');
    } else if (c >= 0x20 && c != 0x7F && !(c >= 0xD800 && c < 0xE000)) {
      out.push_back(c);
    }
  }
  return out;
}

void Paste(HWND hwnd, EditState& s) {
  if (StyleOf(hwnd) & ES_READONLY) return;
  std::string utf8;
  if (!GetClipboard().GetText(&utf8)) return;
  std::u32string text = OneLine(ToCodePoints(utf8));
  // A numbers-only box refuses the whole paste if any character is not an ASCII digit. This check
  // runs after line breaks have become spaces, so multi-line numbers are refused too.
  if ((StyleOf(hwnd) & ES_NUMBER) && std::any_of(text.begin(), text.end(), [](char32_t c) { return c < U'0' || c > U'9'; })) return;
  ReplaceSelection(hwnd, s, std::move(text));
}

void Paint(HWND hwnd, EditState& s) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  const RECT client = ClientRect(hwnd);
  const DWORD style = StyleOf(hwnd);
  const bool enabled = IsWindowEnabled(hwnd);
  const bool readOnly = (style & ES_READONLY) != 0;
  // Disabled and read-only boxes ask the parent for static colours instead of edit colours.
  HBRUSH background = ParentColors(hwnd, dc, (enabled && !readOnly) ? WM_CTLCOLOREDIT : WM_CTLCOLORSTATIC);
  FillRect(dc, &client, background);
  SelectObject(dc, FontOf(hwnd));
  SetBkMode(dc, TRANSPARENT);
  if (!enabled) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
  TEXTMETRIC tm;
  GetTextMetrics(dc, &tm);
  const int y = (RectHeight(client) - tm.tmHeight) / 2;
  const int x = kPadding - s.scroll;
  const std::string shown = ToUtf8(Shown(s));
  // The clip reaches one pixel into the padding on each side. On the right this keeps the caret
  // visible at the end: ShowCaret holds the caret at most at width - 2, and the clip ends at width
  // - 1.
  const RECT inner{kPadding - 1, client.top, client.right - kPadding + 1, client.bottom};
  IntersectClipRect(dc, inner.left, inner.top, inner.right, inner.bottom);
  ExtTextOut(dc, x, y, 0, nullptr, shown);
  // The whole line is drawn first in the normal colour. The selection is then filled over it and
  // its text drawn again in the highlight colour, clipped to that rectangle. Selection and caret
  // show only while the box has focus.
  if (s.focused && s.caret != s.anchor) {
    const int left = x + XOf(hwnd, s, s.SelectionStart());
    const int right = x + XOf(hwnd, s, s.SelectionEnd());
    const RECT selection{left, y, right, y + tm.tmHeight};
    FillSolidRect(dc, selection, GetSysColor(COLOR_HIGHLIGHT));
    SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
    const std::u32string all = Shown(s);
    ExtTextOut(dc, left, y, ETO_CLIPPED, &selection, ToUtf8(all.substr(s.SelectionStart(), s.SelectionEnd() - s.SelectionStart())));
  }
  if (s.focused) {
    const int caretX = x + XOf(hwnd, s, s.caret);
    FillSolidRect(dc, RECT{caretX, y, caretX + 1, y + tm.tmHeight}, GetSysColor(COLOR_WINDOWTEXT));
  }
  EndPaint(hwnd, &ps);
}

bool IsComboChild(HWND hwnd) {
  HWND parent = GetParent(hwnd);
  return parent && EqualsIgnoreCase(GetClassName(parent), WC_COMBOBOX);
}

LRESULT EditProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* s = ExtensionOf<EditState>(hwnd);
  // Until WM_CREATE attaches the state, every message goes to the default procedure.
  if (!s && message != WM_CREATE && message != WM_NCCREATE) return DefWindowProc(hwnd, message, wParam, lParam);
  switch (message) {
    case WM_CREATE: {
      auto* state = AttachExtension<EditState>(hwnd);
      const auto* cs = reinterpret_cast<const CREATESTRUCT*>(lParam);
      if (cs && cs->lpszName) state->text = ToCodePoints(cs->lpszName);
      if (StyleOf(hwnd) & ES_PASSWORD) state->passwordChar = U'*';
      return 0;
    }
    case WM_PAINT: Paint(hwnd, *s); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_SETTEXT:
      // The new text bypasses the limit; the caret and scroll return to the start, and the parent
      // is notified as for an edit.
      s->text = ToCodePoints(lParam ? reinterpret_cast<const char*>(lParam) : "");
      s->caret = s->anchor = 0;
      s->scroll = 0;
      Changed(hwnd, *s);
      return 1;
    // Text copies and lengths work in UTF-8 bytes, while carets, selections and the limit count
    // code points.
    case WM_GETTEXT: return CopyTextToBuffer(ToUtf8(s->text), reinterpret_cast<char*>(lParam), wParam);
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(ToUtf8(s->text).size());
    case WM_GETDLGCODE: {
      LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
      // While a combo box shows its list, Enter and Escape belong to the list.
      if (IsComboChild(hwnd) && SendMessage(GetParent(hwnd), CB_GETDROPPEDSTATE, 0, 0)) code |= DLGC_WANTALLKEYS;
      return code;
    }
    case WM_SETFOCUS:
      s->focused = true;
      InvalidateRect(hwnd, nullptr, false);
      NotifyParent(hwnd, EN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      s->focused = false;
      s->tracking = false;
      InvalidateRect(hwnd, nullptr, false);
      NotifyParent(hwnd, EN_KILLFOCUS);
      return 0;
    case WM_ENABLE: InvalidateRect(hwnd, nullptr, false); return 0;
    case WM_SIZE:
      ShowCaret(hwnd, *s);
      return 0;
    case WM_CHAR: {
      const auto c = static_cast<char32_t>(wParam);
      const bool readOnly = (StyleOf(hwnd) & ES_READONLY) != 0;
      // Ctrl+A, C, X and V arrive as these control characters; WM_KEYDOWN routes the same keys
      // here or to the same messages.
      if (c == 1) {  // Ctrl+A
        s->anchor = 0;
        s->caret = s->text.size();
        Moved(hwnd, *s);
        return 0;
      }
      if (c == 3) return SendMessage(hwnd, WM_COPY, 0, 0);   // Ctrl+C
      if (c == 24) return SendMessage(hwnd, WM_CUT, 0, 0);   // Ctrl+X
      if (c == 22) return SendMessage(hwnd, WM_PASTE, 0, 0);  // Ctrl+V
      if (c == VK_BACK) {
        if (readOnly) return 0;
        // With no selection, Backspace first selects the one character before the caret and then
        // deletes it like any other edit.
        if (s->caret == s->anchor) {
          if (s->caret == 0) return 0;
          s->anchor = s->caret - 1;
        }
        ReplaceSelection(hwnd, *s, U"");
        return 0;
      }
      // Other control characters, surrogate halves and any typing into a read-only box are
      // ignored.
      if (c < 0x20 || readOnly || (c >= 0xD800 && c < 0xE000)) return 0;
      if ((StyleOf(hwnd) & ES_NUMBER) && (c < U'0' || c > U'9')) return 0;
      ReplaceSelection(hwnd, *s, std::u32string(1, c));
      return 0;
    }
    case WM_KEYDOWN: {
      const bool shift = GetKeyState(VK_SHIFT) < 0;
      const bool ctrl = GetKeyState(VK_CONTROL) < 0;
      if (ctrl && !shift) {
        switch (static_cast<int>(wParam)) {
          case 'A': return SendMessage(hwnd, WM_CHAR, 1, 0);
          case 'C':
          case VK_INSERT: return SendMessage(hwnd, WM_COPY, 0, 0);
          case 'X': return SendMessage(hwnd, WM_CUT, 0, 0);
          case 'V': return SendMessage(hwnd, WM_PASTE, 0, 0);
          default: break;
        }
      }
      if (shift && !ctrl && wParam == VK_INSERT) return SendMessage(hwnd, WM_PASTE, 0, 0);
      if (shift && !ctrl && wParam == VK_DELETE) return SendMessage(hwnd, WM_CUT, 0, 0);
      switch (static_cast<int>(wParam)) {
        case VK_LEFT:
          // Left or Right without Shift collapses a selection to its near edge instead of moving
          // the caret.
          if (!shift && s->caret != s->anchor) {
            s->caret = s->anchor = s->SelectionStart();
          } else if (s->caret > 0) {
            --s->caret;
          }
          break;
        case VK_RIGHT:
          if (!shift && s->caret != s->anchor) {
            s->caret = s->anchor = s->SelectionEnd();
          } else if (s->caret < s->text.size()) {
            ++s->caret;
          }
          break;
        case VK_HOME: s->caret = 0; break;
        case VK_END: s->caret = s->text.size(); break;
        case VK_DELETE:
          if (StyleOf(hwnd) & ES_READONLY) return 0;
          if (s->caret == s->anchor) {
            if (s->caret >= s->text.size()) return 0;
            s->anchor = s->caret + 1;
          }
          ReplaceSelection(hwnd, *s, U"");
          return 0;
        case VK_UP:
        case VK_DOWN:
        case VK_F4:
        case VK_RETURN:
        case VK_ESCAPE:
          // Keys the combo box uses are passed to it unchanged; a standalone box ignores them.
          if (IsComboChild(hwnd)) SendMessage(GetParent(hwnd), message, wParam, lParam);
          return 0;
        default: return 0;
      }
      // Every move drags the anchor along unless Shift is held, which extends the selection
      // instead.
      if (!shift) s->anchor = s->caret;
      Moved(hwnd, *s);
      return 0;
    }
    case WM_SYSKEYDOWN:
      // Alt+Down and Alt+Up open and close a combo box's list.
      if (IsComboChild(hwnd) && (wParam == VK_DOWN || wParam == VK_UP)) return SendMessage(GetParent(hwnd), message, wParam, lParam);
      return DefWindowProc(hwnd, message, wParam, lParam);
    case WM_LBUTTONDOWN: {
      // SetFocus runs the focus handlers first, which may change or remove this window's state, so
      // the state is looked up again.
      if (GetFocus() != hwnd) SetFocus(hwnd);
      s = ExtensionOf<EditState>(hwnd);
      if (!s) return 0;
      s->caret = PositionAt(hwnd, *s, GET_X_LPARAM(lParam));
      // Shift+click keeps the anchor and so extends the selection; capture keeps mouse moves
      // arriving while the drag leaves the box.
      if (GetKeyState(VK_SHIFT) >= 0) s->anchor = s->caret;
      s->tracking = true;
      SetCapture(hwnd);
      Moved(hwnd, *s);
      return 0;
    }
    case WM_LBUTTONDBLCLK:
      s->anchor = 0;
      s->caret = s->text.size();
      Moved(hwnd, *s);
      return 0;
    case WM_MOUSEMOVE:
      if (s->tracking) {
        s->caret = PositionAt(hwnd, *s, GET_X_LPARAM(lParam));
        Moved(hwnd, *s);
      }
      return 0;
    case WM_LBUTTONUP:
      if (s->tracking) {
        s->tracking = false;
        if (GetCapture() == hwnd) ReleaseCapture();
      }
      return 0;
    case EM_SETSEL: {
      // A start of -1, read either at full pointer width or as a 32-bit int, removes the selection
      // and keeps the caret. Otherwise both ends are clamped to the length, and a negative end
      // means the end of the text: on "hello", (2, -1) selects 2 to 5 with the caret at 5.
      const auto start = static_cast<LPARAM>(static_cast<std::intptr_t>(wParam));
      if (start == -1 || static_cast<int>(wParam) == -1) {
        s->anchor = s->caret;
      } else {
        s->anchor = std::min<std::size_t>(static_cast<std::size_t>(wParam), s->text.size());
        s->caret = lParam < 0 ? s->text.size() : std::min<std::size_t>(static_cast<std::size_t>(lParam), s->text.size());
      }
      Moved(hwnd, *s);
      return 0;
    }
    case EM_GETSEL: {
      const auto start = static_cast<DWORD>(s->SelectionStart());
      const auto end = static_cast<DWORD>(s->SelectionEnd());
      if (wParam) *reinterpret_cast<DWORD*>(wParam) = start;
      if (lParam) *reinterpret_cast<DWORD*>(lParam) = end;
      // The pointers receive the full values; the packed answer clamps each end to 0xFFFF.
      return MAKELONG(static_cast<WORD>(std::min<DWORD>(start, 0xFFFF)), static_cast<WORD>(std::min<DWORD>(end, 0xFFFF)));
    }
    case WM_COPY: CopySelection(hwnd, *s); return 0;
    case WM_CUT:
      // Only text that was really copied is deleted, so a password box or an empty selection loses
      // nothing.
      if ((StyleOf(hwnd) & ES_READONLY) || !CopySelection(hwnd, *s)) return 0;
      ReplaceSelection(hwnd, *s, U"");
      return 0;
    case WM_CLEAR:
      if (!(StyleOf(hwnd) & ES_READONLY)) ReplaceSelection(hwnd, *s, U"");
      return 0;
    case WM_PASTE: Paste(hwnd, *s); return 0;
    case EM_REPLACESEL: ReplaceSelection(hwnd, *s, ToCodePoints(lParam ? reinterpret_cast<const char*>(lParam) : "")); return 0;
    // Zero stands for the largest limit, 0x7FFFFFFE code points.
    case EM_LIMITTEXT: s->limit = wParam ? static_cast<std::size_t>(wParam) : 0x7FFFFFFE; return 0;
    case EM_GETLIMITTEXT: return static_cast<LRESULT>(s->limit);
    case EM_SETPASSWORDCHAR:
      s->passwordChar = static_cast<char32_t>(wParam);
      InvalidateRect(hwnd, nullptr, false);
      return 0;
    case EM_SETREADONLY: {
      const DWORD style = StyleOf(hwnd);
      // Read-only lives in the window style, which StyleOf reads afresh for each key, paste and
      // paint.
      SetWindowLong(hwnd, GWL_STYLE, static_cast<LONG>(wParam ? (style | ES_READONLY) : (style & ~ES_READONLY)));
      InvalidateRect(hwnd, nullptr, false);
      return 1;
    }
    default: return DefWindowProc(hwnd, message, wParam, lParam);
  }
}

}  // namespace

void RegisterEditClass() {
  WNDCLASS wc;
  // CS_DBLCLKS makes the system send the WM_LBUTTONDBLCLK that selects all the text.
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = EditProc;
  wc.hCursor = LoadCursor(IDC_IBEAM);
  wc.lpszClassName = WC_EDIT;
  RegisterClass(wc);
}

}  // namespace quillo::win::detail
