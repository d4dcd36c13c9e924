// Menus, the soft-key menu bar with its popups, message boxes and resources.
#include <gtest/gtest.h>

#include "platform/win/testing.h"
#include "tests/platform/win/win_fixture.h"

namespace quillo::win::test {
namespace {

// Each test starts with menu template 1 registered: a Quillo popup with Start, a grayed Stop, a
// separator and Send, and a View popup with Favorites and Status Window.
class MenusTest : public WinTest {
 protected:
  void SetUp() override {
    WinTest::SetUp();
    MenuTemplate menu;
    menu.items = {
        MenuItemTemplate{"Quillo", 0, 0,
                         {MenuItemTemplate{"Quillo Start", 1001, 0, {}}, MenuItemTemplate{"Quillo Stop", 1002, MF_GRAYED, {}},
                          MenuItemTemplate{"", 0, MF_SEPARATOR, {}}, MenuItemTemplate{"Send", 1021, 0, {}}}},
        MenuItemTemplate{"View", 0, 0,
                         {MenuItemTemplate{"Favorites", 2002, 0, {}}, MenuItemTemplate{"Status Window", 2003, 0, {}}}},
    };
    RegisterMenuTemplate(1, menu);
  }
};

TEST_F(MenusTest, MenuItemsEnableCheckAndRadio) {
  // LoadMenu builds a menu from the registered template; id 77 was never registered, so it yields
  // nullptr.
  HMENU menu = LoadMenu(1);
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(LoadMenu(77), nullptr);
  EXPECT_EQ(GetMenuItemCount(menu), 2);
  HMENU first = GetSubMenu(menu, 0);
  // The first popup had four items, the separator included, so after two appends there are six,
  // and the new Exit is at index 5.
  EXPECT_TRUE(AppendMenu(first, MF_SEPARATOR, 0, ""));
  EXPECT_TRUE(AppendMenu(first, MF_STRING, 801, "E&xit"));
  EXPECT_EQ(GetMenuItemCount(first), 6);
  EXPECT_EQ(GetMenuItemID(first, 5), 801u);
  // MF_BYCOMMAND lookups on the top menu search its popups too, so 801 is found one level down.
  EXPECT_EQ(GetMenuString(menu, 801, MF_BYCOMMAND), "E&xit") << "found by command in a popup";
  // Stop was grayed in the template, so MF_GRAYED comes back. An id in no menu, 4242, gives
  // kMenuFailed.
  EXPECT_EQ(EnableMenuItem(menu, 1002, MF_BYCOMMAND | MF_ENABLED), MF_GRAYED) << "answers the previous state";
  EXPECT_EQ(GetMenuState(menu, 1002, MF_BYCOMMAND) & MF_GRAYED, 0u);
  EXPECT_EQ(EnableMenuItem(menu, 4242, MF_BYCOMMAND | MF_GRAYED), kMenuFailed);
  // Checks the chosen id within 2002..2003 with a radio mark and clears the others in that range,
  // as the second call shows by moving the check back.
  EXPECT_TRUE(CheckMenuRadioItem(menu, 2002, 2003, 2003, MF_BYCOMMAND));
  EXPECT_TRUE(GetMenuState(menu, 2003, MF_BYCOMMAND) & MF_CHECKED);
  EXPECT_TRUE(GetMenuState(menu, 2003, MF_BYCOMMAND) & MFT_RADIOCHECK);
  CheckMenuRadioItem(menu, 2002, 2003, 2002, MF_BYCOMMAND);
  EXPECT_FALSE(GetMenuState(menu, 2003, MF_BYCOMMAND) & MF_CHECKED);
  EXPECT_TRUE(GetMenuState(menu, 2002, MF_BYCOMMAND) & MF_CHECKED);
  // Once deleted, the command can't be found, and GetMenuState reports kMenuFailed.
  EXPECT_TRUE(DeleteMenu(menu, 1021, MF_BYCOMMAND));
  EXPECT_EQ(GetMenuState(menu, 1021, MF_BYCOMMAND), kMenuFailed);
  DestroyMenu(menu);
}

TEST_F(MenusTest, SoftKeyBarOpensPopupsAndSendsCommands) {
  HWND owner = MakeTop(0, 0, 240, 294);
  SHMENUBARINFO info;
  info.hwndParent = owner;
  info.dwFlags = SHCMBF_HMENU;
  info.nToolBarId = 1;
  ASSERT_TRUE(SHCreateMenuBar(&info));
  // SHFindMenuBar answers the bar of the window it was made for, and nullptr for a window without
  // one.
  EXPECT_EQ(SHFindMenuBar(owner), info.hwndMB);
  EXPECT_EQ(SHFindMenuBar(MakeTop()), nullptr);
  RECT bar;
  GetWindowRect(info.hwndMB, &bar);
  // The bar's top is expected at 320 - kMenuBarHeight, not relative to the owner's height of 294,
  // and the bar spans the owner's width of 240.
  EXPECT_EQ(bar.top, 320 - kMenuBarHeight);
  EXPECT_EQ(RectWidth(bar), 240);
  // The same info with a template id that was never registered fails.
  info.nToolBarId = 99;
  EXPECT_FALSE(SHCreateMenuBar(&info)) << "no such menu";

  // The left soft key opens the first popup above the bar.
  Log().clear();
  InjectMouseButton(10, bar.top + 10, true, true);
  InjectMouseButton(10, bar.top + 10, true, false);
  PumpMessages();
  // WM_INITMENUPOPUP comes once before the popup shows, and the popup's bottom meets the bar's
  // top.
  ASSERT_EQ(Seen(WM_INITMENUPOPUP).size(), 1u);
  HWND popup = FindWindow("popupmenu", "");
  ASSERT_NE(popup, nullptr);
  RECT box;
  GetWindowRect(popup, &box);
  EXPECT_EQ(box.bottom, bar.top);
  // The grayed "Quillo Stop" (second row) does nothing; "Quillo Start" (first) is chosen.
  testing::Click(popup, 20, 18 + 9);
  EXPECT_TRUE(Seen(WM_COMMAND).empty());
  // Clicking the grayed row leaves the popup open.
  EXPECT_TRUE(IsWindow(popup));
  testing::Click(popup, 20, 9);
  PumpMessages();
  ASSERT_EQ(Seen(WM_COMMAND).size(), 1u);
  EXPECT_EQ(LOWORD(Seen(WM_COMMAND)[0].wParam), 1001);
  EXPECT_FALSE(IsWindow(popup)) << "closed after the choice";

  // A click elsewhere closes an open popup without a command.
  Log().clear();
  InjectMouseButton(10, bar.top + 10, true, true);
  InjectMouseButton(10, bar.top + 10, true, false);
  PumpMessages();
  ASSERT_NE(FindWindow("popupmenu", ""), nullptr);
  // (200, 20) lies outside both the popup and the bar.
  InjectMouseButton(200, 20, true, true);
  InjectMouseButton(200, 20, true, false);
  PumpMessages();
  EXPECT_EQ(FindWindow("popupmenu", ""), nullptr);
  EXPECT_TRUE(Seen(WM_COMMAND).empty());
  // Destroying the owner takes its bar along.
  const HWND barWindow = info.hwndMB;
  DestroyWindow(owner);
  EXPECT_FALSE(IsWindow(barWindow));
}

TEST_F(MenusTest, MessageBoxShowsItsIconAndAnswersTheButton) {
  // Holds one message box style, the key that answers it, the expected button id and the icon
  // colour to check, where 0 means none.
  struct Case {
    UINT type;
    int key;
    int expected;
    COLORREF iconColour;
    POINT inIcon;  // a point of the icon's background, away from its sign
  };
  const Case cases[] = {
      {MB_OK | MB_ICONINFORMATION, VK_RETURN, IDOK, RGB(30, 100, 200), {6, 16}},
      {MB_OK | MB_ICONSTOP, VK_ESCAPE, IDOK, RGB(200, 30, 30), {6, 16}},
      {MB_OKCANCEL | MB_ICONEXCLAMATION, VK_ESCAPE, IDCANCEL, RGB(240, 200, 20), {8, 26}},
      {MB_YESNO | MB_DEFBUTTON2, VK_RETURN, IDNO, 0, {0, 0}},
  };
  for (const Case& c : cases) {
    COLORREF iconPixel = 0;
    std::string caption;
    // The modal hook runs once the box is up, inside MessageBox; the keys it queues are handled by
    // the box's own loop and close it.
    testing::SetModalHook([&](HWND box) {
      caption = GetWindowText(box);
      const Image image = CaptureWindow(box);
      // The icon sits 8 pixels in from the client's corner, below the caption.
      iconPixel = PixelAt(image, 1 + 8 + c.inIcon.x, 1 + GetSystemMetrics(SM_CYCAPTION) + 8 + c.inIcon.y);
      InjectKey(c.key, true);
      InjectKey(c.key, false);
    });
    // MB_DEFBUTTON2 makes No the default, so Enter answers IDNO; on an OK-only box, Escape still
    // answers IDOK.
    EXPECT_EQ(MessageBox(nullptr, "Please enter a valid email address before attempting to record!", "Quillo", c.type), c.expected)
        << c.type;
    EXPECT_EQ(caption, "Quillo");
    if (c.iconColour) {
      EXPECT_EQ(iconPixel, c.iconColour) << c.type;
    }
  }
  // Clearing the modal hook keeps later boxes from being answered by the old one. The message box
  // hook then answers without a box and records the call, which shows an empty caption replaced by
  // Error.
  testing::SetModalHook(nullptr);
  std::vector<testing::MessageBoxCall> calls;
  testing::SetMessageBoxHook([&](const testing::MessageBoxCall& call) {
    calls.push_back(call);
    return IDCANCEL;
  });
  EXPECT_EQ(MessageBox(nullptr, "text", "", MB_OKCANCEL), IDCANCEL);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].caption, "Error") << "an empty caption";
}

TEST_F(MenusTest, AMessageBoxTooLongForTheScreenEndsWithAnEllipsis) {
  std::string text;
  // About 3000 characters of numbered words, far more than fits, ending in a marker.
  for (int i = 0; text.size() < 3000; ++i) text += "word" + std::to_string(i) + " ";
  text += "THE-END";
  std::string shown;
  int needed = 0;
  int given = 0;
  testing::SetModalHook([&](HWND box) {
    // The text label is found by the id 0xFFFF.
    HWND label = GetDlgItem(box, 0xFFFF);
    shown = GetWindowText(label);
    RECT client;
    GetClientRect(label, &client);
    given = client.bottom;
    HDC dc = GetDC(label);
    SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    // Measured with the label's width and font; DT_CALCRECT leaves in measure.bottom the height
    // the wrapped text needs, which is compared below with the label's height.
    RECT measure{0, 0, client.right, 0};
    DrawText(dc, shown, &measure, DT_WORDBREAK | DT_CALCRECT | DT_NOPREFIX);
    ReleaseDC(label, dc);
    needed = measure.bottom;
    InjectKey(VK_RETURN, true);
    InjectKey(VK_RETURN, false);
  });
  MessageBox(nullptr, text, "Quillo", MB_OK);
  ASSERT_GE(shown.size(), 4u);
  // The ellipsis is three bytes in UTF-8, so the last three bytes are compared, and the rest must
  // be an unchanged prefix of the text.
  EXPECT_EQ(shown.substr(shown.size() - 3), "\u2026") << "cut with an ellipsis";
  EXPECT_EQ(text.compare(0, shown.size() - 3, shown, 0, shown.size() - 3), 0) << "the start of the text, unchanged";
  EXPECT_GT(shown.size(), 200u) << "as much as fits";
  EXPECT_LE(needed, given) << "every line shown fits the box";
  // Text that fits is shown whole, with no ellipsis.
  testing::SetModalHook([](HWND box) {
    EXPECT_EQ(GetWindowText(GetDlgItem(box, 0xFFFF)), "short");
    InjectKey(VK_RETURN, true);
    InjectKey(VK_RETURN, false);
  });
  MessageBox(nullptr, "short", "Quillo", MB_OK);
}

// An unknown control class doesn't stop the dialog: that control is left out, the others are made,
// and one diagnostic line names the class, the id 77 and the dialog's title.
TEST_F(MenusTest, AControlOfAnUnknownClassIsLeftOutAndSaidSo) {
  std::vector<std::string> said;
  testing::SetDiagnosticHook([&](const std::string& line) { said.push_back(line); });
  DialogTemplate d;
  d.style = WS_POPUP;
  d.title = "Settings";
  d.cx = 100;
  d.cy = 100;
  DialogItemTemplate unknown;
  unknown.windowClass = "NoSuchClass";
  unknown.id = 77;
  unknown.cx = unknown.cy = 10;
  unknown.style = WS_VISIBLE;
  DialogItemTemplate edit;
  edit.windowClass = TemplateClass::Predefined(kEditAtom);
  edit.id = 78;
  edit.cx = edit.cy = 10;
  edit.style = WS_VISIBLE | WS_TABSTOP;
  d.items = {unknown, edit};
  // No dialog procedure is given, and creation still succeeds.
  HWND dialog = CreateDialogIndirectParam(d, nullptr, nullptr, 0);
  ASSERT_NE(dialog, nullptr) << "the dialog still opens";
  EXPECT_EQ(GetDlgItem(dialog, 77), nullptr);
  EXPECT_NE(GetDlgItem(dialog, 78), nullptr);
  ASSERT_EQ(said.size(), 1u);
  EXPECT_NE(said[0].find("NoSuchClass"), std::string::npos) << said[0];
  EXPECT_NE(said[0].find("77"), std::string::npos);
  EXPECT_NE(said[0].find("Settings"), std::string::npos);
  DestroyWindow(dialog);
}

TEST_F(MenusTest, ResourcesByNameOrId) {
  RegisterBitmapResource("LDBGreen", Image(9, 32, 0x00FF00));
  // Registered as LDBGreen and loaded as ldbgreen, so the name lookup ignores case.
  HBITMAP green = LoadBitmap("ldbgreen");
  ASSERT_NE(green, nullptr) << "names ignore case";
  BITMAP info;
  // GetObject returns how many bytes it wrote, here the full BITMAP.
  ASSERT_EQ(GetObject(green, sizeof info, &info), static_cast<int>(sizeof info));
  EXPECT_EQ(info.bmWidth, 9);
  EXPECT_EQ(info.bmHeight, 32);
  DeleteObject(green);
  EXPECT_EQ(LoadBitmap(7), nullptr);
  RegisterIconResource(110, Image(32, 32, 0xFF112233));
  // Loading an icon by id twice gives the same shared handle.
  HICON shared = LoadIcon(110);
  EXPECT_EQ(LoadIcon(110), shared) << "icons by id are shared";
  // A sized load makes a separate 16 by 16 icon, which DestroyIcon frees normally. DestroyIcon on
  // the shared icon reports success, but that icon is still there afterwards.
  HICON small = LoadIconSized(110, 16, 16);
  EXPECT_EQ(IconSize(small).cx, 16);
  EXPECT_TRUE(DestroyIcon(small));
  EXPECT_TRUE(DestroyIcon(shared));
  EXPECT_EQ(IconSize(LoadIcon(110)).cx, 32) << "a shared icon survives DestroyIcon";
  EXPECT_NE(LoadIcon(IDI_HAND), nullptr);
  // A numeric id and a string of the same digits are different ids; the numeric one prints as #12.
  EXPECT_EQ(ResourceId(12), ResourceId(12));
  EXPECT_FALSE(ResourceId(12) == ResourceId("12"));
  EXPECT_EQ(ResourceId(12).ToString(), "#12");
}

}  // namespace
}  // namespace quillo::win::test
