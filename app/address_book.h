// The address book as the main window uses it: the recent addresses behind
// the entry (section "Recent", user hive) and the favourites (machine hive,
// one numbered subkey each under "Favorites\Email").
//
// Stored counters ("Count", "MaxID") are never trusted as loop bounds: the
// values and subkeys that exist are enumerated instead, so a damaged or
// hostile store cannot make start-up read billions of entries.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/win/types.h"

namespace quillo::app {

inline constexpr const char* kAddressPrompt = "[Type email, hold Quillo Button]";
inline constexpr const char* kDuplicateFavoriteMessage = "This email address is in your favorites and won't be added.";

// Recent addresses, oldest first.
std::vector<std::string> RecentAddresses();
// Adds `text` as the next "Item N" unless an entry equals it ignoring case; true when added.
bool AddRecent(std::string_view text);
// Empties the combo box's list and adds the recent addresses in order.
void ReloadRecent(win::HWND combo);
// Start-up: the list, then the entry at "Current", or the prompt when there is none.
void LoadRecent(win::HWND combo);
// Exit: the combo box's selected index as "Current" (-1 when the text matches no entry).
void SaveCurrent(win::HWND combo);

struct Favorite {
  int id;
  std::string email;
};
// The favourites that exist, by increasing id.
std::vector<Favorite> Favorites();
// Deletes every item of the list view, then inserts one per favourite (icon 0).
void FillFavourites(win::HWND list);
// Adds `text` as a favourite (a message box when it is one already); refills the list.
void AddFavourite(win::HWND owner, win::HWND list, std::string_view text);
// Menu "Add to Favorites": every other field of the entry that is a valid address adds the entry.
void AddToFavourites(win::HWND owner, win::HWND list, std::string_view entry);
// Menu "Remove Favorite": the selected item; a group's item leaves only the list.
void RemoveFavourite(win::HWND list);
// The selected item's text, or empty.
std::string SelectedFavourite(win::HWND list);

}  // namespace quillo::app
