// The user guide's address, the web pages and the about box's text.
#include "app/help.h"

#include <gtest/gtest.h>

#include "app/about_box.h"
#include "app/about_info.h"
#include "app/email_settings_dialog.h"
#include "app/settings_dialog.h"
#include "capture/virtual_wave_in.h"
#include "platform/settings.h"
#include "tests/app/dialog_steps.h"
#include "tests/app/stand_in_opener.h"
#include "tests/support/temp_home.h"

namespace quillo {
namespace {

TEST(FileUriTest, EncodesEverythingButUnreservedCharactersAndSlashes) {
  struct Case {
    const char* path;
    const char* fragment;
    const char* uri;
  };
  const Case cases[] = {
      {"/usr/share/quillo/index.html", "Main_Contents", "file:///usr/share/quillo/index.html#Main_Contents"},
      {"/home/ann/My Programs/quillo/index.html", "", "file:///home/ann/My%20Programs/quillo/index.html"},
      {"/opt/a#b/100%/index.html", "Main_Contents", "file:///opt/a%23b/100%25/index.html#Main_Contents"},
      {"/tmp/x?y=1&z;/index.html", "Email Settings", "file:///tmp/x%3Fy%3D1%26z%3B/index.html#Email%20Settings"},
      {"/home/zoë/index.html", "", "file:///home/zo%C3%AB/index.html"},
  };
  for (const Case& c : cases) EXPECT_EQ(FileUri(c.path, c.fragment), c.uri) << c.path;
}

TEST(WebPageTest, EveryHelpMenuPageIsHttpsOnTheMakersSite) {
  EXPECT_EQ(WebPageUrl(kHomePageCommand), kMailerAddress) << "the page the mails name";
  EXPECT_EQ(WebPageUrl(kSupportPageCommand), about::kSupportPage);
  EXPECT_EQ(WebPageUrl(kSuggestionsPageCommand), "https://www.tessaly.com/suggestions/index.html?software=Quillo&version=1.00");
  EXPECT_EQ(WebPageUrl(kBugReportPageCommand), "https://www.tessaly.com/software/bug.html?software=Quillo&version=1.00");
  EXPECT_EQ(WebPageUrl(kWebIndexCommand), "https://www.tessaly.com/index.html");
  for (int command : {9000, 9004, 9010, 9090, 9999}) EXPECT_EQ(WebPageUrl(command), "") << command;
  for (int command = kHomePageCommand; command <= kWebIndexCommand; ++command) {
    EXPECT_EQ(WebPageUrl(command).rfind(about::kMakerSite, 0), 0u) << command;
  }
  EXPECT_FALSE(OpenWebPage(9010));
}

TEST(AboutTextTest, ProductMakerAndContactLines) {
  const std::string text = AboutText();
  EXPECT_EQ(text.rfind("Quillo v 1.00\nTessaly\nhttps://www.tessaly.com/\nsupport@tessaly.com\n", 0), 0u) << text;
  for (const about::RelatedProduct& product : about::kRelatedProducts) {
    EXPECT_NE(text.find(std::string(product.name) + "\n" + std::string(product.page)), std::string::npos);
  }
}

TEST(OpenHelpTest, AsksTheDesktopToOpenTheGuideAtItsSection) {
  test::StandInOpener opener;
  ASSERT_TRUE(OpenHelp());
  EXPECT_EQ(opener.Opened(), FileUri(HelpFolder() + "/index.html", "Main_Contents") + "\n");
  ASSERT_TRUE(OpenWebPage(kBugReportPageCommand));
  EXPECT_EQ(opener.Opened(2), FileUri(HelpFolder() + "/index.html", "Main_Contents") + "\n" + WebPageUrl(kBugReportPageCommand) + "\n");
}

TEST(HelpFolderTest, TheBuildTreeGuideHasEverySectionTheDialogsOpen) {
  const std::string guide = test::ReadFileBytes(HelpFolder() + "/index.html");
  ASSERT_FALSE(guide.empty()) << HelpFolder();
  for (const char* section : {"Main_Contents", "Options", "Email_Settings", "Record_Button", "First_Use", "Countdown", "Groups",
                              "Files", "Quillo_Tool", "Mail_Troubles", "Favourites"}) {
    EXPECT_NE(guide.find(std::string("id=\"") + section + "\""), std::string::npos) << section;
  }
}

class AboutBoxTest : public test::AppDialogTest {};

TEST_F(AboutBoxTest, ShowsTheTextAndOpensTheProductPage) {
  test::StandInOpener opener;
  std::string shown;
  bool iconShown = false;
  test::OnNextModal({[&](win::HWND d) {
                       shown = win::GetDlgItemText(d, about_box::kText);
                       iconShown = win::GetDlgItem(d, about_box::kIcon) != nullptr;
                     },
                     test::Press(about_box::kWebPageButton), test::Press(win::IDOK)});
  RunAboutBox(nullptr);
  EXPECT_EQ(shown, AboutText());
  EXPECT_TRUE(iconShown);
  EXPECT_EQ(opener.Opened(), std::string(about::kProductPage) + "\n");
}

TEST_F(AboutBoxTest, HelpInEachDialogOpensItsOwnSectionOfTheGuide) {
  test::StandInOpener opener;
  const win::WPARAM kHelpCommand = 9;  // what F1 and the help key send
  VirtualWaveInDevices devices{{{"USB Mic", "silence", {}, 0, 0}}};
  SetSetting("Email", "DefaultsSet", "1");  // no desktop mail account looked for
  test::OnNextModal({[&](win::HWND d) { win::SendMessage(d, win::WM_COMMAND, kHelpCommand, 0); }, test::Press(win::IDCANCEL)});
  RunSettingsDialog(nullptr, devices);
  const std::string guide = HelpFolder() + "/index.html";
  // Waited for before the next: each opener is a process of its own, in no set order.
  EXPECT_EQ(opener.Opened(1), FileUri(guide, "Options") + "\n");
  test::OnNextModal({[&](win::HWND d) { win::SendMessage(d, win::WM_COMMAND, kHelpCommand, 0); }, test::Press(win::IDCANCEL)});
  RunEmailSettingsDialog(nullptr);
  EXPECT_EQ(opener.Opened(2), FileUri(guide, "Options") + "\n" + FileUri(guide, "Email_Settings") + "\n");
}

}  // namespace
}  // namespace quillo
