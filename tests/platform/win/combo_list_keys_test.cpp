// Combo boxes: no stray frame scroll bar, a dropped list whose scroll strip
// has a thumb to drag, Alt+Down/Alt+Up, and jumps by first letter. List
// views: the thumb reaches rows past 32,767, and a focused list shows its
// focus before any row is chosen.
#include <gtest/gtest.h>

#include <string>

#include "platform/win/testing.h"
#include "tests/platform/win/win_fixture.h"

namespace quillo::win::test {
namespace {

class ComboListKeysTest : public WinTest {
 protected:
  void SetUp() override {
    WinTest::SetUp();
    top_ = MakeTop();
    // Activating the top window sends the injected keys and mouse input to it.
    SetActiveWindow(top_);
  }

  // The height of 120 includes the dropped list, and the items are added in the order given.
  HWND MakeCombo(DWORD type, std::initializer_list<const char*> items, DWORD extra = 0) {
    HWND combo = CreateWindowEx(0, WC_COMBOBOX, "", WS_CHILD | WS_VISIBLE | WS_TABSTOP | type | extra, 10, 10, 150, 120, top_, 9);
    for (const char* item : items) SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    return combo;
  }

  static void Chord(int modifier, int key) {
    InjectKey(modifier, true);
    InjectKey(key, true);
    InjectKey(key, false);
    InjectKey(modifier, false);
    PumpMessages();
  }

  // Presses at the start, passes the midpoint so the drag sees movement before the target, then
  // releases at the target.
  static void Drag(POINT from, POINT to) {
    InjectMouseMove(from.x, from.y);
    InjectMouseButton(from.x, from.y, true, true);
    InjectMouseMove((from.x + to.x) / 2, (from.y + to.y) / 2);
    InjectMouseMove(to.x, to.y);
    InjectMouseButton(to.x, to.y, true, false);
    PumpMessages();
  }

  HWND top_ = nullptr;
};

// A combo box with WS_VSCROLL must not give up field width to a frame scroll bar. Both the client
// area and the child edit are compared.
TEST_F(ComboListKeysTest, AScrollingComboHasNoFrameScrollBar) {
  HWND plain = MakeCombo(CBS_DROPDOWN, {"a"});
  HWND scrolling = MakeCombo(CBS_DROPDOWN, {"a"}, WS_VSCROLL);
  RECT a, b;
  GetClientRect(plain, &a);
  GetClientRect(scrolling, &b);
  EXPECT_EQ(RectWidth(b), RectWidth(a)) << "the field keeps its whole width";
  RECT editA, editB;
  GetWindowRect(GetWindow(plain, GW_CHILD), &editA);
  GetWindowRect(GetWindow(scrolling, GW_CHILD), &editB);
  EXPECT_EQ(RectWidth(editB), RectWidth(editA));
}

// There are 20 items. Once the list is scrolled to its end the top row is item 12, which means 8
// rows are shown.
TEST_F(ComboListKeysTest, TheDroppedListsThumbDragsTheList) {
  HWND combo = MakeCombo(CBS_DROPDOWNLIST,
                         {"00", "01", "02", "03", "04", "05", "06", "07", "08", "09", "10", "11", "12", "13", "14", "15", "16", "17", "18", "19"});
  SetFocus(combo);
  SendMessage(combo, CB_SHOWDROPDOWN, 1, 0);
  HWND list = FindWindow("ComboLBox", "");
  ASSERT_NE(list, nullptr);
  RECT r;
  GetWindowRect(list, &r);
  const Image before = CaptureWindow(list);
  // The thumb sits right under the strip's up arrow.
  const POINT thumb{r.right - 1 - GetSystemMetrics(SM_CXVSCROLL) / 2, r.top + 1 + GetSystemMetrics(SM_CXVSCROLL) + 3};
  // The capture is in window coordinates, so the screen point is shifted by the window's top-left
  // corner.
  EXPECT_EQ(PixelAt(before, thumb.x - r.left, thumb.y - r.top), GetSysColor(COLOR_BTNFACE)) << "a thumb is drawn";
  Drag(thumb, POINT{thumb.x, r.bottom - 2});
  ASSERT_EQ(FindWindow("ComboLBox", ""), list) << "dragging keeps the list open";
  // A point 3 pixels down lies in the top row shown, so the chosen item tells how far the list
  // scrolled.
  testing::Click(list, 5, 3);  // the first row shown
  EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), 12) << "the list had scrolled to its end";
}

TEST_F(ComboListKeysTest, AltDownOpensAndAltUpClosesTheList) {
  // Both the editable and the list-only drop-down styles are checked.
  for (DWORD type : {CBS_DROPDOWN, CBS_DROPDOWNLIST}) {
    SCOPED_TRACE(type);
    HWND combo = MakeCombo(type, {"ann", "bob"});
    SetFocus(combo);
    Chord(VK_MENU, VK_DOWN);
    EXPECT_EQ(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0), 1);
    MenuModeInfo info;
    EXPECT_FALSE(GetMenuModeInfo(&info)) << "Alt used with a key does not start menu mode";
    // No item is chosen yet, so Down highlights item 0, and Alt+Up then commits it.
    InjectKey(VK_DOWN, true);
    InjectKey(VK_DOWN, false);
    Chord(VK_MENU, VK_UP);
    EXPECT_EQ(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0), 0);
    EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), 0) << "closing with Alt+Up keeps the item moved to";
    DestroyWindow(combo);
  }
}

TEST_F(ComboListKeysTest, ATypedLetterJumpsToTheNextItemStartingWithIt) {
  HWND combo = MakeCombo(CBS_DROPDOWNLIST, {"ann", "bob", "bea", "carl"});
  SetFocus(combo);
  const struct {
    const char* typed;
    int selected;
  } steps[] = {{"b", 1}, {"b", 2}, {"b", 1}, {"C", 3}, {"z", 3}, {"a", 0}};
  for (const auto& step : steps) {
    InjectText(step.typed);
    PumpMessages();
    EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), step.selected) << step.typed;
  }
  SendMessage(combo, CB_SHOWDROPDOWN, 1, 0);
  InjectText("c");
  // While the list is open, the letter moves only the highlight, and Enter commits it.
  InjectKey(VK_RETURN, true);
  InjectKey(VK_RETURN, false);
  PumpMessages();
  EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), 3) << "in the open list the letter moves the highlight";
}

// Forty thousand rows go past 32,767, the largest value a signed 16-bit scroll position can hold.
// A thumb tracked in 16 bits could not reach the rows beyond it.
TEST_F(ComboListKeysTest, AListViewThumbReachesRowsPast32767) {
  HWND list = CreateWindowEx(0, WC_LISTVIEW, "", WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_NOCOLUMNHEADER, 0, 0, 200, 300, top_, 5);
  LVCOLUMN column;
  column.mask = LVCF_WIDTH;
  column.cx = 180;
  SendMessage(list, LVM_INSERTCOLUMN, 0, reinterpret_cast<LPARAM>(&column));
  for (int i = 0; i < 40000; ++i) {
    LVITEM item;
    item.mask = LVIF_TEXT;
    item.iItem = i;
    const std::string text = std::to_string(i);
    item.pszText = const_cast<char*>(text.c_str());
    SendMessage(list, LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&item));
  }
  RECT r;
  GetWindowRect(list, &r);
  const int x = r.right - GetSystemMetrics(SM_CXVSCROLL) / 2 - 1;
  // The drag starts just below the up arrow and ends 90% of the way down the window. The top row
  // should land well past 32,767 but before the end.
  Drag(POINT{x, r.top + GetSystemMetrics(SM_CXVSCROLL) + 2}, POINT{x, r.top + RectHeight(r) * 9 / 10});
  const auto top = static_cast<int>(SendMessage(list, LVM_GETTOPINDEX, 0, 0));
  EXPECT_GT(top, 32767);
  EXPECT_LT(top, 40000);
}

TEST_F(ComboListKeysTest, AFocusedListShowsItsFocusBeforeAnyRowIsChosen) {
  // A second control to take focus, so the list can be drawn once without focus.
  HWND other = MakeChild(top_, 3, 0, 250, 10, 10);
  // The empty list must also show that it has focus.
  for (int rows : {3, 0}) {
    SCOPED_TRACE(rows);
    HWND list = CreateWindowEx(0, WC_LISTVIEW, "", WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_NOCOLUMNHEADER, 0, 0, 200, 200, top_, 5);
    LVCOLUMN column;
    column.mask = LVCF_WIDTH;
    column.cx = 180;
    SendMessage(list, LVM_INSERTCOLUMN, 0, reinterpret_cast<LPARAM>(&column));
    for (int i = 0; i < rows; ++i) {
      LVITEM item;
      item.mask = LVIF_TEXT;
      item.iItem = i;
      item.pszText = const_cast<char*>("row");
      SendMessage(list, LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&item));
    }
    // Focus moves away first, so the first capture is the unfocused picture.
    SetFocus(other);
    const Image unfocused = CaptureWindow(list);
    SetFocus(list);
    const Image focused = CaptureWindow(list);
    bool differs = false;
    // Only the left 150×200 pixels are compared, which keeps the vertical scroll bar out of the
    // check.
    for (int y = 0; y < 200 && !differs; ++y) {
      for (int x = 0; x < 150 && !differs; ++x) differs = unfocused.At(x, y) != focused.At(x, y);
    }
    EXPECT_TRUE(differs) << "the focus shows";
    DestroyWindow(list);
  }
}

}  // namespace
}  // namespace quillo::win::test
