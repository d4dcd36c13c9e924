// The standard controls, driven by input as a person would, and the
// notifications they send.
#include <gtest/gtest.h>

#include "platform/win/testing.h"
#include "tests/platform/win/win_fixture.h"

namespace quillo::win::test {
namespace {

// Ids are grouped by tens. Enumerators without a value count on from the one before, so kOwner is
// 11, kRadio2 is 14, kPassword is 22, kDropList is 31 and kSpinEdit is 51.
enum Ids {
  kPush = 10,
  kOwner,
  kCheck,
  kRadio1,
  kRadio2,
  kEdit = 20,
  kNumber,
  kPassword,
  kCombo = 30,
  kDropList,
  kList = 40,
  kSpin = 50,
  kSpinEdit,
  kScroll = 60,
};

// Records what the controls tell their dialog.
struct Notice {
  UINT message;
  int id;
  UINT code;
  // For WM_COMMAND this holds the sending control's window, for WM_VSCROLL the position and for
  // WM_NOTIFY a value decoded in RecordingProc.
  LPARAM extra;  // item, position or state
};
std::vector<Notice>& Notices() {
  // A function-local static, so it outlives each dialog. SetUp clears it for each test.
  static std::vector<Notice> notices;
  return notices;
}
// The itemState from the last WM_DRAWITEM, so tests can see how the owner-drawn button was last
// asked to draw.
UINT drawnState = 0;
// The answer given to UDN_DELTAPOS; nonzero refuses the step.
LRESULT vetoDeltas = 0;

INT_PTR RecordingProc(HWND, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    // Returning 1 lets the dialog manager set the first focus itself.
    case WM_INITDIALOG: return 1;
    case WM_COMMAND: Notices().push_back({message, LOWORD(wParam), HIWORD(wParam), lParam}); return 1;
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      LPARAM extra = 0;
      if (header->code == LVN_ITEMCHANGED) {
        const auto* change = reinterpret_cast<const NMLISTVIEW*>(lParam);
        // Packs the row and its new state into one number. Row 3 going to
        // LVIS_SELECTED|LVIS_FOCUSED (3) gives 303, and readers split it with /100 and %100.
        extra = change->iItem * 100 + static_cast<LPARAM>(change->uNewState);
      } else if (header->code == NM_DBLCLK || header->code == NM_CLICK) {
        extra = reinterpret_cast<const NMITEMACTIVATE*>(lParam)->iItem;
      } else if (header->code == UDN_DELTAPOS) {
        extra = reinterpret_cast<const NMUPDOWN*>(lParam)->iDelta;
        Notices().push_back({message, static_cast<int>(header->idFrom), header->code, extra});
        // A dialog procedure replies to WM_NOTIFY through DWLP_MSGRESULT on the dialog, the
        // up-down's parent. Returning 1 makes the dialog manager use that reply.
        SetWindowLongPtr(GetParent(header->hwndFrom), DWLP_MSGRESULT, vetoDeltas);  // nonzero refuses the change
        return 1;
      }
      Notices().push_back({message, static_cast<int>(header->idFrom), header->code, extra});
      return 0;
    }
    case WM_DRAWITEM: {
      const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      drawnState = item->itemState;
      // Red when selected and blue otherwise, so a capture shows the pressed state.
      FillSolidRect(item->hDC, item->rcItem, (item->itemState & ODS_SELECTED) ? RGB(255, 0, 0) : RGB(0, 0, 255));
      return 1;
    }
    case WM_VSCROLL:
      Notices().push_back({message, GetDlgCtrlID(reinterpret_cast<HWND>(lParam)), LOWORD(wParam),
                           static_cast<std::int16_t>(HIWORD(wParam))});
      return 1;
    default: return 0;
  }
}

// Keeps the order in which the notices arrived, so tests can check the first and last codes.
std::vector<Notice> NoticesOf(UINT message, int id) {
  std::vector<Notice> out;
  for (const Notice& n : Notices()) {
    if (n.message == message && n.id == id) out.push_back(n);
  }
  return out;
}

class ControlsTest : public WinTest {
 protected:
  // vetoDeltas is reset because, like the notice list, it survives from one test to the next.
  void SetUp() override {
    WinTest::SetUp();
    Notices().clear();
    vetoDeltas = 0;
    DialogTemplate t;
    t.style = WS_POPUP | WS_VISIBLE;
    t.cx = 160;
    // The sizes and the item rectangles below are in dialog units.
    t.cy = 196;
    t.items = {
        PushButton("Push", kPush, 4, 4, 40, 14),
        Control("", kOwner, TemplateClass::Predefined(kButtonAtom), BS_OWNERDRAW | WS_TABSTOP, 48, 4, 40, 14),
        AutoCheckBox("Check", kCheck, 92, 4, 60, 12),
        AutoRadioButton("One", kRadio1, 4, 20, 40, 12, WS_GROUP | WS_TABSTOP),
        AutoRadioButton("Two", kRadio2, 48, 20, 40, 12),
        EditText(kEdit, 4, 36, 70, 12, WS_GROUP),
        EditText(kNumber, 78, 36, 30, 12, ES_NUMBER),
        EditText(kPassword, 112, 36, 44, 12, ES_PASSWORD),
        ComboBox(kCombo, 4, 52, 70, 60, CBS_DROPDOWN | WS_TABSTOP),
        ComboBox(kDropList, 78, 52, 70, 60, CBS_DROPDOWNLIST | WS_TABSTOP),
        Control("", kList, WC_LISTVIEW, LVS_REPORT | LVS_SINGLESEL | WS_BORDER | WS_TABSTOP, 4, 70, 100, 50),
        EditText(kSpinEdit, 4, 124, 40, 12),
        Control("", kSpin, UPDOWN_CLASS, UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_AUTOBUDDY | UDS_ARROWKEYS, 44, 124, 10, 12),
        Control("", kScroll, WC_SCROLLBAR, SBS_VERT, 120, 70, 8, 60),
        DefPushButton("OK", IDOK, 60, 176, 40, 14),
    };
    dialog_ = CreateDialogIndirectParam(t, nullptr, RecordingProc, 0);
    ASSERT_NE(dialog_, nullptr);
    // The notices from creating the dialog and from the first pump, such as focus changes, are
    // cleared so that no test sees them.
    PumpMessages();
    Notices().clear();
  }
  HWND Item(int id) const { return GetDlgItem(dialog_, id); }
  void ClickAt(int id, int x, int y) { testing::Click(Item(id), x, y); }
  void ClickCentre(int id) {
    RECT r;
    GetClientRect(Item(id), &r);
    // Uses the centre of the control's client area.
    ClickAt(id, r.right / 2, r.bottom / 2);
  }
  // The keys go through PumpDialog, so Tab, Enter, Escape and arrows get the dialog's handling.
  void Key(int key) {
    InjectKey(key, true);
    InjectKey(key, false);
    PumpDialog();
  }
  // The loop a dialog runs in: keyboard navigation first.
  void PumpDialog() {
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
      // IsDialogMessage takes the navigation keys. The rest are translated so that typed
      // characters reach edits as WM_CHAR.
      if (!IsDialogMessage(dialog_, &msg)) {
        TranslateMessage(msg);
        DispatchMessage(msg);
      }
    }
  }
  HWND dialog_ = nullptr;
};

TEST_F(ControlsTest, PushButtonClicksOnlyWhenReleasedInside) {
  ClickCentre(kPush);
  ASSERT_EQ(NoticesOf(WM_COMMAND, kPush).size(), 1u);
  // The command's lParam is the button's own window.
  EXPECT_EQ(NoticesOf(WM_COMMAND, kPush)[0].code, BN_CLICKED);
  EXPECT_EQ(reinterpret_cast<HWND>(NoticesOf(WM_COMMAND, kPush)[0].extra), Item(kPush));
  EXPECT_EQ(GetFocus(), Item(kPush));
  Notices().clear();
  const POINT inside = testing::ScreenPoint(Item(kPush), 5, 5);
  InjectMouseButton(inside.x, inside.y, true, true);
  PumpMessages();
  // Pressing shows the button pushed but does not click it yet.
  EXPECT_TRUE(SendMessage(Item(kPush), BM_GETSTATE, 0, 0) & BST_PUSHED);
  const POINT outside = testing::ScreenPoint(dialog_, 150, 150);
  InjectMouseMove(outside.x, outside.y);
  InjectMouseButton(outside.x, outside.y, true, false);
  PumpMessages();
  EXPECT_TRUE(NoticesOf(WM_COMMAND, kPush).empty()) << "let go elsewhere: no click";
  EXPECT_FALSE(SendMessage(Item(kPush), BM_GETSTATE, 0, 0) & BST_PUSHED);
  EnableWindow(Item(kPush), false);
  // A disabled button takes no click.
  ClickCentre(kPush);
  EXPECT_TRUE(NoticesOf(WM_COMMAND, kPush).empty()) << "disabled";
}

TEST_F(ControlsTest, OwnerDrawnButtonIsDrawnByItsParent) {
  const POINT p = testing::ScreenPoint(Item(kOwner), 5, 5);
  InjectMouseButton(p.x, p.y, true, true);
  PumpMessages();
  // Pressing makes the parent draw the button both selected and focused.
  EXPECT_TRUE(drawnState & ODS_SELECTED);
  EXPECT_TRUE(drawnState & ODS_FOCUS);
  EXPECT_EQ(PixelAt(CaptureWindow(Item(kOwner)), 3, 3), RGB(255, 0, 0));
  InjectMouseButton(p.x, p.y, true, false);
  PumpMessages();
  EXPECT_FALSE(drawnState & ODS_SELECTED);
  // The release inside the button sends one click.
  EXPECT_EQ(NoticesOf(WM_COMMAND, kOwner).size(), 1u);
  EnableWindow(Item(kOwner), false);
  PumpMessages();
  EXPECT_TRUE(drawnState & ODS_DISABLED);
}

TEST_F(ControlsTest, CheckBoxesAndRadioGroups) {
  ClickCentre(kCheck);
  EXPECT_EQ(IsDlgButtonChecked(dialog_, kCheck), BST_CHECKED);
  ClickCentre(kCheck);
  EXPECT_EQ(IsDlgButtonChecked(dialog_, kCheck), BST_UNCHECKED);
  // The radio group starts at kRadio1 (WS_GROUP) and ends before kEdit, the next WS_GROUP. Ticking
  // one radio clears the other.
  ClickCentre(kRadio2);
  EXPECT_EQ(IsDlgButtonChecked(dialog_, kRadio2), BST_CHECKED);
  ClickCentre(kRadio1);
  EXPECT_EQ(IsDlgButtonChecked(dialog_, kRadio1), BST_CHECKED);
  EXPECT_EQ(IsDlgButtonChecked(dialog_, kRadio2), BST_UNCHECKED) << "one of the group";
  // Arrow keys move through the group and tick as they go.
  SetFocus(Item(kRadio1));
  // Down moves focus within the group and ticks the button it reaches.
  Key(VK_DOWN);
  EXPECT_EQ(GetFocus(), Item(kRadio2));
  EXPECT_EQ(IsDlgButtonChecked(dialog_, kRadio2), BST_CHECKED);
  EXPECT_EQ(IsDlgButtonChecked(dialog_, kRadio1), BST_UNCHECKED);
  // Space clicks the focused button.
  SetFocus(Item(kCheck));
  Key(VK_SPACE);
  EXPECT_EQ(IsDlgButtonChecked(dialog_, kCheck), BST_CHECKED);
}

TEST_F(ControlsTest, EditTypingNotifiesAndFollowsItsStyle) {
  ClickCentre(kEdit);
  // Only focus is reported by the click itself.
  ASSERT_EQ(NoticesOf(WM_COMMAND, kEdit).size(), 1u);
  EXPECT_EQ(NoticesOf(WM_COMMAND, kEdit)[0].code, EN_SETFOCUS);
  InjectText("héllo");
  PumpDialog();
  EXPECT_EQ(GetWindowText(Item(kEdit)), "héllo");
  int changes = 0;
  for (const Notice& n : NoticesOf(WM_COMMAND, kEdit)) changes += n.code == EN_CHANGE;
  // One EN_CHANGE per character, not per byte: "héllo" is five characters although é takes two
  // UTF-8 bytes.
  EXPECT_EQ(changes, 5);
  Key(VK_BACK);
  Key(VK_HOME);
  Key(VK_DELETE);
  // Backspace removes "o", Home moves to the start and Delete removes "h", which leaves "éll".
  // Positions 1..3 then pick "ll", which becomes "XY".
  EXPECT_EQ(GetWindowText(Item(kEdit)), "éll");
  SendMessage(Item(kEdit), EM_SETSEL, 1, 3);
  SendMessage(Item(kEdit), EM_REPLACESEL, 0, reinterpret_cast<LPARAM>("XY"));
  EXPECT_EQ(GetWindowText(Item(kEdit)), "éXY");

  SetFocus(Item(kNumber));
  InjectText("4a2-");
  PumpDialog();
  // The letter and the minus sign are refused.
  EXPECT_EQ(GetWindowText(Item(kNumber)), "42") << "numbers only";

  SendMessage(Item(kPassword), EM_LIMITTEXT, 3, 0);
  SetFocus(Item(kPassword));
  Notices().clear();
  InjectText("secret");
  PumpDialog();
  EXPECT_EQ(GetWindowText(Item(kPassword)), "sec");
  int full = 0;
  for (const Notice& n : NoticesOf(WM_COMMAND, kPassword)) full += n.code == EN_MAXTEXT;
  // "secret" has six letters against a limit of 3, so three are refused, each with EN_MAXTEXT.
  EXPECT_EQ(full, 3);
  // The password shows as stars: the same picture whatever the letters.
  SetFocus(Item(kPush));
  const Image secret = CaptureWindow(Item(kPassword));
  SetWindowText(Item(kPassword), "xyz");
  const Image other = CaptureWindow(Item(kPassword));
  EXPECT_EQ(secret.pixels, other.pixels);
  SetWindowText(Item(kPassword), "xy");
  EXPECT_NE(CaptureWindow(Item(kPassword)).pixels, other.pixels);
  EXPECT_FALSE(NoticesOf(WM_COMMAND, kPassword).empty());
  // SetWindowText also reports EN_CHANGE.
  EXPECT_EQ(NoticesOf(WM_COMMAND, kPassword).back().code, EN_CHANGE);
}

TEST_F(ControlsTest, TabEnterAndEscapeNavigateTheDialog) {
  SetFocus(Item(kPush));
  Key(VK_TAB);
  EXPECT_EQ(GetFocus(), Item(kOwner));
  EnableWindow(Item(kCheck), false);
  Key(VK_TAB);
  // The check box is disabled, so Tab skips it and lands on the first radio.
  EXPECT_EQ(GetFocus(), Item(kRadio1)) << "a disabled control is passed over";
  InjectKey(VK_SHIFT, true);
  Key(VK_TAB);
  InjectKey(VK_SHIFT, false);
  // Shift+Tab goes back, skipping the disabled check box again.
  EXPECT_EQ(GetFocus(), Item(kOwner));
  // An lParam of 1 means the wParam is the window to focus.
  SendMessage(dialog_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(Item(kEdit)), 1);
  EXPECT_EQ(GetFocus(), Item(kEdit));
  Notices().clear();
  Key(VK_RETURN);
  ASSERT_EQ(NoticesOf(WM_COMMAND, IDOK).size(), 1u) << "Enter outside a push button is the default button";
  SetFocus(Item(kPush));
  Key(VK_RETURN);
  EXPECT_EQ(NoticesOf(WM_COMMAND, kPush).size(), 1u) << "Enter on a push button presses it";
  // Escape sends IDCANCEL even though the dialog has no such button.
  Key(VK_ESCAPE);
  EXPECT_EQ(NoticesOf(WM_COMMAND, IDCANCEL).size(), 1u);
  // Once kPush is the default button, Enter in the edit presses it: its second click.
  SendMessage(dialog_, DM_SETDEFID, kPush, 0);
  SetFocus(Item(kEdit));
  Key(VK_RETURN);
  EXPECT_EQ(NoticesOf(WM_COMMAND, kPush).size(), 2u);
}

TEST_F(ControlsTest, DropDownComboBoxNotifiesFocusChoiceAndEdits) {
  HWND combo = Item(kCombo);
  for (const char* text : {"ann@example.org", "bob@example.org", "team"}) SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
  EXPECT_EQ(SendMessage(combo, CB_GETCOUNT, 0, 0), 3);
  // Focus is moved through the dialog so the combo reports CBN_SETFOCUS.
  SendMessage(dialog_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(combo), 1);
  ASSERT_FALSE(NoticesOf(WM_COMMAND, kCombo).empty());
  EXPECT_EQ(NoticesOf(WM_COMMAND, kCombo)[0].code, CBN_SETFOCUS) << "focus gained";
  Notices().clear();
  InjectText("x");
  PumpDialog();
  EXPECT_EQ(GetWindowText(combo), "x");
  ASSERT_FALSE(NoticesOf(WM_COMMAND, kCombo).empty());
  EXPECT_EQ(NoticesOf(WM_COMMAND, kCombo).back().code, CBN_EDITCHANGE);

  // The arrow opens the list; clicking an item chooses it.
  Notices().clear();
  RECT r;
  GetClientRect(combo, &r);
  // A point 3 pixels in from the right edge lies on the drop arrow.
  ClickAt(kCombo, r.right - 3, r.bottom / 2);
  EXPECT_EQ(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0), 1);
  ASSERT_FALSE(NoticesOf(WM_COMMAND, kCombo).empty());
  EXPECT_EQ(NoticesOf(WM_COMMAND, kCombo)[0].code, CBN_DROPDOWN);
  HWND list = FindWindow("ComboLBox", "");
  ASSERT_NE(list, nullptr);
  RECT listRect;
  GetClientRect(list, &listRect);
  // The three items are taken to fill the list's client height, so a third of it is one row and
  // row + row/2 is the middle of the second row.
  const int row = listRect.bottom / 3;
  testing::Click(list, 5, row + row / 2);  // the second item
  EXPECT_EQ(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0), 0);
  EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(GetWindowText(combo), "bob@example.org");
  std::vector<WORD> codes;
  for (const Notice& n : NoticesOf(WM_COMMAND, kCombo)) codes.push_back(static_cast<WORD>(n.code));
  EXPECT_NE(std::find(codes.begin(), codes.end(), CBN_SELCHANGE), codes.end());
  // CBN_SELCHANGE comes last, after the field already shows the chosen text.
  EXPECT_EQ(codes.back(), CBN_SELCHANGE) << "the text is in place when the parent hears of it";
  EXPECT_EQ(GetComboItemText(combo, 2), "team");
  // An index past the end reads as empty text.
  EXPECT_EQ(GetComboItemText(combo, 7), "");
  // The exact-match search ignores case. The start index of -1 searches the whole list.
  EXPECT_EQ(SendMessage(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("TEAM")), 2);
  // Leaving it says so.
  Notices().clear();
  SetFocus(Item(kPush));
  ASSERT_FALSE(NoticesOf(WM_COMMAND, kCombo).empty());
  EXPECT_EQ(NoticesOf(WM_COMMAND, kCombo).back().code, CBN_KILLFOCUS);
}

TEST_F(ControlsTest, DropDownListKeysAndText) {
  HWND combo = Item(kDropList);
  for (const char* text : {"1", "2", "3"}) SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
  SendMessage(combo, CB_SETCURSEL, 0, 0);
  // CB_SETCURSEL sends no notice.
  EXPECT_TRUE(NoticesOf(WM_COMMAND, kDropList).empty()) << "set by the program: no notification";
  SetFocus(combo);
  Key(VK_DOWN);
  EXPECT_EQ(GetWindowText(combo), "2");
  ASSERT_FALSE(NoticesOf(WM_COMMAND, kDropList).empty());
  EXPECT_EQ(NoticesOf(WM_COMMAND, kDropList).back().code, CBN_SELCHANGE);
  RECT r;
  GetWindowRect(combo, &r);
  // The template height of 60 sized the list. The closed control is only the field.
  EXPECT_LT(RectHeight(r), 30) << "only the field shows; the template height was for the list";
  // Deleting returns the items left: 3 - 1 = 2.
  EXPECT_EQ(SendMessage(combo, CB_DELETESTRING, 1, 0), 2);
  EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), -1) << "the selected item went";
}

TEST_F(ControlsTest, ListViewSelectionAndDoubleClick) {
  HWND list = Item(kList);
  LVCOLUMN column;
  column.mask = LVCF_TEXT | LVCF_WIDTH;
  column.pszText = "Favorites";
  column.cx = 30;
  SendMessage(list, LVM_INSERTCOLUMN, 0, reinterpret_cast<LPARAM>(&column));
  SendMessage(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
  for (int i = 0; i < 12; ++i) {
    const std::string text = "item " + std::to_string(i);
    LVITEM item;
    item.mask = LVIF_TEXT;
    item.iItem = i;
    item.pszText = const_cast<char*>(text.c_str());
    SendMessage(list, LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&item));
  }
  EXPECT_EQ(GetListViewItemText(list, 3), "item 3");
  EXPECT_EQ(SendMessage(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), -1);
  RECT client;
  GetClientRect(list, &client);
  const int rows = static_cast<int>(SendMessage(list, LVM_GETCOUNTPERPAGE, 0, 0));
  ASSERT_LT(rows, 12);
  SCROLLINFO info;
  info.fMask = SIF_ALL;
  ASSERT_TRUE(GetScrollInfo(list, SB_VERT, &info));
  // nMax is the count minus one (12 - 1), and the page is the rows that fit.
  EXPECT_EQ(info.nMax, 11);
  EXPECT_EQ(static_cast<int>(info.nPage), rows);
  RECT window;
  GetWindowRect(list, &window);
  // WS_BORDER takes 2 pixels. The client area is narrower still because of the vertical scroll
  // bar.
  EXPECT_LT(client.right, RectWidth(window) - 2) << "room for its scroll bar";

  // Click the second row: its top is below the header row.
  const int rowHeight = client.bottom / (rows + 1);
  // client.bottom - rows*rowHeight is the top of the first row, and one row more is the second.
  // Example: client height 90 and 5 rows give rowHeight 15 and y = 90-75+15+7-1 = 36, inside the
  // second row (30..45).
  ClickAt(kList, 10, client.bottom - rows * rowHeight + rowHeight + rowHeight / 2 - 1);
  const int selected = static_cast<int>(SendMessage(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
  ASSERT_GE(selected, 0);
  auto changes = NoticesOf(WM_NOTIFY, kList);
  bool sawChange = false;
  for (const Notice& n : changes) sawChange |= n.code == LVN_ITEMCHANGED && n.extra / 100 == selected && (n.extra % 100) & LVIS_SELECTED;
  EXPECT_TRUE(sawChange);
  Notices().clear();
  Key(VK_DOWN);
  EXPECT_EQ(SendMessage(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), selected + 1);
  EXPECT_EQ(SendMessage(list, LVM_GETSELECTEDCOUNT, 0, 0), 1) << "single selection";
  int deselections = 0;
  // Down sends one LVN_ITEMCHANGED for the row it leaves: its deselection.
  for (const Notice& n : NoticesOf(WM_NOTIFY, kList)) deselections += n.code == LVN_ITEMCHANGED && n.extra / 100 == selected;
  EXPECT_EQ(deselections, 1);

  Notices().clear();
  // The fake clock keeps the two clicks 50 ms apart, so they count as a double-click every run.
  testing::FakeClock clock;
  // The point is the middle of the last visible row.
  const POINT p = testing::ScreenPoint(list, 10, client.bottom - rowHeight / 2);
  for (int i = 0; i < 2; ++i) {
    InjectMouseButton(p.x, p.y, true, true);
    InjectMouseButton(p.x, p.y, true, false);
    clock.Advance(50);
  }
  PumpMessages();
  std::vector<Notice> doubles;
  for (const Notice& n : NoticesOf(WM_NOTIFY, kList)) {
    if (n.code == NM_DBLCLK) doubles.push_back(n);
  }
  ASSERT_EQ(doubles.size(), 1u);
  // The double-click names the row it selected.
  EXPECT_EQ(doubles[0].extra, SendMessage(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
  EXPECT_GE(doubles[0].extra, 0);
}

TEST_F(ControlsTest, UpDownAcceleratesWhileHeldAndStopsAtItsRange) {
  testing::FakeClock clock;
  HWND spin = Item(kSpin);
  SendMessage(spin, UDM_SETRANGE32, 0, 3600);
  // Each entry is (seconds held, step): 1 from the start, 10 after 1 s and 100 after 5 s.
  const UDACCEL steps[] = {{0, 1}, {1, 10}, {5, 100}};
  SendMessage(spin, UDM_SETACCEL, 3, reinterpret_cast<LPARAM>(steps));
  EXPECT_EQ(reinterpret_cast<HWND>(SendMessage(spin, UDM_GETBUDDY, 0, 0)), Item(kSpinEdit));
  RECT r;
  GetClientRect(spin, &r);
  // y = 1 is in the top half, which is the up arrow.
  const POINT up = testing::ScreenPoint(spin, r.right / 2, 1);
  InjectMouseButton(up.x, up.y, true, true);
  PumpMessages();
  // The press itself makes one step.
  EXPECT_EQ(SendMessage(spin, UDM_GETPOS32, 0, 0), 1);
  EXPECT_EQ(GetWindowText(Item(kSpinEdit)), "1") << "shown in the buddy";
  // Held: the first repeat after half a second, then every tenth.
  auto advance = [&](int ms) {
    for (int t = 0; t < ms; t += 100) {
      clock.Advance(100);
      PumpMessages();
    }
  };
  advance(500);
  // The first repeat comes after 500 ms.
  EXPECT_EQ(SendMessage(spin, UDM_GETPOS32, 0, 0), 2);
  advance(400);  // 0.9 s held: still single steps
  EXPECT_EQ(SendMessage(spin, UDM_GETPOS32, 0, 0), 6);
  advance(100);  // 1 s: steps of ten
  EXPECT_EQ(SendMessage(spin, UDM_GETPOS32, 0, 0), 16);
  advance(4000);  // 5 s: steps of a hundred
  const int at5 = static_cast<int>(SendMessage(spin, UDM_GETPOS32, 0, 0));
  // From 16, the 40 ticks up to 5 s bring 39 steps of ten and then the first hundred: 16 + 390 +
  // 100 = 506.
  EXPECT_EQ(at5, 16 + 40 * 10 + 100 - 10 + 0) << "39 tens and the first hundred";
  advance(5000);
  // Fifty more steps of 100 would pass 3600, so the value stops at the top of the range.
  EXPECT_EQ(SendMessage(spin, UDM_GETPOS32, 0, 0), 3600) << "stops at the top";
  InjectMouseButton(up.x, up.y, true, false);
  PumpMessages();
  ASSERT_FALSE(NoticesOf(WM_VSCROLL, kSpin).empty());
  EXPECT_EQ(NoticesOf(WM_VSCROLL, kSpin).back().code, SB_ENDSCROLL);
  const auto thumbs = NoticesOf(WM_VSCROLL, kSpin);
  // The first report is the press itself, at position 1. The release ends the series with
  // SB_ENDSCROLL.
  EXPECT_EQ(thumbs.front().code, SB_THUMBPOSITION);
  EXPECT_EQ(thumbs.front().extra, 1);

  // A parent that refuses the change keeps the value; typed text is read back.
  vetoDeltas = 1;
  // The refused step leaves the value read back from the typed buddy text, 250.
  SetWindowText(Item(kSpinEdit), "250");
  const POINT down = testing::ScreenPoint(spin, r.right / 2, r.bottom - 2);
  InjectMouseButton(down.x, down.y, true, true);
  InjectMouseButton(down.x, down.y, true, false);
  PumpMessages();
  EXPECT_EQ(SendMessage(spin, UDM_GETPOS32, 0, 0), 250);
  vetoDeltas = 0;
  SetFocus(Item(kSpinEdit));
  Key(VK_DOWN);
  EXPECT_EQ(SendMessage(spin, UDM_GETPOS32, 0, 0), 249) << "arrow keys in the buddy";
  SendMessage(spin, UDM_SETPOS32, 0, -5);
  // -5 lies below the range 0..3600, so it becomes 0.
  EXPECT_EQ(SendMessage(spin, UDM_GETPOS32, 0, 0), 0) << "clamped";
  Key(VK_DOWN);
  EXPECT_EQ(SendMessage(spin, UDM_GETPOS32, 0, 0), 0) << "stops at the bottom";
}

TEST_F(ControlsTest, ScrollBarControlTellsItsParent) {
  HWND bar = Item(kScroll);
  SCROLLINFO info;
  info.fMask = SIF_ALL;
  info.nMin = 0;
  info.nMax = 99;
  info.nPage = 10;
  // A range of 0..99 with a page of 10 makes 99 - 10 + 1 = 90 the highest position the thumb can
  // reach.
  SetScrollInfo(bar, SB_CTL, &info, true);
  RECT r;
  GetClientRect(bar, &r);
  // A click near the bottom hits the down arrow: one line step, then the end of the scroll.
  ClickAt(kScroll, r.right / 2, r.bottom - 2);
  auto scrolls = NoticesOf(WM_VSCROLL, kScroll);
  ASSERT_EQ(scrolls.size(), 2u);
  EXPECT_EQ(scrolls[0].code, SB_LINEDOWN);
  EXPECT_EQ(scrolls[1].code, SB_ENDSCROLL);
  Notices().clear();
  // Drag the thumb (at the top, position 0) to the far end.
  const POINT thumb = testing::ScreenPoint(bar, r.right / 2, r.right + 3);
  const POINT end = testing::ScreenPoint(bar, r.right / 2, r.bottom + 40);
  InjectMouseButton(thumb.x, thumb.y, true, true);
  InjectMouseMove(end.x, end.y);
  InjectMouseButton(end.x, end.y, true, false);
  PumpMessages();
  scrolls = NoticesOf(WM_VSCROLL, kScroll);
  ASSERT_GE(scrolls.size(), 3u);
  EXPECT_EQ(scrolls[0].code, SB_THUMBTRACK);
  // Dragging 40 pixels past the bar still stops at 90.
  EXPECT_EQ(scrolls[0].extra, 90) << "the last position that shows a whole page";
  EXPECT_EQ(scrolls[scrolls.size() - 2].code, SB_THUMBPOSITION);
  EXPECT_EQ(scrolls.back().code, SB_ENDSCROLL);
  // The parent only records the notices and never sets the position, so the bar stays at 0.
  EXPECT_EQ(GetScrollPos(bar, SB_CTL), 0) << "the owner moves the position";
}

}  // namespace
}  // namespace quillo::win::test
