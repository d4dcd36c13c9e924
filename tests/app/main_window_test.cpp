// The main window headless: its start, the enabling of its commands, the
// view switch, and the address entry's checks.
#include <gtest/gtest.h>

#include "app/address_book.h"
#include "app/app_ids.h"
#include "platform/settings.h"
#include "platform/win/testing.h"
#include "ui/volume_slider.h"
#include "tests/app/app_test_support.h"
#include "tests/support/temp_home.h"
#include "ui/snapshot_key.h"

namespace quillo::test {
namespace {

using namespace win;
using namespace app;

TEST_F(MainWindowTest, StartsReadyWithNothingToSend) {
  Open();
  EXPECT_EQ(GetWindowText(window_->hwnd()), "Quillo");
  EXPECT_EQ(FindWindow(kDialogClass, "Quillo"), window_->hwnd());
  EXPECT_TRUE(LogHas("Quillo ready."));
  // Nothing has been recorded yet, so send, pause and delete stay disabled while record is
  // enabled.
  for (int id : {kSendButton, kPauseButton, kDeleteButton}) EXPECT_FALSE(Enabled(id)) << id;
  EXPECT_TRUE(Enabled(kRecordButton));
  EXPECT_EQ(Text(kAddressCombo), kAddressPrompt);
  EXPECT_EQ(Text(kCountdownLine), "");
  EXPECT_NE(GetProp(window_->hwnd(), kKeepsF10Property), nullptr);
  EXPECT_FALSE(MenuEnabled(kCmdStart));  // the prompt is no address
  EXPECT_FALSE(MenuEnabled(kCmdSend));
  EXPECT_FALSE(MenuEnabled(kCmdPause));
}

TEST_F(MainWindowTest, MenuBarEndsWithExitAndExitClosesLikeTheCloseBox) {
  Open();
  HWND bar = SHFindMenuBar(window_->hwnd());
  ASSERT_NE(bar, nullptr);
  // The menu bar hands out its menu, and the first submenu is taken from it.
  auto menu = reinterpret_cast<HMENU>(SendMessage(bar, SHCMBM_GETMENU, 0, 0));
  HMENU first = GetSubMenu(menu, 0);
  ASSERT_NE(first, nullptr);
  // The last item of the first menu is Exit.
  EXPECT_EQ(GetMenuItemID(first, GetMenuItemCount(first) - 1), static_cast<UINT>(kCmdExit));
  Command(IDOK);
  Command(IDCANCEL);
  EXPECT_TRUE(IsWindow(window_->hwnd())) << "Enter and Escape never close the main window";
  Command(kCmdExit);
  // After Exit the window's handle reads null, meaning the window is gone.
  EXPECT_EQ(window_->hwnd(), nullptr);
  EXPECT_TRUE(LogHas("Quillo Exit"));
}

TEST_F(MainWindowTest, EndOfSessionEndsTheWindowWithoutAsking) {
  Open();
  // A wParam of 1 means the session is ending. The window is destroyed without any box being
  // shown.
  SendMessage(window_->hwnd(), WM_ENDSESSION, 1, 0);
  Pump();
  EXPECT_EQ(window_->hwnd(), nullptr);
}

TEST_F(MainWindowTest, EnablingFollowsTheEntryAndTheView) {
  // A favourite is added before Open, so the list has an entry 0 for SelectFavourite.
  AddFavourite(nullptr, nullptr, "fav@example.org");
  Open();
  struct Case {
    const char* entry;
    bool statusView;
    bool select;
    bool start, add, recordFavourite;
  };
  // Start and Add follow whether the entry is an acceptable address: "ann@example" is refused.
  // Recording or removing a favourite needs a selected favourite in the favourites view.
  const Case cases[] = {
      {"ann@example.org", false, false, true, true, false},
      {"ann@example", false, false, false, false, false},
      {"", false, true, false, false, true},
      {"ann@example.org", false, true, true, true, true},
      {"ann@example.org", true, true, true, true, false},  // the favourites are hidden in the status view
  };
  for (const Case& c : cases) {
    // Each case switches the view first. The stored "ShowStatus" follows the view as "1" or "0".
    Command(c.statusView ? kCmdViewStatus : kCmdViewFavorites);
    Type(c.entry);
    if (c.select) SelectFavourite(0);
    Command(0);  // any command refreshes the enabling
    SCOPED_TRACE(std::string(c.entry) + (c.statusView ? " status view" : " favourites view"));
    EXPECT_EQ(MenuEnabled(kCmdStart), c.start);
    EXPECT_EQ(MenuEnabled(kCmdAddFavorite), c.add);
    EXPECT_EQ(MenuEnabled(kCmdRecordFavorite), c.recordFavourite);
    EXPECT_EQ(MenuEnabled(kCmdRemoveFavorite), c.recordFavourite);
    EXPECT_FALSE(MenuEnabled(kCmdStopFavorite));
    EXPECT_EQ(IsWindowVisible(GetDlgItem(window_->hwnd(), kStatusPane)), c.statusView);
    EXPECT_EQ(IsWindowVisible(GetDlgItem(window_->hwnd(), kFavoritesList)), !c.statusView);
    EXPECT_EQ(GetSetting("Settings", "ShowStatus"), c.statusView ? "1" : "0");
  }
}

TEST_F(MainWindowTest, AWideScreenUsesTheLandscapeTemplateAndTurningRelaysOut) {
  // The orientation is set before Open, so the window starts with the landscape template.
  SetScreenOrientation(true);
  Open();
  EXPECT_EQ(GetProp(window_->hwnd(), kLayoutProperty), FindDialogTemplate("LMainWindow00"));
  RECT wide;
  GetWindowRect(GetDlgItem(window_->hwnd(), kStatusPane), &wide);
  SetScreenOrientation(false);
  // The orientation change reaches the window only once its messages are pumped.
  Pump();
  EXPECT_EQ(GetProp(window_->hwnd(), kLayoutProperty), FindDialogTemplate("LMainWindow"));
  RECT tall;
  GetWindowRect(GetDlgItem(window_->hwnd(), kStatusPane), &tall);
  EXPECT_GT(tall.top, wide.top) << "the lower pane moved under the meter";
  EXPECT_TRUE(IsWindow(window_->hwnd())) << "the same window, laid out anew";
}

TEST_F(MainWindowTest, ShowStatusStoredShowsTheStatusListAtStart) {
  // Stored before Open, so the window starts in the status view.
  Setting("ShowStatus", "1");
  Open();
  EXPECT_TRUE(IsWindowVisible(GetDlgItem(window_->hwnd(), kStatusPane)));
  EXPECT_FALSE(IsWindowVisible(GetDlgItem(window_->hwnd(), kFavoritesList)));
}

TEST_F(MainWindowTest, FocusClearsThePromptButNotAnAddress) {
  Open();
  // Sends the address combo's focus notification as if the user had focused it.
  Command(kAddressCombo, CBN_SETFOCUS);
  EXPECT_EQ(Text(kAddressCombo), "");
  Type("ann@example.org");
  Command(kAddressCombo, CBN_SETFOCUS);
  EXPECT_EQ(Text(kAddressCombo), "ann@example.org");
}

TEST_F(MainWindowTest, EntryRefusedBeforeRecording) {
  Open();
  struct Case {
    const char* entry;
    const char* box;
  };
  // The cases are an empty entry, an address without a dot in its domain, one containing a space,
  // and one with text after the address.
  const Case cases[] = {
      {"", kEmptyEntryMessage},
      {"ann@example", kInvalidEntryMessage},
      {"a b@c.com", kInvalidEntryMessage},
      {"x@y.com> NOTIFY=NEVER", kInvalidEntryMessage},
  };
  for (const Case& c : cases) {
    boxes_.clear();
    Type(c.entry);
    Command(kRecordButton);
    SCOPED_TRACE(c.entry);
    EXPECT_FALSE(window_->IsRecording());
    ASSERT_EQ(boxes_.size(), 1u);
    // Each refused entry shows one box reading "Quillo: " followed by the case's message.
    EXPECT_EQ(boxes_[0], std::string("Quillo: ") + c.box);
  }
}

TEST_F(MainWindowTest, TheEntryTakesAtMost119Characters) {
  Open();
  HWND combo = GetDlgItem(window_->hwnd(), kAddressCombo);
  SetFocus(combo);
  // 130 + 12 = 142 characters are typed, and the combo keeps the first 119.
  const std::string longAddress = std::string(130, 'a') + "@example.org";
  InjectText(longAddress);
  Pump();
  EXPECT_EQ(Text(kAddressCombo).size(), 119u);
}

TEST_F(MainWindowTest, SliderStoresTheRecordVolume) {
  Open();
  // Each value is stored as text when the change notification comes, the negative one included.
  SetSliderValue(GetDlgItem(window_->hwnd(), kVolumeSlider), 6);
  Command(kVolumeSlider, EN_CHANGE);
  EXPECT_EQ(GetSetting("Settings", "RecordVolume"), "6");
  SetSliderValue(GetDlgItem(window_->hwnd(), kVolumeSlider), -20);
  Command(kVolumeSlider, EN_CHANGE);
  EXPECT_EQ(GetSetting("Settings", "RecordVolume"), "-20");
}

TEST_F(MainWindowTest, OwnerDrawnButtonsPaintWithoutArtwork) {
  Open();
  UpdateWindow(window_->hwnd());
  for (int id : {kRecordButton, kSendButton, kPauseButton, kDeleteButton}) {
    InvalidateRect(GetDlgItem(window_->hwnd(), id), nullptr, true);
  }
  Pump();
  SUCCEED() << "painted with missing bitmaps and icons";
}

// The menus from the keyboard alone: Alt opens the first menu on its first
// entry, Up wraps past Exit to "Options...", Enter opens the dialog.
TEST_F(MainWindowTest, AltUpUpEnterOpensOptions) {
  Open();
  std::string opened;
  // The hook records the dialog's title and ends the dialog at once, so Enter does not block.
  win::testing::SetModalHook([&](HWND dialog) {
    opened = GetWindowText(dialog);
    EndDialog(dialog, IDCANCEL);
  });
  // Each key is pressed and released, then the messages are pumped before the next key.
  for (int key : {VK_MENU, VK_UP, VK_UP}) {
    InjectKey(key, true);
    InjectKey(key, false);
    Pump();
  }
  MenuModeInfo info;
  // The menu is still open with Options selected after Alt, Up, Up.
  ASSERT_TRUE(GetMenuModeInfo(&info));
  ASSERT_NE(info.menu, nullptr);
  EXPECT_EQ(GetMenuItemID(info.menu, info.item), static_cast<UINT>(kCmdOptions));
  InjectKey(VK_RETURN, true);
  InjectKey(VK_RETURN, false);
  Pump();
  win::testing::SetModalHook(nullptr);
  EXPECT_EQ(opened, "Options");
  // Enter closed the menu and ran the command.
  EXPECT_FALSE(GetMenuModeInfo(&info));
  EXPECT_FALSE(window_->IsRecording());
}

TEST_F(MainWindowTest, F12WithAMenuOpenWritesThePictureAndLeavesTheMenuOpen) {
  Open();
  TempFolder folder;
  const std::string file = folder.File("shot.png");
  // The snapshot key stays active until the end of the test.
  const SnapshotOnKey snapshot(file);
  // What the program's loop does with each message.
  const auto run = [] {
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
      // A message taken by a message filter is neither translated nor dispatched.
      if (CallMessageFilters(msg)) continue;
      TranslateMessage(msg);
      DispatchMessage(msg);
    }
  };
  for (int key : {VK_MENU, VK_DOWN, VK_F12}) {
    InjectKey(key, true);
    InjectKey(key, false);
    run();
  }
  MenuModeInfo info;
  EXPECT_TRUE(GetMenuModeInfo(&info)) << "the menu stays open";
  // The picture file must be longer than the 8-byte PNG signature.
  ASSERT_GT(ReadFileBytes(file).size(), 8u);
  // A text listing written beside the picture must name the open popup menu.
  const std::string listing = ReadFileBytes(file + ".txt");
  EXPECT_NE(listing.find("popupmenu"), std::string::npos) << listing;
  // Escape closes the menu before the test ends.
  InjectKey(VK_ESCAPE, true);
  InjectKey(VK_ESCAPE, false);
  run();
}

}  // namespace
}  // namespace quillo::test
