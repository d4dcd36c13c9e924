// COMBOBOX: a drop-down with an edit field, or a drop-down list; the list
// opens in a popup window above everything else.
#include <algorithm>

#include "platform/text.h"
#include "platform/win/controls/control_support.h"
#include "platform/win/draw_text.h"
#include "platform/win/font_face.h"
#include "platform/win/geometry.h"
#include "platform/win/input.h"
#include "platform/win/keys.h"
#include "platform/win/message_loop.h"
#include "platform/win/paint.h"
#include "platform/win/scroll_bar_painter.h"
#include "platform/win/window.h"

namespace quillo::win::detail {

namespace {

// Implements a combo box and its drop-down popup as two window classes whose procedures share
// state through window extensions. ComboState on the combo holds the items, the selection, the
// optional child edit and the handle of the open popup. ListState on the popup points back to the
// combo and tracks its scroll offset and highlighted row. Opening makes the popup a topmost,
// non-activating window that takes mouse capture. Clicks outside it therefore reach ListProc and
// close it, and losing capture closes it too. Picking a row runs CloseList before Choose, so the
// parent sees CBN_SELENDOK before CBN_SELCHANGE.
constexpr const char* kListClass = "ComboLBox";
constexpr int kButtonWidth = kScrollBarWidth + 2;
// Caps the popup's height in rows; longer lists scroll inside it with the strip.
constexpr int kMaxVisibleItems = 8;
// Width of the scroll strip drawn at the popup's right edge when the items do not all fit.
constexpr int kScrollStrip = kScrollBarWidth;

struct ComboItem {
  std::string text;
  // Per-item value stored by CB_SETITEMDATA; it starts at 0.
  LPARAM data = 0;
};

class ComboState final : public WindowExtension {
 public:
  std::vector<ComboItem> items;
  // Index into items, or -1 for no selection; Insert and CB_DELETESTRING shift it so it keeps
  // pointing at the same item.
  int selected = -1;
  // Created only for CBS_DROPDOWN; without it the combo paints the selected text itself and
  // handles typed letters.
  HWND edit = nullptr;
  // Non-null exactly while the popup is open, and serves as the dropped flag everywhere.
  HWND list = nullptr;
  // Tracked only when there is no edit; with an edit, focus belongs to the child.
  bool focused = false;
  bool quietEdit = false;  // the combo itself is changing the edit's text
  int listHeight = 0;      // the height asked for at creation: room for the list
};

class ListState final : public WindowExtension {
 public:
  HWND combo = nullptr;
  // Index of the item drawn in the popup's first row.
  int top = 0;
  // Highlighted row, and the row that Enter, Alt+arrow and a click accept; -1 when nothing is
  // selected on opening.
  int hot = -1;
  ScrollState strip;  // the list's scroll strip, kept in step with `top`
};

// The low two style bits pick the kind, compared against CBS_DROPDOWN and CBS_DROPDOWNLIST.
DWORD TypeOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE)) & 0x3; }

// Row height is the font height plus 2, falling back to 13 without a font, which gives 15.
int ItemHeight(HWND combo) {
  HFONT font = FontOf(combo);
  return (font ? font->face->height() : 13) + 2;
}

// The field is one row plus 4, for example 19 with no font; WM_SIZE forces the window to this
// height.
int FieldHeight(HWND combo) { return ItemHeight(combo) + 4; }

RECT ButtonRect(HWND combo) {
  const RECT c = ClientRect(combo);
  return RECT{c.right - kButtonWidth, c.top, c.right, c.bottom};
}

// quietEdit is raised around the change so edit notifications that arrive meanwhile are not
// forwarded as CBN_EDITUPDATE or CBN_EDITCHANGE.
void SetEditText(ComboState* s, const std::string& text) {
  if (!s->edit) return;
  s->quietEdit = true;
  SetWindowText(s->edit, text);
  s->quietEdit = false;
}

// Whole rows that fit in the popup's client area, never less than 1; for example 120 pixels with
// 15-pixel rows gives 8.
int VisibleItems(HWND list) {
  return std::max(1, static_cast<int>(RectHeight(ClientRect(list))) / std::max(1, ItemHeight(ExtensionOf<ListState>(list)->combo)));
}

// s->list is cleared before capture is released and the popup destroyed. The WM_CAPTURECHANGED
// that results then finds it no longer open and does not close it a second time. The IsWindow
// check covers a parent that destroys the combo while handling the first notification.
void CloseList(HWND combo, bool accept) {
  auto* s = ExtensionOf<ComboState>(combo);
  if (!s || !s->list) return;
  const HWND list = s->list;
  s->list = nullptr;
  if (GetCapture() == list) ReleaseCapture();
  DestroyWindow(list);
  InvalidateRect(combo, nullptr, false);
  NotifyParent(combo, accept ? CBN_SELENDOK : CBN_SELENDCANCEL);
  if (IsWindow(combo)) NotifyParent(combo, CBN_CLOSEUP);
}

// The user picked an item: select it, show it and tell the parent.
void Choose(HWND combo, int index) {
  auto* s = ExtensionOf<ComboState>(combo);
  if (!s || index < 0 || index >= static_cast<int>(s->items.size())) return;
  // Taken before the assignment, so CBN_SELCHANGE goes out only for a different index, while the
  // edit text is refreshed either way.
  const bool changed = index != s->selected;
  s->selected = index;
  SetEditText(s, s->items[static_cast<std::size_t>(index)].text);
  // Selects the whole edit text after replacing it.
  if (s->edit) SendMessage(s->edit, EM_SETSEL, 0, -1);
  InvalidateRect(combo, nullptr, false);
  if (changed) NotifyParent(combo, CBN_SELCHANGE);
}

void OpenList(HWND combo) {
  auto* s = ExtensionOf<ComboState>(combo);
  // Does nothing when already open or when there is nothing to show.
  if (!s || s->list || s->items.empty()) return;
  NotifyParent(combo, CBN_DROPDOWN);
  // The parent's CBN_DROPDOWN handler may destroy the combo, so the state is fetched again.
  if (!(s = ExtensionOf<ComboState>(combo))) return;
  RECT field;
  GetWindowRect(combo, &field);
  const int itemHeight = ItemHeight(combo);
  const int count = std::min<int>(static_cast<int>(s->items.size()), kMaxVisibleItems);
  // Two extra pixels for the border; for example 20 items of 15 pixels give 8 * 15 + 2 = 122.
  const int height = count * itemHeight + 2;
  int top = field.bottom;
  // Drops upward only when the list would run off the bottom of the screen and fits above the
  // field.
  if (top + height > GetSystemMetrics(SM_CYSCREEN) && field.top - height >= 0) top = field.top - height;
  // The combo handle goes in as the creation parameter, which ListProc's WM_CREATE stores.
  // No-activate creation plus SW_SHOWNA leave keyboard focus on the combo or its edit, so keys
  // still reach ComboProc.
  const HWND list = CreateWindowEx(WS_EX_TOPMOST | WS_EX_NOACTIVATE, kListClass, "", WS_POPUP | WS_BORDER, field.left, top,
                                   RectWidth(field), height, GetTopLevel(combo), 0, combo);
  if (!list) return;
  s->list = list;
  auto* ls = ExtensionOf<ListState>(list);
  ls->hot = s->selected;
  // Scrolls so the selection lands on the last visible row; for example selected 11 with 8 rows
  // gives top 4, showing rows 4 to 11.
  if (s->selected >= count) ls->top = s->selected - count + 1;
  ShowWindow(list, SW_SHOWNA);
  // Capture sends every mouse message to the popup, even outside it, which is how outside clicks
  // close it.
  SetCapture(list);
  InvalidateRect(combo, nullptr, false);
}

void PaintField(HWND combo, ComboState* s) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(combo, &ps);
  const RECT client = ClientRect(combo);
  const bool enabled = IsWindowEnabled(combo);
  // The parent may supply the background through the colour message, the static one when disabled.
  HBRUSH background = ParentColors(combo, dc, enabled ? WM_CTLCOLOREDIT : WM_CTLCOLORSTATIC);
  FillRect(dc, &client, background);
  Frame(dc, client, GetSysColor(enabled ? COLOR_WINDOWFRAME : COLOR_GRAYTEXT));
  const RECT button = ButtonRect(combo);
  // The button face turns to the shadow colour while the list is open, to look pressed.
  FillSolidRect(dc, RECT{button.left, button.top + 1, button.right - 1, button.bottom - 1},
                s->list ? GetSysColor(COLOR_BTNSHADOW) : GetSysColor(COLOR_BTNFACE));
  FillSolidRect(dc, RECT{button.left, button.top, button.left + 1, button.bottom}, GetSysColor(COLOR_BTNSHADOW));
  DrawArrowGlyph(dc, button, false, enabled ? GetSysColor(COLOR_BTNTEXT) : GetSysColor(COLOR_GRAYTEXT));
  // Only the drop-down list kind draws text here; with an edit, the child draws the text.
  if (TypeOf(combo) == CBS_DROPDOWNLIST) {
    RECT field{client.left + 1, client.top + 1, button.left, client.bottom - 1};
    SelectObject(dc, FontOf(combo));
    SetBkMode(dc, TRANSPARENT);
    // The focused, closed field is shown highlighted, as a selected row would be.
    if (s->focused && !s->list) {
      FillSolidRect(dc, field, GetSysColor(COLOR_HIGHLIGHT));
      SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
    } else if (!enabled) {
      SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    }
    if (s->selected >= 0 && s->selected < static_cast<int>(s->items.size())) {
      RECT text = field;
      text.left += 2;
      DrawText(dc, s->items[static_cast<std::size_t>(s->selected)].text, &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    }
  }
  EndPaint(combo, &ps);
}

void LayOutEdit(HWND combo, ComboState* s) {
  if (!s->edit) return;
  const RECT client = ClientRect(combo);
  // The edit fills the client inside the one-pixel frame, left of the button; the max with 0 keeps
  // tiny windows from giving negative sizes.
  MoveWindow(s->edit, 1, 1, std::max(0, static_cast<int>(RectWidth(client)) - kButtonWidth - 1),
             std::max(0, static_cast<int>(RectHeight(client)) - 2), true);
}

// Searches round the list starting after `after` and checks each item once, `after` itself last.
// For example, 5 items with `after` 3 are checked as 4, 0, 1, 2, 3, and -1 starts at 0. A prefix
// match compares only text.size() leading characters, so an empty text matches the first item
// checked. Returns CB_ERR when nothing matches or the list is empty.
int FindString(const ComboState* s, int after, const std::string& text, bool exact) {
  const int count = static_cast<int>(s->items.size());
  for (int step = 1; step <= count; ++step) {
    const int i = (after + step) % count;
    const std::string& item = s->items[static_cast<std::size_t>(i)].text;
    if (exact ? EqualsIgnoreCase(item, text) : EqualsIgnoreCase(item.substr(0, text.size()), text)) return i;
  }
  return static_cast<int>(CB_ERR);
}

int Insert(ComboState* s, HWND combo, int index, const char* text) {
  ComboItem item{text ? text : "", 0};
  // Any index outside 0..size, including -1, appends.
  if (index < 0 || index > static_cast<int>(s->items.size())) index = static_cast<int>(s->items.size());
  // Sorted combos ignore the index and insert after every item that compares less or equal without
  // case. Equal texts therefore keep their insertion order; for example, "banana" goes to 1 in
  // ["apple", "Cherry"].
  if (GetWindowLong(combo, GWL_STYLE) & CBS_SORT) {
    index = 0;
    while (index < static_cast<int>(s->items.size()) &&
           ToLowerAscii(s->items[static_cast<std::size_t>(index)].text) <= ToLowerAscii(item.text)) {
      ++index;
    }
  }
  s->items.insert(s->items.begin() + index, std::move(item));
  // Keeps the selection on the same item after the insert moves it down.
  if (s->selected >= index) ++s->selected;
  InvalidateRect(combo, nullptr, false);
  return index;
}

// While the list is open only the highlight moves, clamped and scrolled into view; the selection
// changes once a row is accepted. When closed with no selection, any delta picks item 0.
void Step(HWND combo, ComboState* s, int delta) {
  if (s->list) {
    auto* ls = ExtensionOf<ListState>(s->list);
    const int count = static_cast<int>(s->items.size());
    ls->hot = std::clamp(ls->hot + delta, 0, count - 1);
    const int visible = VisibleItems(s->list);
    if (ls->hot < ls->top) ls->top = ls->hot;
    if (ls->hot >= ls->top + visible) ls->top = ls->hot - visible + 1;
    InvalidateRect(s->list, nullptr, false);
    return;
  }
  if (s->items.empty()) return;
  const int next = s->selected < 0 ? 0 : std::clamp(s->selected + delta, 0, static_cast<int>(s->items.size()) - 1);
  // At an end the clamp returns the same index, so nothing is chosen or notified.
  if (next != s->selected) Choose(combo, next);
}

void ToggleList(HWND combo, ComboState* s) {
  if (s->list) {
    // Read before CloseList destroys the popup and its state; Choose ignores -1.
    const int hot = ExtensionOf<ListState>(s->list)->hot;
    CloseList(combo, true);
    Choose(combo, hot);
  } else {
    OpenList(combo);
  }
}

// A typed letter goes to the next item that starts with it, round the list.
void JumpToLetter(HWND combo, ComboState* s, char32_t letter) {
  if (s->items.empty() || letter <= 0x20 || letter >= 0x80) return;  // item texts compare without case in ASCII only
  const std::string prefix(1, static_cast<char>(letter));
  // Searching after the highlight or selection lets a repeated letter cycle through the items that
  // start with it.
  const int from = s->list ? ExtensionOf<ListState>(s->list)->hot : s->selected;
  const int found = FindString(s, from < 0 ? -1 : from, prefix, false);
  if (found < 0) return;
  if (s->list) {
    // Turned into a delta so Step also scrolls the new highlight into view.
    Step(combo, s, found - ExtensionOf<ListState>(s->list)->hot);
  } else {
    Choose(combo, found);
  }
}

LRESULT ComboProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* s = ExtensionOf<ComboState>(hwnd);
  // The state exists only once WM_CREATE has attached it.
  if (!s && message != WM_CREATE) return DefWindowProc(hwnd, message, wParam, lParam);
  switch (message) {
    case WM_CREATE: {
      auto* state = AttachExtension<ComboState>(hwnd);
      // Remembers the height asked for at creation before WM_SIZE shrinks the window to the field.
      state->listHeight = reinterpret_cast<const CREATESTRUCT*>(lParam)->cy;
      // WS_VSCROLL in a template asks for a scrolling list, which the dropped
      // list has anyway; the field itself gets no frame scroll bar.
      if (Window* w = Find(hwnd); w && (w->style & WS_VSCROLL)) {
        w->style &= ~WS_VSCROLL;
        UpdateScrollBarVisibility(*w);
      }
      if (TypeOf(hwnd) == CBS_DROPDOWN) {
        state->edit = CreateWindowEx(0, WC_EDIT, "", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 0, 0, 1, 1, hwnd, kComboEditId);
      }
      return 0;
    }
    case WM_SIZE: {
      // Any other height is stored in listHeight and the window is resized to the field height.
      // The edit is laid out once the height matches.
      const int wanted = FieldHeight(hwnd);
      RECT r;
      GetWindowRect(hwnd, &r);
      if (RectHeight(r) != wanted) {
        s->listHeight = RectHeight(r);
        SetWindowPos(hwnd, nullptr, 0, 0, RectWidth(r), wanted, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
      }
      LayOutEdit(hwnd, s);
      return 0;
    }
    case WM_SETFONT: {
      // The default handler stores the font first, because FieldHeight reads it to size the field.
      DefWindowProc(hwnd, message, wParam, lParam);
      if (s->edit) SendMessage(s->edit, WM_SETFONT, wParam, lParam);
      RECT r;
      GetWindowRect(hwnd, &r);
      SetWindowPos(hwnd, nullptr, 0, 0, RectWidth(r), FieldHeight(hwnd), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_PAINT: PaintField(hwnd, s); return 0;
    // Nothing to erase, since PaintField fills the whole client.
    case WM_ERASEBKGND: return 1;
    case WM_ENABLE:
      if (s->edit) EnableWindow(s->edit, wParam != 0);
      // Disabling closes an open list without accepting.
      if (!wParam) CloseList(hwnd, false);
      InvalidateRect(hwnd, nullptr, false);
      return 0;
    case WM_SETTEXT:
      if (s->edit) return SendMessage(s->edit, WM_SETTEXT, wParam, lParam);
      {
        // Without an edit the text must equal an item, ignoring case, to select it. No
        // CBN_SELCHANGE is sent.
        const int found = FindString(s, -1, lParam ? reinterpret_cast<const char*>(lParam) : "", true);
        if (found < 0) return CB_ERR;
        s->selected = found;
        InvalidateRect(hwnd, nullptr, false);
        return 1;
      }
    case WM_GETTEXT:
      if (s->edit) return SendMessage(s->edit, WM_GETTEXT, wParam, lParam);
      if (s->selected < 0) return CopyTextToBuffer("", reinterpret_cast<char*>(lParam), wParam);
      return CopyTextToBuffer(s->items[static_cast<std::size_t>(s->selected)].text, reinterpret_cast<char*>(lParam), wParam);
    case WM_CUT:
    case WM_COPY:
    case WM_PASTE:
    case WM_CLEAR:
      if (s->edit) return SendMessage(s->edit, message, wParam, lParam);
      return 0;
    case WM_GETTEXTLENGTH:
      if (s->edit) return SendMessage(s->edit, WM_GETTEXTLENGTH, 0, 0);
      return s->selected < 0 ? 0 : static_cast<LRESULT>(s->items[static_cast<std::size_t>(s->selected)].text.size());
    // While open, the combo asks for all keys so Enter and Escape reach it rather than the dialog.
    case WM_GETDLGCODE: return DLGC_WANTARROWS | (s->edit ? 0 : DLGC_WANTCHARS) | (s->list ? DLGC_WANTALLKEYS : 0);
    case WM_CHAR:
      if (!s->edit) JumpToLetter(hwnd, s, static_cast<char32_t>(wParam));
      return 0;
    case WM_SYSKEYDOWN:
      // Alt+Down or Alt+Up opens the list, or closes it accepting the highlight.
      if (wParam == VK_DOWN || wParam == VK_UP) {
        ToggleList(hwnd, s);
        return 0;
      }
      return DefWindowProc(hwnd, message, wParam, lParam);
    case WM_SETFOCUS:
      if (s->edit) {
        // Focus passes straight to the edit, whose EN_SETFOCUS produces CBN_SETFOCUS.
        SetFocus(s->edit);
        return 0;
      }
      s->focused = true;
      InvalidateRect(hwnd, nullptr, false);
      NotifyParent(hwnd, CBN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      // With an edit, focus loss is handled through EN_KILLFOCUS instead.
      if (!s->edit) {
        s->focused = false;
        CloseList(hwnd, false);
        InvalidateRect(hwnd, nullptr, false);
        if (IsWindow(hwnd)) NotifyParent(hwnd, CBN_KILLFOCUS);
      }
      return 0;
    case WM_COMMAND:
      // Only the combo's own edit is translated into CBN_ codes; text set by the combo itself is
      // hidden by quietEdit.
      if (reinterpret_cast<HWND>(lParam) == s->edit && s->edit) {
        switch (HIWORD(wParam)) {
          case EN_SETFOCUS: NotifyParent(hwnd, CBN_SETFOCUS); break;
          case EN_KILLFOCUS:
            CloseList(hwnd, false);
            if (IsWindow(hwnd)) NotifyParent(hwnd, CBN_KILLFOCUS);
            break;
          case EN_UPDATE:
            if (!s->quietEdit) NotifyParent(hwnd, CBN_EDITUPDATE);
            break;
          case EN_CHANGE:
            if (!s->quietEdit) NotifyParent(hwnd, CBN_EDITCHANGE);
            break;
          default: break;
        }
      }
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      if (s->edit) {
        if (GetFocus() != s->edit) SetFocus(s->edit);
        // With an edit, a click on the text area only focuses it; only the button toggles the
        // list.
        if (!PtInRect(ButtonRect(hwnd), p)) return 0;
      } else if (GetFocus() != hwnd) {
        SetFocus(hwnd);
      }
      // Focus handlers may destroy the combo, so the state is fetched again.
      if ((s = ExtensionOf<ComboState>(hwnd)) == nullptr) return 0;
      if (s->list) {
        CloseList(hwnd, false);
      } else {
        OpenList(hwnd);
      }
      return 0;
    }
    case WM_KEYDOWN:
      switch (static_cast<int>(wParam)) {
        case VK_DOWN: Step(hwnd, s, 1); return 0;
        case VK_UP: Step(hwnd, s, -1); return 0;
        case VK_F4:
          if (s->list) {
            CloseList(hwnd, false);
          } else {
            OpenList(hwnd);
          }
          return 0;
        // Enter accepts the highlighted row only when open; when closed it does nothing.
        case VK_RETURN:
          if (s->list) {
            const int hot = ExtensionOf<ListState>(s->list)->hot;
            CloseList(hwnd, true);
            Choose(hwnd, hot);
          }
          return 0;
        case VK_ESCAPE: CloseList(hwnd, false); return 0;
        default: return 0;
      }
    case WM_MOUSEWHEEL:
      if (s->list) return SendMessage(s->list, message, wParam, lParam);
      // A positive wheel delta, rolling away from the user, moves the selection up.
      Step(hwnd, s, static_cast<std::int16_t>(HIWORD(wParam)) > 0 ? -1 : 1);
      return 0;
    case WM_DESTROY:
      // Destroyed directly, so no close notifications go out.
      if (s->list) DestroyWindow(s->list);
      s->list = nullptr;
      return 0;
    case CB_ADDSTRING: return Insert(s, hwnd, -1, reinterpret_cast<const char*>(lParam));
    case CB_INSERTSTRING: return Insert(s, hwnd, static_cast<int>(static_cast<std::intptr_t>(wParam)), reinterpret_cast<const char*>(lParam));
    case CB_DELETESTRING: {
      const auto index = static_cast<int>(wParam);
      if (index < 0 || index >= static_cast<int>(s->items.size())) return CB_ERR;
      s->items.erase(s->items.begin() + index);
      // Deleting the selected item clears the selection but leaves the edit text as it was.
      if (s->selected == index) {
        s->selected = -1;
      } else if (s->selected > index) {
        --s->selected;
      }
      InvalidateRect(hwnd, nullptr, false);
      // Returns the number of items left.
      return static_cast<LRESULT>(s->items.size());
    }
    case CB_RESETCONTENT:
      CloseList(hwnd, false);
      s->items.clear();
      s->selected = -1;
      SetEditText(s, "");
      InvalidateRect(hwnd, nullptr, false);
      return 0;
    case CB_GETCOUNT: return static_cast<LRESULT>(s->items.size());
    case CB_GETCURSEL: return s->selected;
    case CB_SETCURSEL: {
      const auto index = static_cast<int>(static_cast<std::intptr_t>(wParam));
      // Any index out of range, including -1, clears the selection and edit text and returns
      // CB_ERR. CB_SETCURSEL never sends CBN_SELCHANGE.
      if (index < 0 || index >= static_cast<int>(s->items.size())) {
        s->selected = -1;
        SetEditText(s, "");
        InvalidateRect(hwnd, nullptr, false);
        return CB_ERR;
      }
      s->selected = index;
      SetEditText(s, s->items[static_cast<std::size_t>(index)].text);
      InvalidateRect(hwnd, nullptr, false);
      return index;
    }
    case CB_GETLBTEXT: {
      const auto index = static_cast<int>(wParam);
      if (index < 0 || index >= static_cast<int>(s->items.size()) || !lParam) return CB_ERR;
      const std::string& text = s->items[static_cast<std::size_t>(index)].text;
      // The buffer is taken to hold text length + 1 characters, so callers size it from
      // CB_GETLBTEXTLEN.
      return CopyTextToBuffer(text, reinterpret_cast<char*>(lParam), text.size() + 1);
    }
    case CB_GETLBTEXTLEN: {
      const auto index = static_cast<int>(wParam);
      if (index < 0 || index >= static_cast<int>(s->items.size())) return CB_ERR;
      return static_cast<LRESULT>(s->items[static_cast<std::size_t>(index)].text.size());
    }
    case CB_FINDSTRING:
    case CB_FINDSTRINGEXACT:
      if (s->items.empty()) return CB_ERR;
      // wParam is the index to search after; -1 starts from the first item.
      return FindString(s, static_cast<int>(static_cast<std::intptr_t>(wParam)), lParam ? reinterpret_cast<const char*>(lParam) : "",
                        message == CB_FINDSTRINGEXACT);
    case CB_SELECTSTRING: {
      if (s->items.empty()) return CB_ERR;
      const int found = FindString(s, static_cast<int>(static_cast<std::intptr_t>(wParam)), lParam ? reinterpret_cast<const char*>(lParam) : "", false);
      // Goes through CB_SETCURSEL so the edit text follows the selection.
      if (found >= 0) SendMessage(hwnd, CB_SETCURSEL, static_cast<WPARAM>(found), 0);
      return found;
    }
    case CB_SETITEMDATA: {
      const auto index = static_cast<int>(wParam);
      if (index < 0 || index >= static_cast<int>(s->items.size())) return CB_ERR;
      s->items[static_cast<std::size_t>(index)].data = lParam;
      return 1;
    }
    case CB_GETITEMDATA: {
      const auto index = static_cast<int>(wParam);
      if (index < 0 || index >= static_cast<int>(s->items.size())) return CB_ERR;
      return s->items[static_cast<std::size_t>(index)].data;
    }
    case CB_SHOWDROPDOWN:
      if (wParam) {
        OpenList(hwnd);
      } else {
        CloseList(hwnd, false);
      }
      return 1;
    case CB_GETDROPPEDSTATE: return s->list ? 1 : 0;
    case CB_LIMITTEXT:
      if (s->edit) SendMessage(s->edit, EM_LIMITTEXT, wParam, 0);
      return 1;
    case CB_GETEDITSEL:
      if (s->edit) return SendMessage(s->edit, EM_GETSEL, wParam, lParam);
      return 0;
    case CB_SETEDITSEL:
      if (s->edit) {
        // Low word is the start and high word the end, sign-extended so -1 still passes through.
        SendMessage(s->edit, EM_SETSEL, static_cast<WPARAM>(static_cast<std::int16_t>(LOWORD(static_cast<std::uintptr_t>(lParam)))),
                    static_cast<std::int16_t>(HIWORD(static_cast<std::uintptr_t>(lParam))));
      }
      return 1;
    default: return DefWindowProc(hwnd, message, wParam, lParam);
  }
}

// Rows count from the popup's top plus the scroll offset; for example top 4, y 37 and 15-pixel
// rows give 4 + 2 = 6. Points outside the client or below the last item give -1.
int ItemAt(HWND list, POINT p) {
  auto* ls = ExtensionOf<ListState>(list);
  auto* s = ExtensionOf<ComboState>(ls->combo);
  if (!s || !PtInRect(ClientRect(list), p)) return -1;
  const int index = ls->top + p.y / ItemHeight(ls->combo);
  return index < static_cast<int>(s->items.size()) ? index : -1;
}

// The strip is shown only when the items exceed the rows that fit.
bool HasMore(HWND list) {
  auto* ls = ExtensionOf<ListState>(list);
  auto* s = ExtensionOf<ComboState>(ls->combo);
  return s && static_cast<int>(s->items.size()) > VisibleItems(list);
}

void ScrollList(HWND list, int delta) {
  auto* ls = ExtensionOf<ListState>(list);
  auto* s = ExtensionOf<ComboState>(ls->combo);
  if (!s) return;
  // The last full page ends on the last item; for example 20 items with 8 rows give a maximum top
  // of 12.
  const int maxTop = std::max(0, static_cast<int>(s->items.size()) - VisibleItems(list));
  ls->top = std::clamp(ls->top + delta, 0, maxTop);
  InvalidateRect(list, nullptr, false);
}

RECT StripRect(HWND list) {
  const RECT c = ClientRect(list);
  return RECT{c.right - kScrollStrip, c.top, c.right, c.bottom};
}

// top changes through keys, wheel and the strip, so this is refreshed before each paint, press or
// drag. The page is the visible row count, which caps the thumb at count minus visible.
void SyncStrip(HWND list) {
  auto* ls = ExtensionOf<ListState>(list);
  auto* s = ExtensionOf<ComboState>(ls->combo);
  if (!s) return;
  ls->strip.min = 0;
  ls->strip.max = std::max(0, static_cast<int>(s->items.size()) - 1);
  ls->strip.page = VisibleItems(list);
  ls->strip.pos = ls->top;
}

void ApplyStrip(HWND list, const std::vector<ScrollCommand>& commands) {
  auto* ls = ExtensionOf<ListState>(list);
  for (const ScrollCommand& c : commands) {
    switch (c.code) {
      case SB_LINEUP: ScrollList(list, -1); break;
      case SB_LINEDOWN: ScrollList(list, 1); break;
      case SB_PAGEUP: ScrollList(list, -VisibleItems(list)); break;
      case SB_PAGEDOWN: ScrollList(list, VisibleItems(list)); break;
      case SB_THUMBTRACK:
      // Thumb positions are absolute rows and are turned into a delta from the current top.
      case SB_THUMBPOSITION: ScrollList(list, c.position - ls->top); break;
      default: break;
    }
  }
}

LRESULT ListProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* ls = ExtensionOf<ListState>(hwnd);
  if (!ls && message != WM_CREATE) return DefWindowProc(hwnd, message, wParam, lParam);
  switch (message) {
    case WM_CREATE:
      AttachExtension<ListState>(hwnd)->combo = static_cast<HWND>(reinterpret_cast<const CREATESTRUCT*>(lParam)->lpCreateParams);
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      const RECT client = ClientRect(hwnd);
      FillSolidRect(dc, client, GetSysColor(COLOR_WINDOW));
      auto* s = ExtensionOf<ComboState>(ls->combo);
      if (s) {
        SelectObject(dc, FontOf(ls->combo));
        SetBkMode(dc, TRANSPARENT);
        const int itemHeight = ItemHeight(ls->combo);
        // Rows are narrowed to leave the strip uncovered.
        const int right = HasMore(hwnd) ? client.right - kScrollStrip : client.right;
        for (int i = ls->top, y = 0; i < static_cast<int>(s->items.size()) && y < client.bottom; ++i, y += itemHeight) {
          RECT row{0, y, right, y + itemHeight};
          const bool hot = i == ls->hot;
          if (hot) FillSolidRect(dc, row, GetSysColor(COLOR_HIGHLIGHT));
          SetTextColor(dc, hot ? GetSysColor(COLOR_HIGHLIGHTTEXT) : GetSysColor(COLOR_WINDOWTEXT));
          row.left += 3;
          DrawText(dc, s->items[static_cast<std::size_t>(i)].text, &row, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
        }
        if (HasMore(hwnd)) {
          SyncStrip(hwnd);
          PaintScrollBar(dc, StripRect(hwnd), ls->strip, true);
        }
      }
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_MOUSEMOVE: {
      // A thumb drag keeps tracking outside the popup because the popup holds the capture.
      if (ls->strip.trackingPart == kScrollThumb) {
        SyncStrip(hwnd);
        ApplyStrip(hwnd, ScrollDrag(ls->strip, StripRect(hwnd), POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}));
        return 0;
      }
      const int index = ItemAt(hwnd, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      // Hover moves the highlight; leaving the rows keeps the last one.
      if (index >= 0 && index != ls->hot) {
        ls->hot = index;
        InvalidateRect(hwnd, nullptr, false);
      }
      return 0;
    }
    case WM_LBUTTONDOWN: {
      const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      const RECT client = ClientRect(hwnd);
      if (!PtInRect(client, p)) {
        // Captured clicks outside the popup cancel it.
        CloseList(ls->combo, false);
      } else if (HasMore(hwnd) && p.x >= client.right - kScrollStrip) {
        SyncStrip(hwnd);
        ApplyStrip(hwnd, ScrollPress(ls->strip, StripRect(hwnd), p));
      }
      return 0;
    }
    case WM_LBUTTONUP: {
      const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      const RECT client = ClientRect(hwnd);
      // Releasing after a strip press only ends the tracking, and chooses nothing.
      if (ls->strip.trackingPart != kScrollNone) {
        ApplyStrip(hwnd, ScrollRelease(ls->strip));
        return 0;
      }
      if (HasMore(hwnd) && p.x >= client.right - kScrollStrip) return 0;
      const int index = ItemAt(hwnd, p);
      if (index >= 0) {
        // Copied first, because CloseList destroys this popup and its ListState.
        const HWND combo = ls->combo;
        CloseList(combo, true);
        Choose(combo, index);
      }
      return 0;
    }
    case WM_MOUSEWHEEL: ScrollList(hwnd, static_cast<std::int16_t>(HIWORD(wParam)) > 0 ? -1 : 1); return 0;
    case WM_CAPTURECHANGED:
      // Losing capture to another window cancels the list. The s->list check skips the case where
      // CloseList is already running and has cleared it.
      if (reinterpret_cast<HWND>(lParam) != hwnd) {
        const HWND combo = ls->combo;
        if (auto* s = ExtensionOf<ComboState>(combo); s && s->list == hwnd) CloseList(combo, false);
      }
      return 0;
    default: return DefWindowProc(hwnd, message, wParam, lParam);
  }
}

}  // namespace

// Both classes must be registered before a combo is created, since ComboProc creates popups by
// kListClass name. CS_DBLCLKS makes double clicks arrive as WM_LBUTTONDBLCLK, which ComboProc
// handles like a click.
void RegisterComboBoxClass() {
  WNDCLASS wc;
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = ComboProc;
  wc.hCursor = LoadCursor(IDC_ARROW);
  wc.lpszClassName = WC_COMBOBOX;
  RegisterClass(wc);
  WNDCLASS list;
  list.lpfnWndProc = ListProc;
  list.hCursor = LoadCursor(IDC_ARROW);
  list.lpszClassName = kListClass;
  RegisterClass(list);
}

}  // namespace quillo::win::detail

namespace quillo::win {

// Asks for the length, then copies into a buffer one longer for the terminator. A negative length,
// as CB_ERR gives for a bad index, returns an empty string. The resize to the copied count drops
// the terminator.
std::string GetComboItemText(HWND combo, int index) {
  const LRESULT length = SendMessage(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
  if (length < 0) return {};
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  const LRESULT copied = SendMessage(combo, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<std::size_t>(std::max<LRESULT>(copied, 0)));
  return text;
}

}  // namespace quillo::win
