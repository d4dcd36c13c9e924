// Menu mode from the keyboard, keys while a popup is open, and modal state:
// a window disabled by a modal takes no input, its bar included, while posted
// messages still reach it; nested modals close back to the right window.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/win/testing.h"
#include "tests/platform/win/win_fixture.h"

namespace quillo::win::test {
namespace {

constexpr UINT kOpen = 101, kSave = 102, kExit = 103, kOne = 111, kTwo = 112, kGo = 200, kZoom = 301;

// Presses and releases the keys named, e.g. "Alt Down Enter"; "Alt+V" holds Alt around V.
void Press(const std::string& keys) {
  auto code = [](const std::string& name) {
    static const std::vector<std::pair<std::string, int>> names = {
        {"Alt", VK_MENU}, {"F10", VK_F10}, {"Apps", VK_APPS}, {"Enter", VK_RETURN}, {"Esc", VK_ESCAPE}, {"Up", VK_UP},
        {"Down", VK_DOWN}, {"Left", VK_LEFT}, {"Right", VK_RIGHT}, {"Tab", VK_TAB}, {"F12", VK_F12}};
    for (const auto& [n, k] : names) {
      if (n == name) return k;
    }
    return static_cast<int>(name.at(0));  // a letter
  };
  std::istringstream in(keys);
  std::string key;
  while (in >> key) {
    if (key.rfind("Alt+", 0) == 0) {
      InjectKey(VK_MENU, true);
      InjectKey(code(key.substr(4)), true);
      InjectKey(code(key.substr(4)), false);
      InjectKey(VK_MENU, false);
    } else {
      InjectKey(code(key), true);
      InjectKey(code(key), false);
    }
    PumpMessages();
  }
}

class MenuModeTest : public WinTest {
 protected:
  void SetUp() override {
    WinTest::SetUp();
    MenuTemplate menu;
    menu.items = {
        MenuItemTemplate{"&File", 0, 0,
                         {MenuItemTemplate{"&Open", kOpen, 0, {}}, MenuItemTemplate{"&Save", kSave, MF_GRAYED, {}},
                          MenuItemTemplate{"", 0, MF_SEPARATOR, {}},
                          MenuItemTemplate{"&Recent", 0, 0, {MenuItemTemplate{"One", kOne, 0, {}}, MenuItemTemplate{"Two", kTwo, 0, {}}}},
                          MenuItemTemplate{"", 0, MF_SEPARATOR, {}}, MenuItemTemplate{"E&xit", kExit, 0, {}}}},
        MenuItemTemplate{"&Go", kGo, 0, {}},
        MenuItemTemplate{"&View", 0, 0, {MenuItemTemplate{"&Zoom", kZoom, 0, {}}, MenuItemTemplate{"&List", 302, 0, {}}}},
    };
    RegisterMenuTemplate(1, menu);
  }

  HWND MakeBar(HWND owner) {
    SHMENUBARINFO info;
    info.hwndParent = owner;
    info.dwFlags = SHCMBF_HMENU;
    info.nToolBarId = 1;
    EXPECT_TRUE(SHCreateMenuBar(&info));
    return info.hwndMB;
  }

  std::vector<UINT> Commands() {
    std::vector<UINT> ids;
    for (const Received& r : Seen(WM_COMMAND)) ids.push_back(LOWORD(r.wParam));
    return ids;
  }
};

struct MenuCase {
  const char* keys;
  int barItem;      // -1: not in menu mode afterwards
  int depth;        // open popups
  int item;         // highlighted item of the deepest popup
  UINT command;     // 0: none chosen
};

// 2 when the deepest open popup is the nested "Recent" one.
int Depth(const MenuModeInfo& info) {
  if (!info.menu) return 0;
  return GetMenuItemID(info.menu, 0) == kOne ? 2 : 1;
}

// Queues a press and release without handling them (a modal loop will).
void Tap(int key) {
  InjectKey(key, true);
  InjectKey(key, false);
}

TEST_F(MenuModeTest, KeyboardWalksTheBarAndItsPopups) {
  const MenuCase cases[] = {
      {"Alt", 0, 1, 0, 0},                          // Alt alone opens the first popup on its first item
      {"Alt Down", 0, 1, 1, 0},                     // a disabled item can be highlighted
      {"Alt Down Enter", 0, 1, 1, 0},               // ... but not chosen
      {"Alt Down Down", 0, 1, 3, 0},                // separators are skipped
      {"Alt Up", 0, 1, 5, 0},                       // Up from the first item wraps to the last
      {"Alt Up Down", 0, 1, 0, 0},                  // and Down from the last to the first
      {"Alt Enter", -1, 0, -1, kOpen},              // Enter chooses and leaves menu mode
      {"Alt Down Down Right", 0, 2, 0, 0},          // Right opens a nested popup on its first item
      {"Alt Down Down Enter Down Enter", -1, 0, -1, kTwo},
      {"Alt Down Down Right Left", 0, 1, 3, 0},     // Left closes the nested popup only
      {"Alt Down Down Right Esc", 0, 1, 3, 0},      // so does Escape
      {"Alt Esc", -1, 0, -1, 0},                    // Escape closes the popup and leaves menu mode
      {"Alt Alt", -1, 0, -1, 0},                    // Alt again leaves it
      {"Alt Right", 1, 0, -1, 0},                   // a command key is highlighted, no popup
      {"Alt Right Enter", -1, 0, -1, kGo},
      {"Alt Right Right", 2, 1, 0, 0},              // the neighbour's popup opens
      {"Alt Left", 2, 1, 0, 0},                     // moving across the bar wraps
      {"Alt X", -1, 0, -1, kExit},                  // a letter in an open popup chooses its item
      {"Alt R", 0, 2, 0, 0},                        // ... or opens its nested popup
      {"Alt+V", 2, 1, 0, 0},                        // Alt+letter opens the bar item with that mnemonic
      {"Alt+G", 1, 0, -1, 0},
      {"Alt+Q", -1, 0, -1, 0},                      // no such mnemonic: no menu
      {"F10", 0, 1, 0, 0},
      {"Apps", 0, 1, 0, 0},                         // the Menu key
      {"Alt Tab", 0, 1, 0, 0},                      // keys of no meaning stay with the menu
  };
  for (const MenuCase& c : cases) {
    SCOPED_TRACE(c.keys);
    HWND owner = MakeTop(0, 0, 240, 294);
    HWND child = MakeChild(owner, 5, 0, 0, 50, 20, WS_CHILD | WS_VISIBLE | WS_TABSTOP);
    MakeBar(owner);
    SetActiveWindow(owner);
    SetFocus(child);
    Log().clear();
    Press(c.keys);
    MenuModeInfo info;
    const bool inMode = GetMenuModeInfo(&info);
    EXPECT_EQ(inMode, c.barItem >= 0);
    if (inMode) {
      EXPECT_EQ(info.barItem, c.barItem);
      EXPECT_EQ(Depth(info), c.depth);
      EXPECT_EQ(info.item, c.item);
    } else {
      EXPECT_EQ(FindWindow("popupmenu", ""), nullptr) << "no popup stays open outside menu mode";
    }
    EXPECT_EQ(Commands(), c.command ? std::vector<UINT>{c.command} : std::vector<UINT>{});
    for (const Received& r : Log()) {
      if (std::string(c.keys) != "Alt+Q" && r.hwnd == child && (r.message == WM_KEYDOWN || r.message == WM_SYSKEYDOWN)) {
        EXPECT_EQ(r.wParam, static_cast<WPARAM>(VK_MENU)) << "only the Alt that starts menu mode reaches the focus";
      }
    }
    testing::ResetWindowSystem();
  }
}

TEST_F(MenuModeTest, TheHighlightIsDrawnAndSwitchingProgramsForgetsAlt) {
  HWND owner = MakeTop(0, 0, 240, 294);
  MakeBar(owner);
  SetActiveWindow(owner);
  Press("Alt Down");
  HWND popup = FindWindow("popupmenu", "");
  ASSERT_NE(popup, nullptr);
  const Image image = CaptureWindow(popup);
  EXPECT_NE(PixelAt(image, 3, 1 + 9), GetSysColor(COLOR_HIGHLIGHT)) << "the first row is no longer highlighted";
  EXPECT_EQ(PixelAt(image, 3, 1 + 18 + 9), GetSysColor(COLOR_HIGHLIGHT)) << "the disabled second row is, to show where the keys are";
  Press("Esc");

  // Alt+Tab to another program: the desktop keeps the Tab, and the Alt
  // release may still arrive after the window lost the keyboard.
  InjectKey(VK_MENU, true);
  InjectFocusLost();
  InjectKey(VK_MENU, false);
  PumpMessages();
  MenuModeInfo info;
  EXPECT_FALSE(GetMenuModeInfo(&info));
  Press("Alt");
  ASSERT_TRUE(GetMenuModeInfo(&info));
  InjectFocusLost();
  PumpMessages();
  EXPECT_FALSE(GetMenuModeInfo(&info)) << "losing the keyboard closes the menu";
  EXPECT_EQ(FindWindow("popupmenu", ""), nullptr);
}

TEST_F(MenuModeTest, AWindowThatKeepsF10GetsItAsAKey) {
  HWND owner = MakeTop(0, 0, 240, 294);
  MakeBar(owner);
  SetActiveWindow(owner);
  SetProp(owner, kKeepsF10Property, reinterpret_cast<HANDLE>(1));
  Log().clear();
  Press("F10");
  MenuModeInfo info;
  EXPECT_FALSE(GetMenuModeInfo(&info));
  ASSERT_EQ(Seen(WM_KEYDOWN).size(), 1u);
  EXPECT_EQ(Seen(WM_KEYDOWN)[0].wParam, static_cast<WPARAM>(VK_F10));
  Press("Alt");
  EXPECT_TRUE(GetMenuModeInfo(&info)) << "Alt still opens the bar";
  Press("Esc Apps");
  EXPECT_TRUE(GetMenuModeInfo(&info)) << "so does the Menu key";
}

TEST_F(MenuModeTest, AltLetterIsNotTyped) {
  HWND owner = MakeTop(0, 0, 240, 294);
  HWND edit = CreateWindowEx(0, WC_EDIT, "", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 0, 100, 20, owner, 7);
  SetFocus(edit);
  InjectKey(VK_MENU, true);
  InjectKey('Q', true);
  InjectChar(U'q');  // what the desktop types for Alt+Q
  InjectKey('Q', false);
  InjectKey(VK_MENU, false);
  InjectText("ok");
  PumpMessages();
  EXPECT_EQ(GetWindowText(edit), "ok");
}

// A dialog with OK, Cancel and two edits, whose commands are recorded.
std::vector<int>& DialogCommands() {
  static std::vector<int> ids;
  return ids;
}

INT_PTR RecordingDialogProc(HWND, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_COMMAND && HIWORD(wParam) <= 1) DialogCommands().push_back(LOWORD(wParam));
  return message == WM_INITDIALOG ? 1 : 0;
}

DialogTemplate TestDialog() {
  DialogTemplate d;
  d.style = WS_POPUP | WS_VISIBLE;
  d.cx = 150;
  d.cy = 150;
  auto item = [](WORD atom, const char* text, int id, short y, DWORD style) {
    return MakeItem(atom, text, id, y, style | WS_TABSTOP);
  };
  d.items = {item(kEditAtom, "", 10, 5, 0), item(kEditAtom, "", 11, 20, 0), item(kButtonAtom, "OK", IDOK, 40, BS_DEFPUSHBUTTON),
             item(kButtonAtom, "Cancel", IDCANCEL, 55, BS_PUSHBUTTON)};
  return d;
}

// What a program's loop does for a modeless dialog.
void PumpDialog(HWND dialog) {
  MSG msg;
  while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) break;
    if (CallMessageFilters(msg)) continue;
    if (IsDialogMessage(dialog, &msg)) continue;
    TranslateMessage(msg);
    DispatchMessage(msg);
  }
}

TEST_F(MenuModeTest, KeysWithAPopupOpenNeverReachTheDialogBehind) {
  DialogCommands().clear();
  HWND dialog = CreateDialogIndirectParam(TestDialog(), nullptr, RecordingDialogProc, 0);
  ASSERT_NE(dialog, nullptr);
  HWND bar = MakeBar(dialog);
  HWND first = GetDlgItem(dialog, 10);
  SetFocus(first);
  RECT barRect;
  GetWindowRect(bar, &barRect);
  for (const char* close : {"Esc", "Enter"}) {
    SCOPED_TRACE(close);
    InjectMouseButton(5, barRect.top + 5, true, true);  // opened with the mouse
    InjectMouseButton(5, barRect.top + 5, true, false);
    PumpDialog(dialog);
    ASSERT_NE(FindWindow("popupmenu", ""), nullptr);
    for (const char* key : {"Down", close}) {
      InjectKey(std::string(key) == "Down" ? VK_DOWN : (std::string(key) == "Esc" ? VK_ESCAPE : VK_RETURN), true);
      InjectKey(std::string(key) == "Down" ? VK_DOWN : (std::string(key) == "Esc" ? VK_ESCAPE : VK_RETURN), false);
      PumpDialog(dialog);
      if (std::string(key) == "Down") {
        MenuModeInfo info;
        ASSERT_TRUE(GetMenuModeInfo(&info));
        EXPECT_EQ(info.item, 0) << "Down highlights the popup's first item";
        EXPECT_EQ(GetFocus(), first) << "the focus stays where it was";
      }
    }
    EXPECT_EQ(FindWindow("popupmenu", ""), nullptr);
    EXPECT_TRUE(IsWindow(dialog));
  }
  EXPECT_EQ(DialogCommands(), (std::vector<int>{static_cast<int>(kOpen)})) << "Enter chose the item; neither key reached the dialog";
  DestroyWindow(dialog);
}

TEST_F(MenuModeTest, ADisabledOwnerTakesNoInputButPostedMessagesStillArrive) {
  HWND owner = MakeTop(0, 0, 240, 294);
  HWND child = MakeChild(owner, 5, 0, 0, 50, 20, WS_CHILD | WS_VISIBLE | WS_TABSTOP);
  HWND bar = MakeBar(owner);
  SetActiveWindow(owner);
  SetFocus(child);
  ASSERT_TRUE(RegisterHotKey(owner, 9, 0, VK_F12));
  EnableWindow(owner, false);
  Log().clear();
  RECT barRect;
  GetWindowRect(bar, &barRect);
  InjectMouseButton(5, barRect.top + 5, true, true);
  InjectMouseButton(5, barRect.top + 5, true, false);
  InjectMouseButton(5, 5, true, true);
  InjectMouseButton(5, 5, true, false);
  PumpMessages();
  EXPECT_EQ(FindWindow("popupmenu", ""), nullptr) << "clicking the bar of a disabled owner opens nothing";
  Press("Alt F10 Alt+F A F12");
  MenuModeInfo info;
  EXPECT_FALSE(GetMenuModeInfo(&info));
  EXPECT_TRUE(Seen(WM_LBUTTONDOWN).empty());
  EXPECT_TRUE(Seen(WM_KEYDOWN).empty());
  EXPECT_TRUE(Seen(WM_SYSKEYDOWN).empty());
  EXPECT_TRUE(Seen(WM_CHAR).empty());
  EXPECT_EQ(Seen(WM_HOTKEY).size(), 1u) << "the hot key still arrives";
  testing::FakeClock clock;
  PostMessage(owner, WM_APP + 1, 0, 0);
  SetTimer(owner, 3, 10);
  clock.Advance(20);
  PumpMessages();
  EXPECT_EQ(Seen(WM_APP + 1).size(), 1u);
  EXPECT_FALSE(Seen(WM_TIMER).empty());
}

TEST_F(MenuModeTest, NestedModalsCloseBackToTheRightWindow) {
  HWND owner = MakeTop(0, 0, 240, 294);
  HWND bar = MakeBar(owner);
  SetActiveWindow(owner);
  RECT barRect;
  GetWindowRect(bar, &barRect);
  std::vector<HWND> modals;
  HWND activeAfterInner = nullptr;
  bool ownerEnabledAfterInner = true;
  testing::SetModalHook([&](HWND modal) {
    modals.push_back(modal);
    if (modals.size() == 1) {
      // The outer box: the bar must not open a second one; then a program
      // opens an inner box on the same owner (from a timer, say).
      InjectMouseButton(5, barRect.top + 5, true, true);
      InjectMouseButton(5, barRect.top + 5, true, false);
      InjectMouseButton(20, barRect.top - 88 + 10, true, true);  // where "Open" would be
      InjectMouseButton(20, barRect.top - 88 + 10, true, false);
      Tap(VK_MENU);
      MessageBox(owner, "inner", "Inner", MB_OK);
      activeAfterInner = GetActiveWindow();
      ownerEnabledAfterInner = IsWindowEnabled(owner);
      EXPECT_EQ(FindWindow("popupmenu", ""), nullptr);
      Tap(VK_ESCAPE);
    } else {
      Tap(VK_ESCAPE);
    }
  });
  const int answer = MessageBox(owner, "outer", "Outer", MB_OKCANCEL);
  EXPECT_EQ(answer, IDCANCEL);
  ASSERT_EQ(modals.size(), 2u) << "the bar opened nothing while the box was up";
  EXPECT_EQ(activeAfterInner, modals[0]) << "the inner box closes back to the outer one";
  EXPECT_FALSE(ownerEnabledAfterInner) << "the owner stays disabled while the outer box is open";
  EXPECT_TRUE(IsWindowEnabled(owner));
  EXPECT_EQ(GetActiveWindow(), owner);
  EXPECT_TRUE(Seen(WM_COMMAND).empty());
}

TEST_F(MenuModeTest, MessageFiltersRunInsideModalLoops) {
  HWND owner = MakeTop(0, 0, 240, 294);
  SetActiveWindow(owner);
  int f12 = 0;
  const int filter = AddMessageFilter([&](const MSG& msg) {
    if (msg.message != WM_KEYDOWN || msg.wParam != VK_F12) return false;
    ++f12;
    return true;
  });
  testing::SetModalHook([](HWND) {
    Tap(VK_F12);
    Tap(VK_ESCAPE);
  });
  MessageBox(owner, "text", "Box", MB_OK);
  RemoveMessageFilter(filter);
  EXPECT_EQ(f12, 1);
  Press("F12");
  EXPECT_EQ(f12, 1) << "removed";
}

}  // namespace
}  // namespace quillo::win::test
