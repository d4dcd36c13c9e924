// The dialog framework: dispatcher, handler chain, template choice,
// orientation re-layout, modal and modeless binding and item services.
#include "ui/dialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win/testing.h"
#include "platform/win/win.h"
#include "ui/modeless_dialog.h"

namespace quillo {
namespace {

using namespace win;

// Records the order of its slot calls.
class Recording : public ModelessDialog {
 public:
  // Each slot appends one string, so a test can compare the whole sequence of calls the dispatcher
  // made.
  std::vector<std::string> calls;
  // OnOK accepts once okCalls reaches okAnswers. With 2, the first call refuses (1 < 2) and the
  // second accepts; with 0, even the first accepts.
  int okAnswers = 1;  // OnOK accepts from this call on (1: the first)
  int okCalls = 0;
  bool cancelAllowed = true;

  void OnInit(UINT message, WPARAM) override { calls.push_back("init " + std::to_string(message)); }
  void OnDestroy() override { calls.push_back("destroy"); }
  bool OnOK() override {
    calls.push_back("ok");
    return ++okCalls >= okAnswers;
  }
  bool OnCancel() override {
    calls.push_back("cancel");
    return cancelAllowed;
  }
  void OnHelp() override { calls.push_back("help"); }
  void UpdateControls() override { calls.push_back("update"); }
  void OnCommand(int id, int code) override { calls.push_back("command " + std::to_string(id) + " " + std::to_string(code)); }
  // Answers true only for VK_F10, so the tests can tell a handled key, which is followed by an
  // update, from an unhandled one.
  bool OnKeyDown(int code) override {
    calls.push_back("down " + std::to_string(code));
    return code == VK_F10;
  }
  bool OnKeyRepeat(int code) override {
    calls.push_back("repeat " + std::to_string(code));
    return false;
  }
  bool OnKeyUp(int code, UINT message) override {
    calls.push_back("up " + std::to_string(code) + " " + std::to_string(message));
    return false;
  }
};

DialogTemplate Form(short cx, short cy, DWORD style = WS_POPUP | WS_VISIBLE) {
  DialogTemplate t;
  t.style = style;
  t.cx = cx;
  t.cy = cy;
  t.title = "Form";
  return t;
}

class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::ResetWindowSystem();
    DialogTemplate form = Form(160, 100);
    // The edit comes first, so it takes the focus when the dialog opens, and its EN_SETFOCUS shows
    // up as command 120 256 among the creation calls.
    form.items = {EditText(120, 100, 40, 50, 12), PushButton("One", 101, 4, 4, 40, 14), PushButton("Two", 102, 4, 20, 40, 14), PushButton("Three", 103, 4, 36, 40, 14),
                  LText("Label", 110, 50, 4, 100, 10), DefPushButton("OK", IDOK, 4, 60, 40, 14),
                  PushButton("Cancel", IDCANCEL, 50, 60, 40, 14)};
    RegisterDialogTemplate("TestForm", form);
  }
  void TearDown() override {
    testing::ResetWindowSystem();
    // Removes every template name and number that any test registers, so none carries over to the
    // next test.
    for (const char* name : {"TestForm", "TestLayout", "TestLayout00", "TestOnlyPortrait"}) RemoveDialogTemplate(name);
    for (int id : {12, 1200, 700, 4464}) RemoveDialogTemplate(id);
  }
};

TEST_F(DialogTest, DispatcherCallsTheSlotsInOrderWithItsResults) {
  Recording dialog;
  HWND hwnd = CreateModeless(dialog, "TestForm");
  ASSERT_NE(hwnd, nullptr);
  EXPECT_EQ(dialog.hwnd(), hwnd);
  // The edit box takes the focus when the dialog shows, and says so (EN_SETFOCUS).
  EXPECT_EQ(dialog.calls, (std::vector<std::string>{"init 272", "update", "command 120 256", "update"}));
  // The window's user data holds the object, and this is how messages find it.
  EXPECT_EQ(GetWindowLongPtr(hwnd, GWLP_USERDATA), reinterpret_cast<LONG_PTR>(&dialog));
  dialog.calls.clear();

  // A command reaches OnCommand and is followed by UpdateControls. IDHELP and WM_HELP both reach
  // OnHelp without an update. DialogProc answers 1 for each of these and 0 for a message no slot
  // takes.
  EXPECT_EQ(dialog.DialogProc(WM_COMMAND, MAKEWPARAM(150, 3), 0), 1);
  EXPECT_EQ(dialog.DialogProc(WM_COMMAND, MAKEWPARAM(IDHELP, 0), 0), 1);
  EXPECT_EQ(dialog.DialogProc(WM_HELP, 0, 0), 1);
  EXPECT_EQ(dialog.DialogProc(WM_USER + 9, 0, 0), 0) << "nothing answers it";
  EXPECT_EQ(dialog.calls, (std::vector<std::string>{"command 150 3", "update", "help", "help"}));
  dialog.calls.clear();

  // A refused OK and a refused cancel only refresh the controls.
  dialog.okAnswers = 99;
  dialog.cancelAllowed = false;
  SendMessage(hwnd, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  SendMessage(hwnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  EXPECT_EQ(dialog.calls, (std::vector<std::string>{"ok", "update", "cancel", "update"}));
  EXPECT_TRUE(IsWindow(hwnd));
  dialog.calls.clear();

  // An accepted OK ends a modeless dialog: its window goes, the result stays.
  dialog.okAnswers = 0;
  // After an accepted OK there is no update: OnDestroy runs, and the object forgets its window but
  // keeps IDOK as its result.
  SendMessage(hwnd, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  EXPECT_FALSE(IsWindow(hwnd));
  EXPECT_EQ(dialog.hwnd(), nullptr);
  EXPECT_EQ(dialog.result(), IDOK);
  EXPECT_EQ(dialog.calls, (std::vector<std::string>{"ok", "destroy"}));
}

TEST_F(DialogTest, MessagesAfterTheWindowIsGoneReachNoObject) {
  Recording dialog;
  HWND hwnd = CreateModeless(dialog, "TestForm");
  // DestroyWindow unbinds the object, so the command posted afterwards reaches no one.
  DestroyWindow(hwnd);
  dialog.calls.clear();
  PostMessage(hwnd, WM_COMMAND, MAKEWPARAM(150, 0), 0);
  PumpMessages();
  EXPECT_TRUE(dialog.calls.empty());
  // A second window created with the same object rebinds it.
  HWND again = CreateModeless(dialog, "TestForm");
  EXPECT_EQ(dialog.hwnd(), again);
}

// Each chain handler gets the dialog, the message parameters and a pointer to the context value
// given at registration; a nonzero answer ends the chain. AnswerContext answers its context only
// when wParam is 1.
LRESULT AnswerContext(Dialog*, Dialog::MessageParams* params, LONG_PTR* context, UINT) {
  return params->wParam == 1 ? *context : 0;
}
LRESULT AnswerSeven(Dialog*, Dialog::MessageParams*, LONG_PTR*, UINT) { return 7; }
// Changes the stored context through the pointer and answers 0, so the chain goes on to the older
// entries.
LRESULT CountCalls(Dialog*, Dialog::MessageParams*, LONG_PTR* context, UINT) {
  ++*context;
  return 0;
}

TEST_F(DialogTest, AWindowThatOutlivesItsObjectForwardsNothing) {
  HWND hwnd = nullptr;
  {
    Recording dialog;
    hwnd = CreateModeless(dialog, "TestForm");
  }
  // Destroying the object while its window lives clears the user data, so the window no longer
  // leads to the destroyed object.
  EXPECT_EQ(GetWindowLongPtr(hwnd, GWLP_USERDATA), 0);
  SendMessage(hwnd, WM_COMMAND, MAKEWPARAM(150, 0), 0);  // reaches no object
  DestroyWindow(hwnd);
}

TEST_F(DialogTest, HandlerChainNewestFirstFirstNonzeroWins) {
  Recording dialog;
  CreateModeless(dialog, "TestForm");
  constexpr UINT kMessage = WM_CTLCOLOREDIT;
  dialog.AddMessageHandler(kMessage, AnswerSeven, 0);      // oldest
  dialog.AddMessageHandler(kMessage, AnswerContext, 1234);  // answers only for wParam 1
  dialog.AddMessageHandler(WM_USER, AnswerSeven, 0);        // another message
  // The newest entry is asked first: AnswerContext answers 1234 for wParam 1. For wParam 0 it
  // answers 0, and AnswerSeven, the oldest, answers 7. WM_USER + 1 has no entry and gets 0.
  EXPECT_EQ(dialog.DialogProc(kMessage, 1, 0), 1234) << "the newest answering entry";
  EXPECT_EQ(dialog.DialogProc(kMessage, 0, 0), 7) << "falls through to the older entry";
  EXPECT_EQ(dialog.DialogProc(WM_USER + 1, 0, 0), 0);
  // The chain also hears WM_SIZE after the re-layout.
  Recording other;
  CreateModeless(other, "TestForm");
  other.AddMessageHandler(WM_SIZE, CountCalls, 0);
  other.AddMessageHandler(WM_SIZE, CountCalls, 10);
  // Both counters answer 0, so both run and the result is 0. Once the handlers are freed, the
  // chain is empty and WM_SIZE still answers 0.
  EXPECT_EQ(other.DialogProc(WM_SIZE, 0, 0), 0);
  other.FreeMessageHandlers();
  EXPECT_EQ(other.DialogProc(WM_SIZE, 0, 0), 0);
}

TEST_F(DialogTest, TemplateChoiceByOrientation) {
  RegisterDialogTemplate("TestLayout", Form(10, 10));
  RegisterDialogTemplate("TestLayout00", Form(10, 10));
  RegisterDialogTemplate("TestOnlyPortrait", Form(10, 10));
  RegisterDialogTemplate(12, Form(10, 10));
  RegisterDialogTemplate(1200, Form(10, 10));
  RegisterDialogTemplate(700, Form(10, 10));
  RegisterDialogTemplate(4464, Form(10, 10));  // 700 x 100 modulo 65536
  struct Case {
    bool landscape;
    ResourceId asked;
    ResourceId chosen;
  };
  // In landscape, a name gains the suffix 00 and a number is multiplied by 100 modulo 65536, so
  // 700 gives 70000 - 65536 = 4464. When no landscape template is registered, as for
  // TestOnlyPortrait, TestMissing and 1300, the asked one is kept. Portrait always keeps the asked
  // one.
  const Case cases[] = {
      {false, "TestLayout", "TestLayout"},      {true, "TestLayout", "TestLayout00"},
      {true, "TestOnlyPortrait", "TestOnlyPortrait"}, {true, "TestMissing", "TestMissing"},
      {false, 12, 12},                          {true, 12, 1200},
      {true, 13, 13},                           {true, 700, 4464},
  };
  for (const Case& c : cases) {
    SetScreenOrientation(c.landscape);
    EXPECT_EQ(Dialog::ChooseTemplate(c.asked), c.chosen) << c.asked.ToString() << (c.landscape ? " landscape" : " portrait");
  }
}

class LayoutTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    // Both orientations use the same ids with different places and label texts, and both templates
    // ask for DS_CENTER.
    DialogTemplate portrait = Form(100, 120, WS_POPUP | WS_VISIBLE | DS_CENTER);
    portrait.items = {LText("Portrait label", 201, 4, 4, 90, 10), PushButton("Button", 202, 4, 20, 40, 14),
                      IconControl(IDI_ASTERISK, 203, 4, 40)};
    DialogTemplate landscape = Form(140, 80, WS_POPUP | WS_VISIBLE | DS_CENTER);
    landscape.items = {LText("Landscape label", 201, 60, 4, 70, 10), PushButton("Button", 202, 60, 20, 40, 14),
                       IconControl(IDI_ASTERISK, 203, 4, 40)};
    RegisterDialogTemplate("TestLayout", portrait);
    RegisterDialogTemplate("TestLayout00", landscape);
  }
  // Gives an item's rectangle in the dialog's client coordinates.
  static RECT ItemRect(HWND dialog, int id) {
    RECT r;
    GetWindowRect(GetDlgItem(dialog, id), &r);
    POINT corner{r.left, r.top};
    ScreenToClient(dialog, &corner);
    return RECT{corner.x, corner.y, corner.x + RectWidth(r), corner.y + RectHeight(r)};
  }
  // Converts dialog units to pixels through MapDialogRect with no window, for comparison with
  // ItemRect.
  static RECT Mapped(short x, short y, short cx, short cy) {
    RECT r{x, y, x + cx, y + cy};
    MapDialogRect(nullptr, &r);
    return r;
  }
};

TEST_F(LayoutTest, OnlyTheResetSettingChangeReLaysOutAndTheFirstSizeOnlyRecords) {
  Recording dialog;
  HWND hwnd = CreateModeless(dialog, "TestLayout");
  ASSERT_NE(hwnd, nullptr);
  EXPECT_EQ(GetProp(hwnd, kLayoutProperty), FindDialogTemplate("TestLayout")) << "the template it was made from";
  SetWindowText(GetDlgItem(hwnd, 201), "own text");
  // The first WM_SIZE only records: the label keeps the text set by hand, which a re-layout from
  // the template would replace.
  SendMessage(hwnd, WM_SIZE, SIZE_RESTORED, 0);
  EXPECT_EQ(GetWindowText(GetDlgItem(hwnd, 201)), "own text") << "the first size event lays nothing out";
  EXPECT_TRUE(EqualRect(ItemRect(hwnd, 201), Mapped(4, 4, 90, 10)));

  // Turning the screen: windows get WM_SETTINGCHANGE. Any other setting change leaves the layout alone.
  SetScreenOrientation(true);
  // A setting change sent directly changes nothing. The controls are placed and labelled from the
  // landscape template only once PumpMessages delivers the posted SETTINGCHANGE_RESET.
  SendMessage(hwnd, WM_SETTINGCHANGE, 0xE4, 0);
  EXPECT_EQ(GetWindowText(GetDlgItem(hwnd, 201)), "own text");
  EXPECT_TRUE(EqualRect(ItemRect(hwnd, 201), Mapped(4, 4, 90, 10)));
  PumpMessages();  // the posted SETTINGCHANGE_RESET
  EXPECT_TRUE(EqualRect(ItemRect(hwnd, 201), Mapped(60, 4, 70, 10)));
  EXPECT_TRUE(EqualRect(ItemRect(hwnd, 202), Mapped(60, 20, 40, 14)));
  EXPECT_EQ(GetWindowText(GetDlgItem(hwnd, 201)), "Landscape label") << "labels follow the orientation";
  RECT window;
  GetWindowRect(hwnd, &window);
  const RECT size = Mapped(0, 0, 140, 80);
  EXPECT_EQ(RectWidth(window), size.right);
  EXPECT_EQ(RectHeight(window), size.bottom);
  // The window takes the landscape template's mapped size and is centred across a screen 320
  // pixels wide: left = (320 - width) / 2.
  EXPECT_EQ(window.left, (320 - size.right) / 2) << "centred on the landscape screen";
  EXPECT_EQ(GetProp(hwnd, kLayoutProperty), FindDialogTemplate("TestLayout00"));
  EXPECT_NE(SendMessage(GetDlgItem(hwnd, 203), STM_GETICON, 0, 0), 0) << "an icon keeps its picture";

  // Back in portrait a later WM_SIZE re-lays the controls without moving the window.
  SetScreenOrientation(false);
  // The recorded template is now the landscape one, so a WM_SIZE in portrait re-lays the controls
  // while the window keeps its rectangle.
  SendMessage(hwnd, WM_SIZE, SIZE_RESTORED, 0);
  EXPECT_TRUE(EqualRect(ItemRect(hwnd, 201), Mapped(4, 4, 90, 10)));
  RECT after;
  GetWindowRect(hwnd, &after);
  EXPECT_TRUE(EqualRect(after, window));
  // The same template again: nothing to do.
  SetWindowText(GetDlgItem(hwnd, 201), "changed");
  // The chosen template equals the recorded one, so the reset leaves even the hand-set text alone.
  SendMessage(hwnd, WM_SETTINGCHANGE, SETTINGCHANGE_RESET, 0);
  EXPECT_EQ(GetWindowText(GetDlgItem(hwnd, 201)), "changed");
}

TEST_F(LayoutTest, ASizeEventAfterTheScreenTurnedLaysOutAnew) {
  Recording dialog;
  HWND hwnd = CreateModeless(dialog, "TestLayout");
  SetScreenOrientation(true);
  // The property set at creation records the portrait template, so even this first WM_SIZE finds a
  // difference and lays out.
  SendMessage(hwnd, WM_SIZE, SIZE_RESTORED, 0);  // the first size event the object sees
  EXPECT_TRUE(EqualRect(ItemRect(hwnd, 201), Mapped(60, 4, 70, 10)));
  EXPECT_EQ(GetWindowText(GetDlgItem(hwnd, 201)), "Landscape label");
}

TEST_F(LayoutTest, WithoutARecordTheFirstSizeEventOnlyRecords) {
  Recording dialog;
  HWND hwnd = CreateModeless(dialog, "TestLayout");
  // With the record removed, the first WM_SIZE stores the landscape template but leaves the
  // portrait controls as they are.
  RemoveProp(hwnd, kLayoutProperty);
  SetScreenOrientation(true);
  SendMessage(hwnd, WM_SIZE, SIZE_RESTORED, 0);
  EXPECT_EQ(GetProp(hwnd, kLayoutProperty), FindDialogTemplate("TestLayout00"));
  EXPECT_EQ(GetWindowText(GetDlgItem(hwnd, 201)), "Portrait label");
  EXPECT_TRUE(EqualRect(ItemRect(hwnd, 201), Mapped(4, 4, 90, 10)));
}

TEST_F(LayoutTest, LandscapeScreenCreatesFromTheLandscapeTemplate) {
  SetScreenOrientation(true);
  Recording dialog;
  HWND hwnd = CreateModeless(dialog, "TestLayout");
  EXPECT_EQ(GetWindowText(GetDlgItem(hwnd, 201)), "Landscape label");
  EXPECT_EQ(dialog.templateId(), ResourceId("TestLayout")) << "the object keeps the plain name";
}

// Drives modal dialogs: each step runs from the loop, one after the other.
// A dialog still open after five seconds ends with 99, so a fault fails the
// test instead of hanging it.
void Steps(std::vector<std::function<void(HWND)>> steps) {
  // The hook is kept for the modal run that starts after Steps returns, so it holds its own copy
  // of steps. It first sets the five-second timer that ends a dialog still open with 99, then
  // queues each step to the UI thread in order.
  testing::SetModalHook([steps](HWND dialog) {
    SetTimer(dialog, 0xBEEF, 5000, [](HWND d, UINT, UINT_PTR, DWORD) { EndDialog(d, 99); });
    for (const auto& step : steps) RunOnUiThread([dialog, step] { step(dialog); });
  });
}

TEST_F(DialogTest, RefusedOkKeepsTheModalDialogOpenAndRefreshes) {
  Recording dialog;
  dialog.okAnswers = 2;
  bool openAfterFirst = false;
  Steps({[](HWND d) { SendMessage(d, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0); },
         [&](HWND d) { openAfterFirst = IsWindow(d) && IsWindowVisible(d); },
         [](HWND d) { SendMessage(d, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0); }});
  // RunModal answers true for IDOK. The first OK is refused and followed by an update while the
  // dialog is still shown; the second is accepted, and OnDestroy follows.
  EXPECT_TRUE(RunModal(dialog, nullptr, "TestForm"));
  EXPECT_TRUE(openAfterFirst);
  EXPECT_EQ(dialog.calls,
            (std::vector<std::string>{"init 272", "update", "command 120 256", "update", "ok", "update", "ok", "destroy"}))
      << "OnDestroy once, before the end";
  EXPECT_EQ(dialog.hwnd(), nullptr);
}

TEST_F(DialogTest, ModalResults) {
  struct Case {
    const char* name;
    std::function<void(HWND)> step;
    bool expected;
  };
  // RunModal is true only for IDOK. Enter and a click on the default OK button give it; Escape,
  // WM_CLOSE and End(5) give other results. A modal dialog's object is reached through DWLP_USER.
  const Case cases[] = {
      {"Enter presses the default button", [](HWND) { InjectKey(VK_RETURN, true); }, true},
      {"Escape cancels", [](HWND) { InjectKey(VK_ESCAPE, true); }, false},
      {"closing cancels", [](HWND d) { PostMessage(d, WM_CLOSE, 0, 0); }, false},
      {"another result", [](HWND d) { reinterpret_cast<Dialog*>(GetWindowLongPtr(d, DWLP_USER))->End(5); }, false},
      {"clicking OK", [](HWND d) { testing::Click(GetDlgItem(d, IDOK), 3, 3); }, true},
  };
  for (const Case& c : cases) {
    Recording dialog;
    Steps({c.step});
    EXPECT_EQ(RunModal(dialog, nullptr, "TestForm"), c.expected) << c.name;
    // Releases the injected keys and drains the queue, so no key stays down for the next case.
    InjectKey(VK_RETURN, false);
    InjectKey(VK_ESCAPE, false);
    PumpMessages();
  }
  Recording missing;
  testing::SetModalHook(nullptr);
  // With the hook cleared, a template that does not exist makes RunModal answer false.
  EXPECT_FALSE(RunModal(missing, nullptr, "TestNoSuchTemplate"));
}

TEST_F(DialogTest, ModalDialogDisablesItsOwnerMeanwhile) {
  Recording owner;
  HWND main = CreateModeless(owner, "TestForm");
  bool ownerEnabled = true;
  Recording dialog;
  Steps({[&](HWND d) {
    ownerEnabled = IsWindowEnabled(main);
    EXPECT_EQ(GetParent(d), main);
    SendMessage(d, WM_COMMAND, IDCANCEL, 0);
  }});
  // The owner passed is button 101, yet the dialog's parent is main. Main is disabled while the
  // dialog runs, then enabled and active again.
  EXPECT_FALSE(RunModal(dialog, GetDlgItem(main, 101), "TestForm"));
  EXPECT_FALSE(ownerEnabled);
  EXPECT_TRUE(IsWindowEnabled(main));
  EXPECT_EQ(GetActiveWindow(), main);
}

TEST_F(DialogTest, DisablingTheFocusedControlMovesTheFocusBack) {
  Recording dialog;
  HWND hwnd = CreateModeless(dialog, "TestForm");
  SetFocus(GetDlgItem(hwnd, 102));
  dialog.EnableItem(102, false);
  EXPECT_EQ(GetFocus(), GetDlgItem(hwnd, 101)) << "to the previous control";
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(hwnd, 102)));
  dialog.EnableItem(103, false);
  EXPECT_EQ(GetFocus(), GetDlgItem(hwnd, 101)) << "a control without the focus changes nothing";
  // The range 101 to 103 includes both ends.
  dialog.EnableItems(101, 103, true);
  for (int id = 101; id <= 103; ++id) EXPECT_TRUE(IsWindowEnabled(GetDlgItem(hwnd, id)));
}

TEST_F(DialogTest, ItemTextsAreCutTo119Characters) {
  Recording dialog;
  CreateModeless(dialog, "TestForm");
  dialog.SetItemText(110, std::string(200, 'x'));
  EXPECT_EQ(dialog.GetItemText(110), std::string(119, 'x'));
  EXPECT_EQ(dialog.GetItemText(999), "");
}

TEST_F(DialogTest, MenuCommandsAndBoxes) {
  Recording dialog;
  HWND hwnd = CreateModeless(dialog, "TestForm");
  MenuTemplate menu;
  menu.items = {MenuItemTemplate{"File", 0, 0, {MenuItemTemplate{"Send", 1021, 0, {}}, MenuItemTemplate{"Pause", 1022, 0, {}}}}};
  RegisterMenuTemplate(4321, menu);
  SHMENUBARINFO info;
  info.hwndParent = hwnd;
  info.nToolBarId = 4321;
  info.dwFlags = SHCMBF_HMENU;
  // Menu template 4321 becomes the dialog's menu bar. SHCMBM_GETMENU fetches its menu so that the
  // grey state can be read by command id.
  ASSERT_TRUE(SHCreateMenuBar(&info));
  dialog.EnableMenuCommand(1022, false);
  auto bar = reinterpret_cast<HMENU>(SendMessage(info.hwndMB, SHCMBM_GETMENU, 0, 0));
  // Only 1022 was greyed; 1021 stays enabled.
  EXPECT_EQ(GetMenuState(bar, 1022, MF_BYCOMMAND) & MF_GRAYED, MF_GRAYED);
  EXPECT_EQ(GetMenuState(bar, 1021, MF_BYCOMMAND) & MF_GRAYED, 0u);

  std::vector<testing::MessageBoxCall> boxes;
  // Records each box instead of showing it and answers IDOK.
  testing::SetMessageBoxHook([&](const testing::MessageBoxCall& call) {
    boxes.push_back(call);
    return IDOK;
  });
  dialog.ShowError("Something failed");
  dialog.ShowStop("Mailhost Required", "Enter a host");
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].caption, "Error");
  EXPECT_EQ(boxes[0].type & MB_ICONMASK, MB_ICONEXCLAMATION);
  EXPECT_EQ(boxes[1].caption, "Mailhost Required");
  EXPECT_EQ(boxes[1].text, "Enter a host");
  EXPECT_EQ(boxes[1].type & MB_ICONMASK, MB_ICONSTOP);
}

TEST_F(DialogTest, PreTranslateTurnsKeysIntoSlotCalls) {
  Recording dialog;
  HWND hwnd = CreateModeless(dialog, "TestForm");
  dialog.calls.clear();
  MSG msg;
  msg.hwnd = hwnd;
  msg.message = WM_KEYDOWN;
  msg.wParam = VK_F10;
  // F10 is handled: OnKeyDown answers true, and an update follows.
  EXPECT_TRUE(dialog.PreTranslate(msg));
  InjectKey(VK_SHIFT, true);
  PumpMessages();  // the loop has taken the Shift key before the next one
  msg.wParam = 'A';
  // With Shift down, the code reaches the slots OR'd with kShiftKeyFlag. It is unhandled, so no
  // update follows and PreTranslate answers false.
  EXPECT_FALSE(dialog.PreTranslate(msg));
  // Bit 30 marks the key as already down, which turns the same WM_KEYDOWN into a repeat.
  msg.lParam = 1 << 30;
  dialog.PreTranslate(msg);
  InjectKey(VK_SHIFT, false);
  PumpMessages();
  msg.message = WM_SYSKEYUP;
  msg.wParam = 'A';
  // Shift is up again, so OnKeyUp gets the plain 'A' (65) together with the message number of
  // WM_SYSKEYUP.
  dialog.PreTranslate(msg);
  msg.message = WM_CHAR;
  // WM_CHAR reaches no slot, and PreTranslate answers false.
  EXPECT_FALSE(dialog.PreTranslate(msg));
  EXPECT_EQ(dialog.calls, (std::vector<std::string>{"down 121", "update", "down " + std::to_string('A' | kShiftKeyFlag),
                                                    "repeat " + std::to_string('A' | kShiftKeyFlag), "up 65 261"}));
}

}  // namespace
}  // namespace quillo
