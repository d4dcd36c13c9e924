// The favourites list (list view 107 of the main window): its column, its
// icons, fitting the column to the list's width and reading an item's text.
#pragma once

#include <string>

#include "ui/dialog.h"

namespace quillo {

inline constexpr int kFavoritesListId = 107;
inline constexpr const char* kFavoritesColumnTitle = "Favorites";
// Icon resources of the list, in image-list order; ids that do not load are skipped.
inline constexpr int kFavoritesIconIds[] = {2, 23};
inline constexpr int kMinimumColumnWidth = 20;

// Inserts the list's columns: "Favorites", 30 pixels, left-aligned.
void InsertListColumns(Dialog& dialog);
// Column 0 takes the list's client width less one, at least 20 pixels.
void FitListColumn(Dialog& dialog);
// Installs a new small-icon image list made of the list's icons and
// destroys the one it replaces. The list view does not own it: call
// FreeListIcons before the dialog goes.
void SetListIcons(Dialog& dialog);
void FreeListIcons(Dialog& dialog);
// The text of item `index` (column 0), at most 119 characters; empty when there is no such item.
std::string ReadListItemText(Dialog& dialog, int index);

}  // namespace quillo
