// The address book on the window: recent addresses and favourites in a real
// settings store, the combo box and the favourites list of a real window.
#include "app/address_book.h"

#include <gtest/gtest.h>

#include <chrono>

#include "app/app_ids.h"
#include "platform/folders.h"
#include "platform/settings.h"
#include "tests/app/app_test_support.h"

namespace quillo::test {
namespace {

using namespace win;
using namespace app;

// Favourites live under the local machine hive, apart from the user settings that hold the recent
// list. Each favourite is a numbered subkey with an "Email" value, and "MaxID" on this key holds
// one past the highest id in use: ids 0 and 2 with MaxID 3 leave 1 free.
const std::string kFavoritesKey = "Software\\Tessaly\\Quillo\\Favorites\\Email";

// The helpers read the window's controls and the stored favourites directly, so each test can
// check both what is shown and what was written.
class AddressBookTest : public MainWindowTest {
 public:
  HWND Combo() const { return GetDlgItem(window_->hwnd(), kAddressCombo); }
  HWND List() const { return GetDlgItem(window_->hwnd(), kFavoritesList); }
  // Every row of the favourites list view, in the order the list shows them.
  std::vector<std::string> ListTexts() const {
    std::vector<std::string> texts;
    const int count = static_cast<int>(SendMessage(List(), LVM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) texts.push_back(GetListViewItemText(List(), i));
    return texts;
  }
  // Empty when the subkey or its value is absent, so a deleted favourite reads as "".
  std::string Favourite(int id) const {
    std::string email;
    GetString(Hive::LocalMachine, kFavoritesKey + "\\" + std::to_string(id), "Email", "", email);
    return email;
  }
  // Empty when MaxID has never been written.
  std::string MaxId() const {
    std::string value;
    GetString(Hive::LocalMachine, kFavoritesKey, "MaxID", "", value);
    return value;
  }
};

// The second add differs from the first only in case, so it returns false and Count stays at two
// entries.
TEST_F(AddressBookTest, RecentAddressesAreAddedOnceIgnoringCase) {
  EXPECT_TRUE(AddRecent("ann@example.org"));
  EXPECT_FALSE(AddRecent("ANN@example.org"));
  EXPECT_TRUE(AddRecent("bob@example.org"));
  EXPECT_EQ(RecentAddresses(), (std::vector<std::string>{"ann@example.org", "bob@example.org"}));
  EXPECT_EQ(GetUserSetting("Recent", "Count"), "2");
}

// "Item 1" exists but "Count" is absent. The new address must go after it, to "Item 2", instead of
// taking a missing count as zero and writing over "Item 1".
TEST_F(AddressBookTest, AMissingCountNeverOverwritesTheFirstEntry) {
  SetUserSetting("Recent", "Item 1", "ann@example.org");
  ASSERT_TRUE(AddRecent("bob@example.org"));
  EXPECT_EQ(GetUserSetting("Recent", "Item 1"), "ann@example.org");
  EXPECT_EQ(GetUserSetting("Recent", "Item 2"), "bob@example.org");
}

// Counters far beyond the entries actually present: Count 2000000000, and MaxID at the int
// maximum. Opening must finish well inside ten seconds. The combo holds just the two stored items
// ("Item 1" and "Item 7"), the new favourite takes the free id 0, and MaxID stays at 2147483647
// instead of being raised.
TEST_F(AddressBookTest, StoredCountersAreNotLoopBounds) {
  SetUserSetting("Recent", "Count", "2000000000");
  SetUserSetting("Recent", "Item 1", "ann@example.org");
  SetUserSetting("Recent", "Item 7", "bob@example.org");
  SetString(Hive::LocalMachine, kFavoritesKey, "MaxID", "2147483647");
  SetString(Hive::LocalMachine, kFavoritesKey + "\\5", "Email", "carol@example.org");
  const auto start = std::chrono::steady_clock::now();
  Open();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_EQ(SendMessage(Combo(), CB_GETCOUNT, 0, 0), 2);
  EXPECT_EQ(ListTexts(), std::vector<std::string>{"carol@example.org"});
  // A null owner window: AddFavourite still stores the address and updates the list.
  AddFavourite(nullptr, List(), "dave@example.org");
  EXPECT_EQ(Favourite(0), "dave@example.org");
  EXPECT_EQ(MaxId(), "2147483647");
}

// With no stored selection the combo shows the prompt. window_.reset closes the first window so
// that the second Open reads the new settings; "Current" = 1 picks the second recent address, bob.
TEST_F(AddressBookTest, StartShowsThePromptOrTheEntryLastSelected) {
  Open();
  EXPECT_EQ(Text(kAddressCombo), kAddressPrompt);
  window_.reset();
  AddRecent("ann@example.org");
  AddRecent("bob@example.org");
  SetSetting("Recent", "Current", "1");
  Open();
  EXPECT_EQ(Text(kAddressCombo), "bob@example.org");
}

// SaveCurrent stores the combo's selected index. After new text is typed there is no selection, so
// -1 is stored.
TEST_F(AddressBookTest, ExitStoresTheSelectedIndexOrMinusOne) {
  AddRecent("ann@example.org");
  AddRecent("bob@example.org");
  Open();
  SendMessage(Combo(), CB_SETCURSEL, 1, 0);
  SaveCurrent(Combo());
  EXPECT_EQ(GetSetting("Recent", "Current"), "1");
  Type("carol@example.org");
  SaveCurrent(Combo());
  EXPECT_EQ(GetSetting("Recent", "Current"), "-1");
}

// Bob fills the gap at id 1 and leaves MaxID at 3; dave then takes id 3 and raises MaxID to 4.
// Adding bob again is refused with one message box captioned "Quillo".
TEST_F(AddressBookTest, FavouritesReuseFreeIdsAndRefuseDuplicates) {
  SetString(Hive::LocalMachine, kFavoritesKey, "MaxID", "3");
  SetString(Hive::LocalMachine, kFavoritesKey + "\\0", "Email", "ann@example.org");
  SetString(Hive::LocalMachine, kFavoritesKey + "\\2", "Email", "carol@example.org");
  Open();
  EXPECT_EQ(ListTexts(), (std::vector<std::string>{"ann@example.org", "carol@example.org"}));
  AddFavourite(window_->hwnd(), List(), "bob@example.org");
  EXPECT_EQ(Favourite(1), "bob@example.org");
  EXPECT_EQ(MaxId(), "3");
  EXPECT_EQ(ListTexts(), (std::vector<std::string>{"ann@example.org", "bob@example.org", "carol@example.org"}));
  AddFavourite(window_->hwnd(), List(), "dave@example.org");
  EXPECT_EQ(Favourite(3), "dave@example.org");
  EXPECT_EQ(MaxId(), "4");
  // Makes sure the box checked next can only come from the duplicate add.
  ASSERT_TRUE(boxes_.empty());
  AddFavourite(window_->hwnd(), List(), "bob@example.org");
  EXPECT_EQ(boxes_, std::vector<std::string>{std::string("Quillo: ") + kDuplicateFavoriteMessage});
}

// The whole combo text becomes one favourite, commas included. Groups.txt names "Team" as a group,
// so typing that name adds it as an entry too. After the second entry exactly one message box is
// expected.
TEST_F(AddressBookTest, AddToFavoritesTakesTheEntryAsAWhole) {
  WriteFileBytes(DataFolder() + "/Groups.txt", "Team\n");
  Open();
  Type("ann@example.org, bob@example.org");
  Command(kCmdAddFavorite);
  EXPECT_EQ(ListTexts(), std::vector<std::string>{"ann@example.org, bob@example.org"});
  EXPECT_TRUE(boxes_.empty()) << "the second address is the third field: not examined";
  Type("ann@example.org, x, carol@example.org");
  Command(kCmdAddFavorite);
  EXPECT_EQ(boxes_.size(), 1u) << "added once, then reported as present";
  Type("Team");
  Command(kCmdAddFavorite);
  EXPECT_EQ(ListTexts().back(), "Team");
}

// In an empty store ann gets id 0 and Team id 1. Removing the group hides it from the list but
// keeps its subkey. Removing the address deletes its subkey, so Favourite(0) reads "".
TEST_F(AddressBookTest, RemoveDeletesTheFavouriteButOnlyHidesAGroup) {
  WriteFileBytes(DataFolder() + "/Groups.txt", "Team\n");
  Open();
  AddFavourite(nullptr, List(), "ann@example.org");
  AddFavourite(nullptr, List(), "Team");
  SelectFavourite(1);
  Command(kCmdRemoveFavorite);
  EXPECT_EQ(ListTexts(), std::vector<std::string>{"ann@example.org"});
  EXPECT_EQ(Favourite(1), "Team") << "a group stays stored";
  SelectFavourite(0);
  Command(kCmdRemoveFavorite);
  EXPECT_EQ(Favourite(0), "");
  EXPECT_EQ(ListTexts(), std::vector<std::string>{"Team"});
}

// Builds the NM_DBLCLK notice a list view sends, carrying the favourites list's handle and id, and
// hands it straight to the main window; the chosen row's address then shows in the combo.
TEST_F(AddressBookTest, DoubleClickCopiesTheFavouriteIntoTheEntry) {
  Open();
  AddFavourite(nullptr, List(), "ann@example.org");
  SelectFavourite(0);
  NMITEMACTIVATE activate;
  activate.hdr.hwndFrom = List();
  activate.hdr.idFrom = kFavoritesList;
  activate.hdr.code = NM_DBLCLK;
  activate.iItem = 0;
  SendMessage(window_->hwnd(), WM_NOTIFY, kFavoritesList, reinterpret_cast<LPARAM>(&activate));
  EXPECT_EQ(Text(kAddressCombo), "ann@example.org");
}

}  // namespace
}  // namespace quillo::test
