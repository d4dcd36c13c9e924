// SysListView32: a report list with an optional column header, small icons,
// single or multiple selection, and its own vertical scroll bar.
#include <algorithm>

#include "platform/win/controls/control_support.h"
#include "platform/win/draw_text.h"
#include "platform/win/font_face.h"
#include "platform/win/image_list.h"
#include "platform/win/geometry.h"
#include "platform/win/input.h"
#include "platform/win/keys.h"
#include "platform/win/message_loop.h"
#include "platform/win/paint.h"
#include "platform/win/scroll.h"
#include "platform/win/window.h"

namespace quillo::win::detail {

namespace {

// One report column: header text, width in pixels and LVCFMT alignment; the width is 50 when
// LVM_INSERTCOLUMN gives none.
struct Column {
  std::string text;
  int width = 50;
  int format = LVCFMT_LEFT;
};

// One row. texts holds the item and its sub-item strings and grows as sub-items are set; image
// indexes the small image list, and -1 draws none; state holds LVIS bits; data is the caller's
// LPARAM.
struct Item {
  std::vector<std::string> texts;  // [0] the item, then sub-items
  int image = -1;
  UINT state = 0;
  LPARAM data = 0;
};

// Per-window list state, attached on WM_CREATE. top is the index of the first row shown, and
// UpdateScroll keeps it within [0, count - visible rows]; focused mirrors keyboard focus and
// decides how selection and the focus rectangle are drawn.
class ListViewState final : public WindowExtension {
 public:
  std::vector<Column> columns;
  std::vector<Item> items;
  HIMAGELIST smallImages = nullptr;
  HIMAGELIST normalImages = nullptr;
  COLORREF background;
  COLORREF textColor;
  COLORREF textBackground;
  DWORD extendedStyle = 0;
  int top = 0;
  bool focused = false;
};

DWORD StyleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE)); }

// Font height plus 3, raised to the small icon height plus 2 when that is taller: a 13-pixel font
// gives 16, and 16-pixel icons raise it to 18.
int RowHeight(HWND hwnd, const ListViewState& s) {
  HFONT font = FontOf(hwnd);
  int height = (font ? font->face->height() : 13) + 3;
  if (s.smallImages) {
    int cx = 0, cy = 0;
    ImageList_GetIconSize(s.smallImages, &cx, &cy);
    height = std::max(height, cy + 2);
  }
  return height;
}

// Only report view without LVS_NOCOLUMNHEADER has a header; it is the font height plus 4.
int HeaderHeight(HWND hwnd, const ListViewState&) {
  const DWORD style = StyleOf(hwnd);
  if ((style & LVS_TYPEMASK) != LVS_REPORT || (style & LVS_NOCOLUMNHEADER)) return 0;
  HFONT font = FontOf(hwnd);
  return (font ? font->face->height() : 13) + 4;
}

// Whole rows that fit below the header, never fewer than 1, so paging always moves. A 100-pixel
// client with a 17-pixel header and 16-pixel rows gives 83 / 16 = 5.
int VisibleRows(HWND hwnd, const ListViewState& s) {
  const int area = static_cast<int>(RectHeight(ClientRect(hwnd))) - HeaderHeight(hwnd, s);
  return std::max(1, area / RowHeight(hwnd, s));
}

// Clamps top so the last page is full, then mirrors it into the vertical bar: one unit per row,
// with a page of the visible row count. With 20 items and 5 visible rows, top can reach 15.
void UpdateScroll(HWND hwnd, ListViewState& s) {
  const int count = static_cast<int>(s.items.size());
  const int visible = VisibleRows(hwnd, s);
  s.top = std::clamp(s.top, 0, std::max(0, count - visible));
  SCROLLINFO info;
  info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  info.nMin = 0;
  info.nMax = std::max(0, count - 1);
  info.nPage = static_cast<UINT>(visible);
  info.nPos = s.top;
  SetScrollInfo(hwnd, SB_VERT, &info, true);
}

// -1 for the header and for the blank space below the last item.
int RowAt(HWND hwnd, const ListViewState& s, int y) {
  const int header = HeaderHeight(hwnd, s);
  if (y < header) return -1;
  const int index = s.top + (y - header) / RowHeight(hwnd, s);
  return index < static_cast<int>(s.items.size()) ? index : -1;
}

void NotifyChanged(HWND hwnd, int index, UINT oldState, UINT newState) {
  NMLISTVIEW nm;
  nm.iItem = index;
  nm.uOldState = oldState;
  nm.uNewState = newState;
  nm.uChanged = LVIF_STATE;
  NotifyParent(hwnd, &nm.hdr, LVN_ITEMCHANGED);
}

// Sets the state of one item, keeping single selection; answers whether it changed.
bool SetState(HWND hwnd, int index, UINT state, UINT mask) {
  // When an item is selected in a single-selection list, each other selected item is first
  // deselected by a recursive call, and each of those sends its own LVN_ITEMCHANGED before this
  // item's. Focus moves the same way in every style.
  auto* s = ExtensionOf<ListViewState>(hwnd);
  if (!s || index < 0 || index >= static_cast<int>(s->items.size())) return false;
  const bool single = (StyleOf(hwnd) & LVS_SINGLESEL) != 0;
  if ((mask & LVIS_SELECTED) && (state & LVIS_SELECTED) && single) {
    for (int i = 0; i < static_cast<int>(s->items.size()); ++i) {
      if (i != index && (s->items[static_cast<std::size_t>(i)].state & LVIS_SELECTED)) SetState(hwnd, i, 0, LVIS_SELECTED);
      // The parent's handler runs inside SendMessage and may destroy the window or change its
      // items, so the state is looked up again after each call.
      if (!(s = ExtensionOf<ListViewState>(hwnd))) return false;
    }
  }
  if (mask & state & LVIS_FOCUSED) {
    for (int i = 0; i < static_cast<int>(s->items.size()); ++i) {
      if (i != index && (s->items[static_cast<std::size_t>(i)].state & LVIS_FOCUSED)) SetState(hwnd, i, 0, LVIS_FOCUSED);
      if (!(s = ExtensionOf<ListViewState>(hwnd))) return false;
    }
  }
  // The items may have shrunk during those notifications.
  if (index >= static_cast<int>(s->items.size())) return false;
  Item& item = s->items[static_cast<std::size_t>(index)];
  const UINT old = item.state;
  // Only the bits in mask change: old SELECTED|FOCUSED with state 0 and mask SELECTED gives
  // FOCUSED. An unchanged state sends nothing.
  const UINT next = (old & ~mask) | (state & mask);
  if (next == old) return false;
  item.state = next;
  InvalidateRect(hwnd, nullptr, false);
  NotifyChanged(hwnd, index, old, next);
  return true;
}

// Scrolls the least amount that shows `index`: with top 0, 5 visible rows and index 7, top becomes
// 3.
void EnsureVisible(HWND hwnd, ListViewState& s, int index) {
  const int visible = VisibleRows(hwnd, s);
  if (index < s.top) s.top = index;
  if (index >= s.top + visible) s.top = index - visible + 1;
  UpdateScroll(hwnd, s);
  InvalidateRect(hwnd, nullptr, false);
}

int FocusedItem(const ListViewState& s) {
  for (int i = 0; i < static_cast<int>(s.items.size()); ++i) {
    if (s.items[static_cast<std::size_t>(i)].state & LVIS_FOCUSED) return i;
  }
  return -1;
}

// Clears selection and focus from every other item, then gives both to `index`; an index of -1, as
// from a click below the last row, only clears.
void SelectOnly(HWND hwnd, int index) {
  auto* s = ExtensionOf<ListViewState>(hwnd);
  if (!s) return;
  for (int i = 0; i < static_cast<int>(s->items.size()); ++i) {
    if (i != index && (s->items[static_cast<std::size_t>(i)].state & (LVIS_SELECTED | LVIS_FOCUSED))) {
      SetState(hwnd, i, 0, LVIS_SELECTED | LVIS_FOCUSED);
    }
    if (!(s = ExtensionOf<ListViewState>(hwnd))) return;
  }
  if (index >= 0) SetState(hwnd, index, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

void NotifyActivate(HWND hwnd, UINT code, int index, POINT p) {
  NMITEMACTIVATE nm;
  nm.iItem = index;
  nm.ptAction = p;
  NotifyParent(hwnd, &nm.hdr, code);
}

void Paint(HWND hwnd, ListViewState& s) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  const RECT client = ClientRect(hwnd);
  const bool enabled = IsWindowEnabled(hwnd);
  FillSolidRect(dc, client, enabled ? s.background : GetSysColor(COLOR_BTNFACE));
  SelectObject(dc, FontOf(hwnd));
  SetBkMode(dc, TRANSPARENT);
  const int header = HeaderHeight(hwnd, s);
  const bool report = (StyleOf(hwnd) & LVS_TYPEMASK) == LVS_REPORT;
  // Header cells use each column's width with 4 pixels of inset, and a one-pixel shadow line marks
  // each column's right edge.
  if (header > 0) {
    FillSolidRect(dc, RECT{0, 0, client.right, header}, GetSysColor(COLOR_BTNFACE));
    FillSolidRect(dc, RECT{0, header - 1, client.right, header}, GetSysColor(COLOR_BTNSHADOW));
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    int x = 0;
    for (const Column& c : s.columns) {
      RECT cell{x + 4, 0, x + c.width - 4, header - 1};
      DrawText(dc, c.text, &cell, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
      x += c.width;
      FillSolidRect(dc, RECT{x - 1, 2, x, header - 3}, GetSysColor(COLOR_BTNSHADOW));
    }
  }
  // Rows are clipped below the header, so a row that is partly scrolled never paints over it.
  IntersectClipRect(dc, 0, header, client.right, client.bottom);
  const int rowHeight = RowHeight(hwnd, s);
  const bool full = (s.extendedStyle & LVS_EX_FULLROWSELECT) != 0;
  // Selection is drawn only while the list is focused or has LVS_SHOWSELALWAYS; unfocused, it uses
  // the button face colour with the normal text colour.
  const bool showSelection = s.focused || (StyleOf(hwnd) & LVS_SHOWSELALWAYS);
  int iconWidth = 0;
  int iconHeight = 0;
  if (s.smallImages) ImageList_GetIconSize(s.smallImages, &iconWidth, &iconHeight);
  // Without full-row select, the highlight runs from the text start to the first column's right
  // edge, or across the whole width outside report view.
  const int firstWidth = report && !s.columns.empty() ? s.columns[0].width : RectWidth(client);
  // A focused list shows where the keyboard is even with no row chosen yet:
  // on the first row, or round the empty list.
  const int focusRow = FocusedItem(s) >= 0 ? FocusedItem(s) : 0;
  if (s.focused && s.items.empty()) {
    RECT empty{1, header + 1, client.right - 1, client.bottom - 1};
    DrawFocusRect(dc, &empty);
  }
  for (int i = s.top, y = header; i < static_cast<int>(s.items.size()) && y < client.bottom; ++i, y += rowHeight) {
    const Item& item = s.items[static_cast<std::size_t>(i)];
    const bool selected = (item.state & LVIS_SELECTED) && showSelection;
    // Text starts 2 pixels in, after the icon and a 2-pixel gap when a small image list is set.
    const int textLeft = 2 + (s.smallImages ? iconWidth + 2 : 0);
    RECT highlight{full ? 0 : textLeft - 1, y, full ? client.right : firstWidth, y + rowHeight};
    if (selected) FillSolidRect(dc, highlight, s.focused ? GetSysColor(COLOR_HIGHLIGHT) : GetSysColor(COLOR_BTNFACE));
    if (s.smallImages && item.image >= 0) ImageList_Draw(s.smallImages, item.image, dc, 2, y + (rowHeight - iconHeight) / 2, ILD_NORMAL);
    const COLORREF ink = !enabled ? GetSysColor(COLOR_GRAYTEXT)
                         : (selected && s.focused) ? GetSysColor(COLOR_HIGHLIGHTTEXT)
                                                   : s.textColor;
    SetTextColor(dc, ink);
    int x = 0;
    // Outside report view, or with no columns, each row draws only its item text across the client
    // width.
    const std::size_t columns = report ? std::max<std::size_t>(1, s.columns.size()) : 1;
    for (std::size_t c = 0; c < columns; ++c) {
      const int width = report && c < s.columns.size() ? s.columns[c].width : RectWidth(client);
      RECT cell{x + (c == 0 ? textLeft : 4), y, x + width - 2, y + rowHeight};
      const std::string text = c < item.texts.size() ? item.texts[c] : std::string();
      UINT format = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS;
      if (report && c < s.columns.size() && s.columns[c].format == LVCFMT_RIGHT) format |= DT_RIGHT;
      if (report && c < s.columns.size() && s.columns[c].format == LVCFMT_CENTER) format |= DT_CENTER;
      DrawText(dc, text, &cell, format);
      x += width;
    }
    // The focus rectangle reuses the highlight rectangle, on the focused row, or on row 0 when no
    // row is focused.
    if (s.focused && i == focusRow) DrawFocusRect(dc, &highlight);
  }
  EndPaint(hwnd, &ps);
}

LRESULT ListViewProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* s = ExtensionOf<ListViewState>(hwnd);
  if (!s && message != WM_CREATE) return DefWindowProc(hwnd, message, wParam, lParam);
  switch (message) {
    case WM_CREATE: {
      auto* state = AttachExtension<ListViewState>(hwnd);
      state->background = GetSysColor(COLOR_WINDOW);
      state->textColor = GetSysColor(COLOR_WINDOWTEXT);
      state->textBackground = GetSysColor(COLOR_WINDOW);
      // The list always gets a vertical scroll bar, whatever style it was created with.
      SetWindowLong(hwnd, GWL_STYLE, static_cast<LONG>(StyleOf(hwnd) | WS_VSCROLL));
      UpdateScroll(hwnd, *state);
      return 0;
    }
    case WM_SIZE: UpdateScroll(hwnd, *s); return 0;
    case WM_SETFONT:
      // The default procedure stores the font; row and header heights depend on it, so the scroll
      // range is worked out again.
      DefWindowProc(hwnd, message, wParam, lParam);
      UpdateScroll(hwnd, *s);
      InvalidateRect(hwnd, nullptr, false);
      return 0;
    case WM_PAINT: Paint(hwnd, *s); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_ENABLE: InvalidateRect(hwnd, nullptr, false); return 0;
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS:
      s->focused = true;
      InvalidateRect(hwnd, nullptr, false);
      {
        NMHDR nm;
        NotifyParent(hwnd, &nm, NM_SETFOCUS);
      }
      return 0;
    case WM_KILLFOCUS:
      s->focused = false;
      InvalidateRect(hwnd, nullptr, false);
      {
        NMHDR nm;
        NotifyParent(hwnd, &nm, NM_KILLFOCUS);
      }
      return 0;
    case WM_LBUTTONDOWN: {
      if (GetFocus() != hwnd) SetFocus(hwnd);
      // SetFocus sends NM_SETFOCUS, and the parent may destroy the window or its state meanwhile.
      if (!(s = ExtensionOf<ListViewState>(hwnd))) return 0;
      const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      if (p.y < HeaderHeight(hwnd, *s)) return 0;
      const int index = RowAt(hwnd, *s, p.y);
      // A click below the last row clears the selection and reports NM_CLICK with item -1.
      // IsWindow covers a parent that destroyed the list while handling LVN_ITEMCHANGED.
      SelectOnly(hwnd, index);
      if (IsWindow(hwnd)) NotifyActivate(hwnd, NM_CLICK, index, p);
      return 0;
    }
    case WM_LBUTTONDBLCLK: {
      const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      if (p.y < HeaderHeight(hwnd, *s)) return 0;
      const int index = RowAt(hwnd, *s, p.y);
      SelectOnly(hwnd, index);
      if (IsWindow(hwnd)) NotifyActivate(hwnd, NM_DBLCLK, index, p);
      return 0;
    }
    case WM_KEYDOWN: {
      NMLVKEYDOWN key;
      key.wVKey = static_cast<WORD>(wParam);
      // The parent sees LVN_KEYDOWN before anything moves, even for keys the list then ignores.
      NotifyParent(hwnd, &key.hdr, LVN_KEYDOWN);
      if (!(s = ExtensionOf<ListViewState>(hwnd)) || s->items.empty()) return 0;
      const int count = static_cast<int>(s->items.size());
      const int current = FocusedItem(*s);
      // With no focused item current is -1: Down and Up both land on row 0, Page Down moves a page
      // on from row 0, and Page Up clamps to 0.
      int next = current;
      switch (static_cast<int>(wParam)) {
        case VK_DOWN: next = std::min(count - 1, current + 1); break;
        case VK_UP: next = std::max(0, current - 1); break;
        case VK_HOME: next = 0; break;
        case VK_END: next = count - 1; break;
        case VK_NEXT: next = std::min(count - 1, std::max(current, 0) + VisibleRows(hwnd, *s)); break;
        case VK_PRIOR: next = std::max(0, current - VisibleRows(hwnd, *s)); break;
        case VK_RETURN: {
          NMHDR nm;
          NotifyParent(hwnd, &nm, NM_RETURN);
          return 0;
        }
        default: return 0;
      }
      if (next < 0) next = 0;
      SelectOnly(hwnd, next);
      if ((s = ExtensionOf<ListViewState>(hwnd))) EnsureVisible(hwnd, *s, next);
      return 0;
    }
    case WM_VSCROLL: {
      const int visible = VisibleRows(hwnd, *s);
      switch (LOWORD(wParam)) {
        // These steps may leave top out of range; UpdateScroll clamps it, so SB_BOTTOM's item
        // count becomes count - visible.
        case SB_LINEUP: --s->top; break;
        case SB_LINEDOWN: ++s->top; break;
        case SB_PAGEUP: s->top -= visible; break;
        case SB_PAGEDOWN: s->top += visible; break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: {
          // The message carries only 16 bits of the position; a long list
          // takes the whole one from the bar while its low bits agree.
          const int carried = HIWORD(wParam);
          SCROLLINFO info;
          info.fMask = SIF_TRACKPOS;
          GetScrollInfo(hwnd, SB_VERT, &info);
          s->top = (info.nTrackPos & 0xFFFF) == carried ? info.nTrackPos : carried;
          break;
        }
        case SB_TOP: s->top = 0; break;
        case SB_BOTTOM: s->top = static_cast<int>(s->items.size()); break;
        default: return 0;
      }
      UpdateScroll(hwnd, *s);
      InvalidateRect(hwnd, nullptr, false);
      return 0;
    }
    case LVM_INSERTCOLUMN: {
      const auto* c = reinterpret_cast<const LVCOLUMN*>(lParam);
      if (!c) return -1;
      Column column;
      if ((c->mask & LVCF_TEXT) && c->pszText) column.text = c->pszText;
      if (c->mask & LVCF_WIDTH) column.width = c->cx;
      if (c->mask & LVCF_FMT) column.format = c->fmt;
      // A position past the end is clamped, so a large index appends; the answer is where the
      // column went.
      const int index = std::clamp(static_cast<int>(wParam), 0, static_cast<int>(s->columns.size()));
      s->columns.insert(s->columns.begin() + index, column);
      InvalidateRect(hwnd, nullptr, false);
      return index;
    }
    case LVM_SETCOLUMNWIDTH: {
      const auto index = static_cast<int>(wParam);
      if (index < 0 || index >= static_cast<int>(s->columns.size())) return 0;
      // The low word is read as signed 16 bits so that negative size codes survive.
      int width = static_cast<std::int16_t>(LOWORD(static_cast<std::uintptr_t>(lParam)));
      // LVSCW_AUTOSIZE_USEHEADER on the last column fills what the others leave of the client
      // width: 300 pixels with columns of 100 and 80 gives 120. Any other negative width sizes the
      // column to its widest text, header included, plus a 12-pixel margin.
      if (width == LVSCW_AUTOSIZE_USEHEADER && index == static_cast<int>(s->columns.size()) - 1) {
        int others = 0;
        for (int i = 0; i < index; ++i) others += s->columns[static_cast<std::size_t>(i)].width;
        width = std::max(0, static_cast<int>(RectWidth(ClientRect(hwnd))) - others);
      } else if (width < 0) {
        HFONT font = FontOf(hwnd);
        width = 0;
        if (font) {
          width = font->face->Measure(ToCodePoints(s->columns[static_cast<std::size_t>(index)].text));
          for (const Item& item : s->items) {
            if (static_cast<std::size_t>(index) < item.texts.size()) {
              width = std::max(width, font->face->Measure(ToCodePoints(item.texts[static_cast<std::size_t>(index)])));
            }
          }
        }
        width += 12;
      }
      s->columns[static_cast<std::size_t>(index)].width = width;
      InvalidateRect(hwnd, nullptr, false);
      return 1;
    }
    case LVM_GETCOLUMNWIDTH: {
      const auto index = static_cast<int>(wParam);
      if (index < 0 || index >= static_cast<int>(s->columns.size())) return 0;
      return s->columns[static_cast<std::size_t>(index)].width;
    }
    case LVM_INSERTITEM: {
      const auto* in = reinterpret_cast<const LVITEM*>(lParam);
      // Only sub-item 0 can be inserted; other texts come later through LVM_SETITEM or
      // LVM_SETITEMTEXT. State bits are kept as stateMask allows and send no LVN_ITEMCHANGED.
      if (!in || in->iSubItem != 0) return -1;
      Item item;
      item.texts.push_back((in->mask & LVIF_TEXT) && in->pszText ? in->pszText : "");
      if (in->mask & LVIF_IMAGE) item.image = in->iImage;
      if (in->mask & LVIF_PARAM) item.data = in->lParam;
      if (in->mask & LVIF_STATE) item.state = in->state & in->stateMask;
      const int index = std::clamp(in->iItem, 0, static_cast<int>(s->items.size()));
      s->items.insert(s->items.begin() + index, std::move(item));
      UpdateScroll(hwnd, *s);
      InvalidateRect(hwnd, nullptr, false);
      return index;
    }
    case LVM_SETITEM:
    case LVM_SETITEMTEXT: {
      const auto* in = reinterpret_cast<const LVITEM*>(lParam);
      // LVM_SETITEM takes the row from iItem; LVM_SETITEMTEXT takes it from wParam and sets only
      // text.
      const int index = message == LVM_SETITEM ? (in ? in->iItem : -1) : static_cast<int>(wParam);
      if (!in || index < 0 || index >= static_cast<int>(s->items.size()) || in->iSubItem < 0) return 0;
      Item& item = s->items[static_cast<std::size_t>(index)];
      const UINT mask = message == LVM_SETITEMTEXT ? LVIF_TEXT : in->mask;
      if (mask & LVIF_TEXT) {
        // Setting sub-item n grows texts to n + 1 strings, and the skipped ones stay empty.
        if (item.texts.size() <= static_cast<std::size_t>(in->iSubItem)) item.texts.resize(static_cast<std::size_t>(in->iSubItem) + 1);
        item.texts[static_cast<std::size_t>(in->iSubItem)] = in->pszText ? in->pszText : "";
      }
      if (mask & LVIF_IMAGE) item.image = in->iImage;
      if (mask & LVIF_PARAM) item.data = in->lParam;
      InvalidateRect(hwnd, nullptr, false);
      // State goes last, through SetState, so its notification sees the other fields already
      // stored.
      if ((mask & LVIF_STATE) && message == LVM_SETITEM) SetState(hwnd, index, in->state, in->stateMask);
      return 1;
    }
    case LVM_GETITEMTEXT:
    case LVM_GETITEM: {
      auto* out = reinterpret_cast<LVITEM*>(lParam);
      const int index = message == LVM_GETITEM ? (out ? out->iItem : -1) : static_cast<int>(wParam);
      if (!out || index < 0 || index >= static_cast<int>(s->items.size()) || out->iSubItem < 0) return message == LVM_GETITEM ? 0 : 0;
      const Item& item = s->items[static_cast<std::size_t>(index)];
      const UINT mask = message == LVM_GETITEMTEXT ? LVIF_TEXT : out->mask;
      int copied = 0;
      if (mask & LVIF_TEXT) {
        const std::string text = static_cast<std::size_t>(out->iSubItem) < item.texts.size() ? item.texts[static_cast<std::size_t>(out->iSubItem)] : "";
        copied = CopyTextToBuffer(text, out->pszText, static_cast<std::size_t>(std::max(0, out->cchTextMax)));
      }
      if (mask & LVIF_IMAGE) out->iImage = item.image;
      if (mask & LVIF_PARAM) out->lParam = item.data;
      if (mask & LVIF_STATE) out->state = item.state & out->stateMask;
      // LVM_GETITEMTEXT answers the count CopyTextToBuffer reports; LVM_GETITEM answers 1.
      return message == LVM_GETITEMTEXT ? copied : 1;
    }
    case LVM_DELETEITEM: {
      const auto index = static_cast<int>(wParam);
      if (index < 0 || index >= static_cast<int>(s->items.size())) return 0;
      // Later rows shift up by one; UpdateScroll pulls top back if less than a page now remains
      // below it.
      s->items.erase(s->items.begin() + index);
      UpdateScroll(hwnd, *s);
      InvalidateRect(hwnd, nullptr, false);
      return 1;
    }
    case LVM_DELETEALLITEMS:
      s->items.clear();
      s->top = 0;
      UpdateScroll(hwnd, *s);
      InvalidateRect(hwnd, nullptr, false);
      return 1;
    case LVM_GETITEMCOUNT: return static_cast<LRESULT>(s->items.size());
    case LVM_GETNEXTITEM: {
      const int start = static_cast<int>(static_cast<std::intptr_t>(wParam));
      const auto flags = static_cast<UINT>(lParam);
      // The search begins after start, so -1 begins at row 0; with no flags, the next row is
      // answered whatever its state.
      for (int i = std::max(0, start + 1); i < static_cast<int>(s->items.size()); ++i) {
        const UINT state = s->items[static_cast<std::size_t>(i)].state;
        if ((flags & LVNI_SELECTED) && !(state & LVIS_SELECTED)) continue;
        if ((flags & LVNI_FOCUSED) && !(state & LVIS_FOCUSED)) continue;
        return i;
      }
      return -1;
    }
    case LVM_GETSELECTEDCOUNT:
      return std::count_if(s->items.begin(), s->items.end(), [](const Item& i) { return (i.state & LVIS_SELECTED) != 0; });
    case LVM_SETITEMSTATE: {
      const auto* in = reinterpret_cast<const LVITEM*>(lParam);
      if (!in) return 0;
      const int index = static_cast<int>(static_cast<std::intptr_t>(wParam));
      // Index -1 applies the state to each item in turn. In a single-selection list each new
      // selection clears the one before, so selecting three items this way leaves only the last
      // selected.
      if (index == -1) {
        for (int i = 0; s && i < static_cast<int>(s->items.size()); ++i) {
          SetState(hwnd, i, in->state, in->stateMask);
          s = ExtensionOf<ListViewState>(hwnd);
        }
        return 1;
      }
      if (index < 0 || index >= static_cast<int>(s->items.size())) return 0;
      SetState(hwnd, index, in->state, in->stateMask);
      return 1;
    }
    case LVM_GETITEMSTATE: {
      const auto index = static_cast<int>(wParam);
      if (index < 0 || index >= static_cast<int>(s->items.size())) return 0;
      return s->items[static_cast<std::size_t>(index)].state & static_cast<UINT>(lParam);
    }
    case LVM_ENSUREVISIBLE: {
      const auto index = static_cast<int>(wParam);
      if (index < 0 || index >= static_cast<int>(s->items.size())) return 0;
      EnsureVisible(hwnd, *s, index);
      return 1;
    }
    case LVM_SETIMAGELIST: {
      // Any list other than LVSIL_SMALL goes into normalImages. The small list sets the row
      // height, hence the scroll update; the previous handle is answered.
      HIMAGELIST& slot = wParam == static_cast<WPARAM>(LVSIL_SMALL) ? s->smallImages : s->normalImages;
      HIMAGELIST old = slot;
      slot = reinterpret_cast<HIMAGELIST>(lParam);
      UpdateScroll(hwnd, *s);
      InvalidateRect(hwnd, nullptr, false);
      return reinterpret_cast<LRESULT>(old);
    }
    case LVM_SETBKCOLOR: s->background = static_cast<COLORREF>(lParam); InvalidateRect(hwnd, nullptr, false); return 1;
    case LVM_SETTEXTCOLOR: s->textColor = static_cast<COLORREF>(lParam); InvalidateRect(hwnd, nullptr, false); return 1;
    case LVM_SETTEXTBKCOLOR: s->textBackground = static_cast<COLORREF>(lParam); InvalidateRect(hwnd, nullptr, false); return 1;
    case LVM_SETEXTENDEDLISTVIEWSTYLE: {
      const DWORD old = s->extendedStyle;
      // A zero mask means every bit: old 0x20 with mask 0 and lParam 0x1 gives 0x1. The answer is
      // the old style.
      const DWORD mask = wParam ? static_cast<DWORD>(wParam) : 0xFFFFFFFFu;
      s->extendedStyle = (old & ~mask) | (static_cast<DWORD>(lParam) & mask);
      InvalidateRect(hwnd, nullptr, false);
      return old;
    }
    case LVM_GETEXTENDEDLISTVIEWSTYLE: return s->extendedStyle;
    case LVM_GETTOPINDEX: return s->top;
    case LVM_GETCOUNTPERPAGE: return VisibleRows(hwnd, *s);
    default: return DefWindowProc(hwnd, message, wParam, lParam);
  }
}

}  // namespace

void RegisterListViewClass() {
  WNDCLASS wc;
  // CS_DBLCLKS makes the system send the WM_LBUTTONDBLCLK behind NM_DBLCLK.
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = ListViewProc;
  wc.hCursor = LoadCursor(IDC_ARROW);
  wc.lpszClassName = WC_LISTVIEW;
  RegisterClass(wc);
}

}  // namespace quillo::win::detail

namespace quillo::win {

// Reads one cell through LVM_GETITEMTEXT into a 1024-character buffer and trims it to the count
// the control answers; a row out of range gives an empty string.
std::string GetListViewItemText(HWND list, int index, int subItem) {
  std::string buffer(1024, '\0');
  LVITEM item;
  item.iSubItem = subItem;
  item.pszText = buffer.data();
  item.cchTextMax = static_cast<int>(buffer.size());
  const LRESULT copied = SendMessage(list, LVM_GETITEMTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
  buffer.resize(static_cast<std::size_t>(std::max<LRESULT>(copied, 0)));
  return buffer;
}

}  // namespace quillo::win
