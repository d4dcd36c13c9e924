// Repaint on move, the favourites list's column and icons, reading its
// items, the seconds spinner and stretching a bitmap.
#include "ui/control_behaviours.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/win/testing.h"
#include "platform/win/win.h"
#include "tests/ui/ui_test_support.h"
#include "ui/favorites_list.h"
#include "ui/modeless_dialog.h"
#include "ui/subclass.h"

namespace quillo {
namespace {

using namespace win;

// The dialog item ids of two labels: one gets the repaint-on-move subclass, and the other is moved
// without it for comparison.
constexpr int kMovingLabel = 130;
constexpr int kPlainLabel = 131;

class ControlBehavioursTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::ResetWindowSystem();
    // The spinner follows the ES_NUMBER edit (id 103) in the template, so UDS_AUTOBUDDY pairs the
    // two. The list uses the id that the favourites code looks up.
    test::RegisterTestDialog(
        "TestBehaviours", 160, 180,
        {LText("Moving", kMovingLabel, 4, 4, 60, 10), LText("Still", kPlainLabel, 70, 4, 60, 10),
         Control("", kFavoritesListId, WC_LISTVIEW, LVS_REPORT | LVS_SINGLESEL, 4, 20, 100, 60), EditText(103, 4, 90, 40, 12, ES_NUMBER),
         Control("", kSecondsSpinnerId, UPDOWN_CLASS, UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_AUTOBUDDY, 44, 90, 8, 12)});
    dialog_ = CreateModeless(form_, "TestBehaviours");
    list_ = GetDlgItem(dialog_, kFavoritesListId);
    PumpMessages();
  }
  void TearDown() override {
    if (form_.hwnd()) FreeListIcons(form_);
    testing::ResetWindowSystem();
    RemoveDialogTemplate("TestBehaviours");
  }
  // The list's small-icon image list (taken out and put back).
  HIMAGELIST SmallIcons() {
    // LVM_SETIMAGELIST answers the list it replaced. Setting none takes the current list out, and
    // the second call puts it back, leaving the control as it was.
    auto images = reinterpret_cast<HIMAGELIST>(SendMessage(list_, LVM_SETIMAGELIST, LVSIL_SMALL, 0));
    SendMessage(list_, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(images));
    return images;
  }
  int ColumnWidth() { return static_cast<int>(SendMessage(list_, LVM_GETCOLUMNWIDTH, 0, 0)); }

  ModelessDialog form_;
  HWND dialog_ = nullptr;
  HWND list_ = nullptr;
};

TEST_F(ControlBehavioursTest, SubclassedControlRepaintsWhenMoved) {
  HWND moving = GetDlgItem(dialog_, kMovingLabel);
  HWND still = GetDlgItem(dialog_, kPlainLabel);
  ASSERT_TRUE(SubclassRepaintOnMove(form_, kMovingLabel));
  // OldWndProc still equals the static class's procedure afterwards, which shows the second call
  // did not wrap the first.
  ASSERT_TRUE(SubclassRepaintOnMove(form_, kMovingLabel)) << "a second call installs nothing more";
  WNDCLASS label;
  ASSERT_TRUE(GetClassInfo(WC_STATIC, &label));
  EXPECT_EQ(OldWndProc(moving), label.lpfnWndProc);
  EXPECT_FALSE(SubclassRepaintOnMove(form_, 999));

  // Clears any pending repaint, so any update rectangle seen afterwards can only come from the
  // moves.
  UpdateWindow(dialog_);
  for (HWND control : {moving, still}) {
    RECT r;
    GetWindowRect(control, &r);
    POINT p{r.left, r.top};
    ScreenToClient(dialog_, &p);
    // Moved with repainting off, so only a control that invalidates itself on moving has an update
    // rectangle.
    MoveWindow(control, p.x + 3, p.y + 40, RectWidth(r), RectHeight(r), false);
  }
  RECT due{};
  EXPECT_TRUE(GetUpdateRect(moving, &due, false));
  EXPECT_FALSE(GetUpdateRect(still, &due, false)) << "moved without a repaint, as asked";
  SetWindowText(moving, "Moved");  // still forwarded to the label's own procedure
  EXPECT_EQ(GetWindowText(moving), "Moved");
}

TEST_F(ControlBehavioursTest, FavoritesColumnAndItsFit) {
  InsertListColumns(form_);
  EXPECT_EQ(ColumnWidth(), 30);

  // The list has no border, so its client width is its width.
  const struct {
    int width;
    int column;
  } cases[] = {{150, 149}, {23, 22}, {22, 21}, {21, 20}, {16, 20}, {1, 20}};
  for (const auto& c : cases) {
    MoveWindow(list_, 4, 20, c.width, 60, true);
    FitListColumn(form_);
    EXPECT_EQ(ColumnWidth(), c.column) << "a list " << c.width << " pixels wide";
  }
}

TEST_F(ControlBehavioursTest, IconsThatLoadAreInstalledAndTheOldListIsDestroyed) {
  Image red(32, 32, 0xFFFF0000u);
  RegisterIconResource(kFavoritesIconIds[0], red);
  SetListIcons(form_);
  HIMAGELIST first = SmallIcons();
  ASSERT_NE(first, nullptr);
  // Only the first favourites icon is registered, so the image list holds one image. It is at the
  // system small-icon size even though the source is 32 x 32.
  EXPECT_EQ(ImageList_GetImageCount(first), 1) << "icon 23 does not exist and is skipped";
  int cx = 0;
  int cy = 0;
  ImageList_GetIconSize(first, &cx, &cy);
  EXPECT_EQ(cx, GetSystemMetrics(SM_CXSMICON));
  EXPECT_EQ(cy, GetSystemMetrics(SM_CYSMICON));

  RegisterIconResource(kFavoritesIconIds[1], Image(16, 16, 0xFF00FF00u));
  SetListIcons(form_);  // destroys the first list: the leak checker would see it otherwise
  EXPECT_EQ(ImageList_GetImageCount(SmallIcons()), 2);
}

TEST_F(ControlBehavioursTest, ItemTextIsReadCutTo119Characters) {
  InsertListColumns(form_);
  const std::string longName(200, 'a');
  for (const std::string& name : {std::string("ann@example.org"), longName}) {
    LVITEM item;
    item.mask = LVIF_TEXT;
    // Index 100 lies past the end, so each item is appended: the short name at 0 and the
    // 200-character name at 1.
    item.iItem = 100;
    item.pszText = const_cast<char*>(name.c_str());
    SendMessage(list_, LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&item));
  }
  EXPECT_EQ(ReadListItemText(form_, 0), "ann@example.org");
  EXPECT_EQ(ReadListItemText(form_, 1), std::string(119, 'a'));
  EXPECT_EQ(ReadListItemText(form_, 2), "") << "no such item";
}

// The range is 0 to 3600. The accelerations step by 1 at once, by 10 after one second and by 100
// after five.
TEST_F(ControlBehavioursTest, SecondsSpinnerRangeAndAcceleration) {
  SetUpSecondsSpinner(form_);
  HWND spinner = GetDlgItem(dialog_, kSecondsSpinnerId);
  int low = -1;
  int high = -1;
  SendMessage(spinner, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&low), reinterpret_cast<LPARAM>(&high));
  EXPECT_EQ(low, 0);
  EXPECT_EQ(high, 3600);
  UDACCEL steps[4];
  ASSERT_EQ(SendMessage(spinner, UDM_GETACCEL, 4, reinterpret_cast<LPARAM>(steps)), 3);
  const UDACCEL expected[] = {{0, 1}, {1, 10}, {5, 100}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(steps[i].nSec, expected[i].nSec) << i;
    EXPECT_EQ(steps[i].nInc, expected[i].nInc) << i;
  }
}

// The 2 x 2 source is stretched over the rectangle from (5, 5) to (15, 15), so each source pixel
// fills a 5 x 5 block: (9, 9) is the last red pixel and (10, 9) the first green one. The canvas
// reads black where nothing was drawn.
TEST_F(ControlBehavioursTest, BitmapIsStretchedIntoTheRectangle) {
  // Red, green / blue, white.
  const std::uint32_t pixels[] = {0xFF0000u, 0x00FF00u, 0x0000FFu, 0xFFFFFFu};
  HBITMAP small = CreateBitmap(2, 2, 1, 32, pixels);
  HBITMAP canvas = CreateBitmap(20, 20, 1, 32, nullptr);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, canvas);
  StretchBitmap(dc, RECT{5, 5, 15, 15}, small);
  EXPECT_EQ(GetPixel(dc, 5, 5), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(dc, 9, 9), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(dc, 10, 9), RGB(0, 255, 0));
  EXPECT_EQ(GetPixel(dc, 14, 5), RGB(0, 255, 0));
  EXPECT_EQ(GetPixel(dc, 5, 14), RGB(0, 0, 255));
  EXPECT_EQ(GetPixel(dc, 14, 14), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(dc, 4, 4), RGB(0, 0, 0)) << "nothing outside the rectangle";
  EXPECT_EQ(GetPixel(dc, 15, 15), RGB(0, 0, 0));
  StretchBitmap(dc, RECT{0, 0, 20, 20}, nullptr);
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(0, 0, 0)) << "no bitmap, nothing drawn";
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(canvas);
  DeleteObject(small);
}

}  // namespace
}  // namespace quillo
