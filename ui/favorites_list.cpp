/*
 * Helpers for list view 107 of a dialog: they insert its column, install and free its small-icon
 * image list, fit the column to the list's width and read an item's text. Each one finds the
 * control first and does nothing, or returns empty, when the dialog has none.
 */
#include "ui/favorites_list.h"

#include <algorithm>

#include "platform/text.h"
#include "platform/win/win.h"

namespace quillo {

using namespace win;

namespace {

struct ColumnSpec {
  const char* title;  // null ends the table
  int width;          // pixels; negative: the rest of the client width
  int format;
};

constexpr ColumnSpec kColumns[] = {
    {kFavoritesColumnTitle, 30, LVCFMT_LEFT},
    {nullptr, 0, 0},
};

constexpr int kIconSize = 16;

HWND List(Dialog& dialog) { return GetDlgItem(dialog.hwnd(), kFavoritesListId); }

int ClientWidth(HWND hwnd) {
  RECT client;
  GetClientRect(hwnd, &client);
  return RectWidth(client);
}

// LVM_SETIMAGELIST answers the list it replaced, which is destroyed unless it is the same one;
// passing null detaches and destroys the current list, which is all FreeListIcons does.
void Replace(HWND list, HIMAGELIST images) {
  auto replaced = reinterpret_cast<HIMAGELIST>(SendMessage(list, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(images)));
  if (replaced && replaced != images) ImageList_Destroy(replaced);
}

}  // namespace

void InsertListColumns(Dialog& dialog) {
  HWND list = List(dialog);
  if (!list) return;
  for (int i = 0; kColumns[i].title; ++i) {
    LVCOLUMN column;
    column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
    column.fmt = kColumns[i].format;
    // A negative width takes the list's whole client width, not what is left after earlier
    // columns.
    column.cx = kColumns[i].width < 0 ? ClientWidth(list) : kColumns[i].width;
    column.pszText = kColumns[i].title;
    column.iSubItem = i;
    SendMessage(list, LVM_INSERTCOLUMN, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&column));
  }
}

void FitListColumn(Dialog& dialog) {
  HWND list = List(dialog);
  if (!list) return;
  // For example, a client width of 240 gives 239, and a width of 15 gives 20.
  const int width = std::max(ClientWidth(list) - 1, kMinimumColumnWidth);
  SendMessage(list, LVM_SETCOLUMNWIDTH, 0, MAKELPARAM(static_cast<WORD>(width), 0));
}

void SetListIcons(Dialog& dialog) {
  HWND list = List(dialog);
  if (!list) return;
  // The list is made at the system's small-icon size; each icon is loaded at 16 × 16 and destroyed
  // once added, because ImageList_AddIcon copies it.
  HIMAGELIST images = ImageList_Create(GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), ILC_COLOR | ILC_MASK, 1, 1);
  if (!images) return;
  for (int id : kFavoritesIconIds) {
    if (HICON icon = LoadIconSized(id, kIconSize, kIconSize)) {
      ImageList_AddIcon(images, icon);
      DestroyIcon(icon);
    }
  }
  Replace(list, images);
}

void FreeListIcons(Dialog& dialog) {
  if (HWND list = List(dialog)) Replace(list, nullptr);
}

std::string ReadListItemText(Dialog& dialog, int index) {
  HWND list = List(dialog);
  if (!list) return {};
  return CutToUnits(GetListViewItemText(list, index), kTextLimit);
}

}  // namespace quillo
