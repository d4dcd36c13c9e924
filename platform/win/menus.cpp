/*
 * Implements the menu calls over Menu objects. An HMENU is a heap Menu whose items own their
 * nested popups through unique_ptr, so deleting a menu deletes its whole tree. Most item calls
 * first find their target with FindItem, either by position among the given menu's own items or by
 * command id searched depth-first through the popups, and then act on whichever menu actually
 * holds that item. LoadMenu builds a tree from a resource template: each nested list becomes a new
 * popup that is filled first and then appended with MF_POPUP, which gives its ownership to the
 * parent item.
 */
#include "platform/win/menus.h"

#include "platform/win/menu_object.h"

namespace quillo::win {

namespace {

// The item and the menu that holds it.
struct Found {
  Menu* menu = nullptr;
  std::size_t index = 0;
};

// By position, only the given menu's direct items are checked. By command, popup and separator
// items never match, and the first match in depth-first order wins, so with a duplicated id the
// earlier item is found. A null menu result means no such item.
Found FindItem(Menu* menu, UINT item, UINT flags) {
  if (!menu) return {};
  if (flags & MF_BYPOSITION) return item < menu->items.size() ? Found{menu, item} : Found{};
  for (std::size_t i = 0; i < menu->items.size(); ++i) {
    Menu::Item& entry = menu->items[i];
    if (!(entry.flags & (MF_POPUP | MF_SEPARATOR)) && entry.id == item) return Found{menu, i};
    if (entry.popup) {
      if (Found inner = FindItem(entry.popup.get(), item, flags); inner.menu) return inner;
    }
  }
  return {};
}

Menu::Item MakeItem(UINT flags, UINT_PTR idOrPopup, std::string_view text) {
  Menu::Item item;
  // MF_BYPOSITION describes the call, not the item, so it is dropped. A separator keeps only
  // MF_SEPARATOR and gets no text, id or other flag.
  item.flags = flags & ~(MF_BYPOSITION);
  if (flags & MF_SEPARATOR) {
    item.flags = MF_SEPARATOR;
    return item;
  }
  item.text = std::string(text);
  if (flags & MF_POPUP) {
    // The item takes ownership of the popup pointer; a popup item's id stays 0.
    item.popup.reset(reinterpret_cast<Menu*>(idOrPopup));
  } else {
    item.id = static_cast<UINT>(idOrPopup);
  }
  return item;
}

void Fill(Menu* menu, const std::vector<MenuItemTemplate>& items) {
  for (const MenuItemTemplate& t : items) {
    if (!t.popup.empty()) {
      HMENU popup = CreatePopupMenu();
      Fill(popup, t.popup);
      // MF_POPUP is forced on and then stays in the item's flags; the popup is already filled at
      // this point.
      AppendMenu(menu, MF_POPUP | (t.flags & ~MF_POPUP), reinterpret_cast<UINT_PTR>(popup), t.text);
    } else {
      AppendMenu(menu, t.flags, t.id, t.text);
    }
  }
}

}  // namespace

HMENU CreateMenu() { return new Menu; }
HMENU CreatePopupMenu() { return new Menu; }

bool DestroyMenu(HMENU menu) {
  if (!menu) return false;
  delete menu;
  return true;
}

bool AppendMenu(HMENU menu, UINT flags, UINT_PTR idOrPopup, std::string_view text) {
  if (!menu) return false;
  menu->items.push_back(MakeItem(flags, idOrPopup, text));
  return true;
}

bool InsertMenu(HMENU menu, UINT position, UINT flags, UINT_PTR idOrPopup, std::string_view text) {
  if (!menu) return false;
  // By position, a position past the end appends, so 7 into a 3-item menu gives at = 3. By
  // command, the new item goes before the found item in whatever menu holds it, which may be a
  // nested popup. A command that is not found appends to the top menu.
  std::size_t at = menu->items.size();
  if (flags & MF_BYPOSITION) {
    if (position < menu->items.size()) at = position;
  } else if (Found found = FindItem(menu, position, MF_BYCOMMAND); found.menu) {
    found.menu->items.insert(found.menu->items.begin() + static_cast<std::ptrdiff_t>(found.index), MakeItem(flags, idOrPopup, text));
    return true;
  }
  menu->items.insert(menu->items.begin() + static_cast<std::ptrdiff_t>(at), MakeItem(flags, idOrPopup, text));
  return true;
}

bool RemoveMenu(HMENU menu, UINT item, UINT flags) {
  Found found = FindItem(menu, item, flags);
  if (!found.menu) return false;
  // release() detaches the popup before the erase, so erasing the item does not delete it and the
  // caller's handle stays valid.
  found.menu->items[found.index].popup.release();  // NOLINT: the caller keeps the popup
  found.menu->items.erase(found.menu->items.begin() + static_cast<std::ptrdiff_t>(found.index));
  return true;
}

bool DeleteMenu(HMENU menu, UINT item, UINT flags) {
  Found found = FindItem(menu, item, flags);
  if (!found.menu) return false;
  // Erasing the item deletes its popup through the unique_ptr.
  found.menu->items.erase(found.menu->items.begin() + static_cast<std::ptrdiff_t>(found.index));
  return true;
}

UINT EnableMenuItem(HMENU menu, UINT item, UINT flags) {
  Found found = FindItem(menu, item, flags);
  if (!found.menu) return kMenuFailed;
  UINT& state = found.menu->items[found.index].flags;
  const UINT previous = state & (MF_GRAYED | MF_DISABLED);
  // Only the MF_GRAYED and MF_DISABLED bits are replaced. MF_ENABLED is 0, so passing it clears
  // both. The MF_BYPOSITION bit in flags only steers FindItem.
  state = (state & ~(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
  return previous;
}

UINT CheckMenuItem(HMENU menu, UINT item, UINT flags) {
  Found found = FindItem(menu, item, flags);
  if (!found.menu) return kMenuFailed;
  UINT& state = found.menu->items[found.index].flags;
  const UINT previous = state & MF_CHECKED;
  // Only MF_CHECKED is replaced. MFT_RADIOCHECK set by CheckMenuRadioItem stays.
  state = (state & ~MF_CHECKED) | (flags & MF_CHECKED);
  return previous;
}

bool CheckMenuRadioItem(HMENU menu, UINT first, UINT last, UINT check, UINT flags) {
  Found found = FindItem(menu, check, flags);
  if (!found.menu) return false;
  Menu* owner = found.menu;
  // Works only within the menu that holds `check`, matching ids, or positions with MF_BYPOSITION,
  // in first..last inclusive. Example: ids 10, 11, 12 with first 10, last 12, check 11 gives 11
  // MF_CHECKED|MFT_RADIOCHECK, and 10 and 12 lose MF_CHECKED only.
  for (std::size_t i = 0; i < owner->items.size(); ++i) {
    Menu::Item& entry = owner->items[i];
    if (entry.flags & (MF_SEPARATOR | MF_POPUP)) continue;
    const UINT key = (flags & MF_BYPOSITION) ? static_cast<UINT>(i) : entry.id;
    if (key < first || key > last) continue;
    if (key == check) {
      entry.flags |= MF_CHECKED | MFT_RADIOCHECK;
    } else {
      entry.flags &= ~MF_CHECKED;
    }
  }
  return true;
}

HMENU GetSubMenu(HMENU menu, int position) {
  if (!menu || position < 0 || position >= static_cast<int>(menu->items.size())) return nullptr;
  // Null for a command or separator item; the popup stays owned by its item.
  return menu->items[static_cast<std::size_t>(position)].popup.get();
}

int GetMenuItemCount(HMENU menu) { return menu ? static_cast<int>(menu->items.size()) : -1; }

UINT GetMenuItemID(HMENU menu, int position) {
  if (!menu || position < 0 || position >= static_cast<int>(menu->items.size())) return kMenuFailed;
  const Menu::Item& item = menu->items[static_cast<std::size_t>(position)];
  // Popup items and out-of-range positions give kMenuFailed; a separator answers its id of 0.
  return item.popup ? kMenuFailed : item.id;
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags) {
  Found found = FindItem(menu, item, flags);
  if (!found.menu) return kMenuFailed;
  // The whole flags word, including MF_POPUP or MF_SEPARATOR.
  return found.menu->items[found.index].flags;
}

std::string GetMenuString(HMENU menu, UINT item, UINT flags) {
  Found found = FindItem(menu, item, flags);
  // A missing item and an item with empty text both give an empty string.
  return found.menu ? found.menu->items[found.index].text : std::string();
}

HMENU LoadMenu(const ResourceId& id) {
  const MenuTemplate* t = FindMenuTemplate(id);
  if (!t) return nullptr;
  HMENU menu = CreateMenu();
  Fill(menu, t->items);
  // The caller owns the new menu unless it hands it to a bar or parent menu.
  return menu;
}

}  // namespace quillo::win
