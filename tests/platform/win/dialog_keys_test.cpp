// Dialog keys: mnemonics, F1 as WM_HELP, the default button following the
// focus, and radio groups that labels end and Tab enters at the checked button.
#include <gtest/gtest.h>

#include <vector>

#include "platform/win/testing.h"
#include "tests/platform/win/win_fixture.h"

namespace quillo::win::test {
namespace {

// Control ids only. The order the controls are walked in comes from the item list in SetUp, where
// kNameLabel sits before the Name edit and kNote right after the radio pair.
enum : int { kNameLabel = 20, kName = 10, kOne = 30, kTwo = 31, kNote = 21, kOther = 11, kLoud = 40, kApply = 50 };

// What Proc saw: the ids of clicked buttons in arrival order, so tests can compare whole
// sequences, and how many help requests came in.
struct Seen {
  std::vector<int> commands;
  int help = 0;
};
// A function-local static, because Proc is a plain function with no fixture to write to. SetUp
// resets it, or else one test's clicks would leak into the next test's comparisons.
Seen& Record() {
  static Seen seen;
  return seen;
}

// Records button clicks and F1 help. It answers 1 to WM_INITDIALOG and to WM_HELP and 0 to
// everything else, so other messages keep the dialog's own handling.
INT_PTR Proc(HWND, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) Record().commands.push_back(LOWORD(wParam));
  if (message == WM_HELP) ++Record().help;
  return message == WM_INITDIALOG ? 1 : (message == WM_HELP ? 1 : 0);
}

class DialogKeysTest : public WinTest {
 protected:
  void SetUp() override {
    WinTest::SetUp();
    Record() = Seen{};
    DialogTemplate d;
    d.style = WS_POPUP | WS_VISIBLE;
    d.cx = 150;
    d.cy = 200;
    // Listed top to bottom by y, from 2 to 116, and this order is the Tab and arrow order.
    // WS_GROUP on One opens the radio group, and OK starts as the dialog's default push button.
    d.items = {MakeItem(kStaticAtom, "&Name:", kNameLabel, 2, 0),
               MakeItem(kEditAtom, "", kName, 14, WS_TABSTOP),
               MakeItem(kButtonAtom, "&One", kOne, 28, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP),
               MakeItem(kButtonAtom, "&Two", kTwo, 42, BS_AUTORADIOBUTTON),
               MakeItem(kStaticAtom, "Note", kNote, 56, 0),  // a label right after the group, no WS_GROUP after it
               MakeItem(kEditAtom, "", kOther, 70, WS_TABSTOP),
               MakeItem(kButtonAtom, "&Loud", kLoud, 84, BS_AUTOCHECKBOX | WS_TABSTOP),
               MakeItem(kButtonAtom, "OK", IDOK, 100, BS_DEFPUSHBUTTON | WS_TABSTOP),
               MakeItem(kButtonAtom, "&Apply", kApply, 116, BS_PUSHBUTTON | WS_TABSTOP)};
    dialog_ = CreateDialogIndirectParam(d, nullptr, Proc, 0);
    ASSERT_NE(dialog_, nullptr);
    // One starts checked so the group has a checked button for Tab to land on; the radio test
    // later moves the check to Two.
    CheckRadioButton(dialog_, kOne, kTwo, kOne);
  }

  HWND Item(int id) { return GetDlgItem(dialog_, id); }

  // Drains the queue the way a program's loop would for this dialog. IsDialogMessage gets each
  // message first and so handles Tab, arrows, Enter, F1 and mnemonics; whatever it takes is not
  // dispatched again. The loop stops on WM_QUIT.
  void Pump() {
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) break;
      if (IsDialogMessage(dialog_, &msg)) continue;
      TranslateMessage(msg);
      DispatchMessage(msg);
    }
  }

  // The modifier goes down before the key and comes up after it, so Key('A', VK_MENU) is Alt+A.
  // The pump makes the result visible before the caller checks it.
  void Key(int key, int modifier = 0) {
    if (modifier) InjectKey(modifier, true);
    InjectKey(key, true);
    InjectKey(key, false);
    if (modifier) InjectKey(modifier, false);
    Pump();
  }

  // Masks the style with BS_TYPEMASK so that WS_TABSTOP and other bits don't disturb the
  // comparison with BS_DEFPUSHBUTTON or BS_PUSHBUTTON.
  DWORD ButtonType(int id) { return static_cast<DWORD>(GetWindowLong(Item(id), GWL_STYLE)) & BS_TYPEMASK; }

  HWND dialog_ = nullptr;
};

TEST_F(DialogKeysTest, AltLetterPressesTheButtonOrFocusesAfterTheLabel) {
  // Starts in an edit, a control that takes characters, so only Alt makes the letters act as
  // mnemonics here.
  SetFocus(Item(kOther));
  Key('A', VK_MENU);
  EXPECT_EQ(Record().commands, std::vector<int>{kApply}) << "the button with &A is pressed";
  Key('N', VK_MENU);
  EXPECT_EQ(GetFocus(), Item(kName)) << "the label moves the focus to the edit after it";
  // An auto radio button chosen by its mnemonic is checked, its partner is cleared, and it reports
  // a click; that click is the kTwo in the list checked below.
  Key('T', VK_MENU);
  EXPECT_EQ(GetFocus(), Item(kTwo));
  EXPECT_EQ(IsDlgButtonChecked(dialog_, kTwo), BST_CHECKED);
  EXPECT_EQ(IsDlgButtonChecked(dialog_, kOne), BST_UNCHECKED);
  EXPECT_EQ(GetWindowText(Item(kName)), "") << "Alt+letter typed nothing";

  // A plain letter is a mnemonic only where the focus takes no characters.
  SetFocus(Item(kLoud));
  // The focused checkbox takes no characters, so the typed l acts as its mnemonic and toggles it.
  InjectText("l");
  Pump();
  EXPECT_EQ(IsDlgButtonChecked(dialog_, kLoud), BST_CHECKED);
  SetFocus(Item(kName));
  InjectText("la");
  Pump();
  EXPECT_EQ(GetWindowText(Item(kName)), "la");
  EXPECT_EQ(IsDlgButtonChecked(dialog_, kLoud), BST_CHECKED);
  // kApply comes from Alt+A, kTwo from Alt+T and kLoud from the l; moving to the Name edit through
  // its label sends no click.
  EXPECT_EQ(Record().commands, (std::vector<int>{kApply, kTwo, kLoud})) << "typing into the edit pressed nothing";
}

TEST_F(DialogKeysTest, F1AsksTheDialogForHelp) {
  SetFocus(Item(kName));
  Key(VK_F1);
  // One help request is counted per F1, whether the focus is in an edit or on a checkbox.
  EXPECT_EQ(Record().help, 1);
  SetFocus(Item(kLoud));
  Key(VK_F1);
  EXPECT_EQ(Record().help, 2);
}

TEST_F(DialogKeysTest, TheDefaultButtonFollowsTheFocus) {
  HWND ok = Item(IDOK);
  HWND apply = Item(kApply);
  // Samples column 1 halfway down the button's client area, where the default button's extra frame
  // differs from a plain button's face.
  auto innerFrame = [](HWND button) {
    RECT r;
    GetClientRect(button, &r);
    return PixelAt(CaptureWindow(button), 1, r.bottom / 2);
  };
  SetFocus(Item(kName));
  // Both colours are taken from the dialog itself at the start. The ASSERT guards the later
  // equality checks, which would prove nothing if the two colours matched.
  const COLORREF defaultBorder = innerFrame(ok);
  const COLORREF plainFace = innerFrame(apply);
  ASSERT_NE(defaultBorder, plainFace);
  EXPECT_EQ(ButtonType(IDOK), static_cast<DWORD>(BS_DEFPUSHBUTTON));

  Key(VK_TAB);  // from the edit on to the checked radio ...
  // The focus is set directly and then pumped, so the dialog can react to the change before the
  // button styles are read.
  SetFocus(apply);
  Pump();
  EXPECT_EQ(ButtonType(kApply), static_cast<DWORD>(BS_DEFPUSHBUTTON)) << "a focused push button is the default";
  EXPECT_EQ(ButtonType(IDOK), static_cast<DWORD>(BS_PUSHBUTTON));
  EXPECT_EQ(innerFrame(apply), defaultBorder) << "and is drawn so";
  EXPECT_EQ(innerFrame(ok), plainFace);
  // Enter presses the current default, Apply, and nothing else.
  Key(VK_RETURN);
  EXPECT_EQ(Record().commands, std::vector<int>{kApply});

  SetFocus(Item(kOther));
  Pump();
  EXPECT_EQ(ButtonType(IDOK), static_cast<DWORD>(BS_DEFPUSHBUTTON)) << "elsewhere the dialog's default is back";
  EXPECT_EQ(ButtonType(kApply), static_cast<DWORD>(BS_PUSHBUTTON));
  EXPECT_EQ(innerFrame(ok), defaultBorder);
  Key(VK_RETURN);
  EXPECT_EQ(Record().commands, (std::vector<int>{kApply, IDOK}));
}

TEST_F(DialogKeysTest, RadioGroupsEndAtLabelsAndTabLandsOnTheCheckedButton) {
  SetFocus(Item(kOne));
  Key(VK_DOWN);
  EXPECT_EQ(GetFocus(), Item(kTwo));
  EXPECT_EQ(IsDlgButtonChecked(dialog_, kTwo), BST_CHECKED);
  Key(VK_DOWN);
  EXPECT_EQ(GetFocus(), Item(kOne)) << "the label after the group ends it: no walk onto it or the edit";
  Key(VK_UP);
  EXPECT_EQ(GetFocus(), Item(kTwo));

  SetFocus(Item(kName));
  Key(VK_TAB);
  EXPECT_EQ(GetFocus(), Item(kTwo)) << "Tab enters the group at its checked button";
  Key(VK_TAB);
  EXPECT_EQ(GetFocus(), Item(kOther)) << "and leaves the group as a whole, past the label";
  Key(VK_TAB, VK_SHIFT);
  EXPECT_EQ(GetFocus(), Item(kTwo)) << "Shift+Tab back lands on the checked button too";
  Key(VK_TAB, VK_SHIFT);
  EXPECT_EQ(GetFocus(), Item(kName));
  // Ten presses exceed the six tab stops (Name, the radio group as one, Other, Loud, OK and
  // Apply), so the walk wraps at least once and would reach either label if it could.
  for (int i = 0; i < 10; ++i) {
    Key(VK_TAB);
    EXPECT_NE(GetFocus(), Item(kNameLabel));
    EXPECT_NE(GetFocus(), Item(kNote));
  }
}

}  // namespace
}  // namespace quillo::win::test
