/*
 * Keeps the main window's two address lists in the settings store: recent addresses as numbered
 * "Item N" values in the user hive, and favourites as numbered subkeys holding an "Email" value in
 * the machine hive. Both lists are found by enumerating the names that exist, parsing their
 * numbers with SmallNumber and sorting by number. Stored counters only decide where the next entry
 * goes. The combo box and list view helpers rebuild their controls from what is read back from the
 * store.
 */
#include "app/address_book.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <set>
#include <utility>

#include "app/entry_check.h"
#include "mail/address_groups.h"
#include "mail/field_tokenizer.h"
#include "platform/setting_names.h"
#include "platform/settings.h"
#include "platform/text.h"
#include "platform/win/win.h"

namespace quillo::app {

using namespace win;

namespace {

constexpr const char* kCountValue = "Count";
constexpr const char* kCurrentValue = "Current";
constexpr const char* kItemPrefix = "Item ";
constexpr const char* kMaxIdValue = "MaxID";
constexpr const char* kEmailValue = "Email";

// A decimal number of at most nine digits (no sign, no spaces), or -1.
int SmallNumber(std::string_view text) {
  // The nine-digit cap keeps value * 10 + digit inside int: 999999999 is the largest possible
  // result.
  if (text.empty() || text.size() > 9) return -1;
  int value = 0;
  for (char c : text) {
    // A sign, space or any other non-digit rejects the whole text.
    if (!std::isdigit(static_cast<unsigned char>(c))) return -1;
    value = value * 10 + (c - '0');
  }
  return value;
}

// The "Item N" values that exist in the user hive, by N.
std::vector<std::pair<int, std::string>> RecentItems() {
  std::vector<std::pair<int, std::string>> items;
  Registry* store = Registry::Default();
  if (!store) return items;
  const std::string key = SectionKey(settings::kRecent);
  const auto names = store->ValueNames(Hive::CurrentUser, key);
  if (!names) return items;
  for (const std::string& name : *names) {
    // The prefix is matched ignoring case; a bare "Item " is skipped by the length test, and "Item
    // 0" or an unparsable suffix falls out below, since numbers start at 1.
    if (name.size() <= 5 || !EqualsIgnoreCase(name.substr(0, 5), kItemPrefix)) continue;
    const int number = SmallNumber(std::string_view(name).substr(5));
    if (number < 1) continue;
    items.emplace_back(number, GetUserSetting(settings::kRecent, name));
  }
  // Sorting by number, not by name, puts "Item 10" after "Item 9".
  std::sort(items.begin(), items.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  return items;
}

std::string FavoritesKey() { return SectionKey(settings::kFavorites) + "\\Email"; }

std::string FavoriteKey(int id) { return FavoritesKey() + "\\" + std::to_string(id); }

void AddComboString(HWND combo, const std::string& text) {
  SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

}  // namespace

std::vector<std::string> RecentAddresses() {
  std::vector<std::string> addresses;
  for (auto& item : RecentItems()) addresses.push_back(std::move(item.second));
  return addresses;
}

bool AddRecent(std::string_view text) {
  if (text.empty()) return false;
  const auto items = RecentItems();
  for (const auto& item : items) {
    if (EqualsIgnoreCase(item.second, text)) return false;
  }
  // After the highest entry that exists: a missing or wrong "Count" never overwrites one.
  const int next = items.empty() ? 1 : items.back().first + 1;
  SetUserSetting(settings::kRecent, Format("Item %d", next), text);
  // Count is set to the number just written, e.g. 7 after adding "Item 7", though the lookups here
  // never read it.
  SetUserSetting(settings::kRecent, kCountValue, NumberText(next));
  return true;
}

void ReloadRecent(HWND combo) {
  SendMessage(combo, CB_RESETCONTENT, 0, 0);
  for (const std::string& address : RecentAddresses()) AddComboString(combo, address);
  // Index 0 selects the oldest address; on an empty list there is nothing to select.
  SendMessage(combo, CB_SETCURSEL, 0, 0);
}

void LoadRecent(HWND combo) {
  ReloadRecent(combo);
  const int count = static_cast<int>(SendMessage(combo, CB_GETCOUNT, 0, 0));
  if (count < 1) {
    SetWindowText(combo, kAddressPrompt);
    return;
  }
  // A stored Current outside 0..count-1, including the -1 SaveCurrent writes for unmatched text,
  // falls back to the first entry.
  const int current = NumberOr(GetSetting(settings::kRecent, kCurrentValue), 0);
  SendMessage(combo, CB_SETCURSEL, static_cast<WPARAM>(current >= 0 && current < count ? current : 0), 0);
}

void SaveCurrent(HWND combo) {
  const std::string text = GetWindowText(combo);
  int index = static_cast<int>(SendMessage(combo, CB_GETCURSEL, 0, 0));
  // The selection counts only when its item text equals the edit text exactly; otherwise the typed
  // text is looked up.
  if (index >= 0 && GetComboItemText(combo, index) != text) index = -1;
  // CB_FINDSTRINGEXACT from -1 searches the whole list, ignoring case, and gives CB_ERR (-1) when
  // nothing matches.
  if (index < 0) index = static_cast<int>(SendMessage(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text.c_str())));
  SetSetting(settings::kRecent, kCurrentValue, NumberText(index < 0 ? -1 : index));
}

std::vector<Favorite> Favorites() {
  std::vector<Favorite> favorites;
  Registry* store = Registry::Default();
  if (!store) return favorites;
  // Favourites live in the machine hive, so every user of the computer shares one list.
  const auto names = store->SubkeyNames(Hive::LocalMachine, FavoritesKey());
  if (!names) return favorites;
  for (const std::string& name : *names) {
    const int id = SmallNumber(name);
    // Subkeys whose names are not plain decimal numbers are ignored.
    if (id < 0) continue;
    std::string email;
    GetString(Hive::LocalMachine, FavoriteKey(id), kEmailValue, "", email);
    // The address is read with an empty default and cut to kTextLimit units before use.
    favorites.push_back({id, CutToUnits(email, kTextLimit)});
  }
  std::sort(favorites.begin(), favorites.end(), [](const Favorite& a, const Favorite& b) { return a.id < b.id; });
  return favorites;
}

void FillFavourites(HWND list) {
  SendMessage(list, LVM_DELETEALLITEMS, 0, 0);
  int index = 0;
  for (const Favorite& favorite : Favorites()) {
    LVITEM item;
    item.mask = LVIF_TEXT | LVIF_IMAGE;
    // Items go in at increasing positions in id order, so row i of the view is the i-th favourite
    // by id.
    item.iItem = index++;
    // The list view copies pszText on insert, so pointing at the loop's temporary string is
    // enough.
    item.pszText = const_cast<char*>(favorite.email.c_str());
    item.iImage = 0;
    SendMessage(list, LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&item));
  }
}

void AddFavourite(HWND owner, HWND list, std::string_view text) {
  const auto favorites = Favorites();
  std::set<int> taken;
  for (const Favorite& favorite : favorites) {
    // This duplicate test is case-sensitive, unlike the one for recent addresses.
    if (favorite.email == text) {
      MessageBox(owner, kDuplicateFavoriteMessage, "Quillo", MB_OK | MB_ICONINFORMATION);
      return;
    }
    taken.insert(favorite.id);
  }
  // The lowest free id is reused, e.g. with ids 0, 1 and 3 taken the new favourite gets 2.
  int id = 0;
  while (taken.count(id)) ++id;  // at most one step per favourite that exists
  std::string stored;
  GetString(Hive::LocalMachine, FavoritesKey(), kMaxIdValue, "", stored);
  // MaxID is clamped to 0..INT_MAX, so a negative or huge stored value cannot distort the
  // comparison below.
  const long long maxId = stored.empty() ? 0 : std::clamp<long long>(ParseNumber(stored), 0, INT_MAX);
  // MaxID only grows, to one past the new id: a stored 3 and a new id 3 write 4, while a new id 2
  // leaves it at 3.
  if (id >= maxId) SetString(Hive::LocalMachine, FavoritesKey(), kMaxIdValue, NumberText(id + 1));
  SetString(Hive::LocalMachine, FavoriteKey(id), kEmailValue, CutToUnits(text, kTextLimit));
  // A null list handle only stores the favourite.
  if (list) FillFavourites(list);
}

void AddToFavourites(HWND owner, HWND list, std::string_view entry) {
  // Each turn checks one field and steps over the next, so fields 0, 2, 4 and so on are checked;
  // the AtEnd test between the two steps stops the second Next from running past the end.
  for (FieldTokenizer fields(entry); !fields.AtEnd();) {
    if (IsValidEntry(fields.field())) AddFavourite(owner, list, entry);
    fields.Next();
    if (fields.AtEnd()) break;
    fields.Next();
  }
}

std::string SelectedFavourite(HWND list) {
  // Searching from -1 with LVNI_SELECTED finds the first selected row, or -1 when none is
  // selected.
  const int index = static_cast<int>(SendMessage(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
  if (index < 0) return {};
  return GetListViewItemText(list, index);
}

void RemoveFavourite(HWND list) {
  const int index = static_cast<int>(SendMessage(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
  if (index < 0) return;
  const std::string text = GetListViewItemText(list, index);
  // A group's name has no stored favourite, so its row is only removed from the view and the list
  // is not rebuilt.
  if (IsGroupName(text)) {
    SendMessage(list, LVM_DELETEITEM, static_cast<WPARAM>(index), 0);
    return;
  }
  for (const Favorite& favorite : Favorites()) {
    // Only the first favourite whose text matches exactly is deleted; the view is then rebuilt
    // from the store.
    if (favorite.email == text) {
      DeleteKeyTree(Hive::LocalMachine, FavoriteKey(favorite.id));
      break;
    }
  }
  FillFavourites(list);
}

}  // namespace quillo::app
