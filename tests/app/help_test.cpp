// The user guide's address, the web pages and the about box's text.
#include "app/help.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "app/about_box.h"
#include "app/about_info.h"
#include "app/email_settings_dialog.h"
#include "app/settings_dialog.h"
#include "capture/virtual_wave_in.h"
#include "platform/settings.h"
#include "tests/app/dialog_steps.h"
#include "tests/support/temp_home.h"

namespace quillo {
namespace {

TEST(FileUriTest, EncodesEverythingButUnreservedCharactersAndSlashes) {
  struct Case {
    const char* path;
    const char* fragment;
    const char* uri;
  };
  // A space becomes %20, # becomes %23, % becomes %25, and ë becomes its two UTF-8 bytes %C3%AB.
  // Slashes stay as they are. An empty fragment adds no #.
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
  // Every command numbered from the home page to the web index must have a page on the maker's
  // site.
  for (int command = kHomePageCommand; command <= kWebIndexCommand; ++command) {
    EXPECT_EQ(WebPageUrl(command).rfind(about::kMakerSite, 0), 0u) << command;
  }
  EXPECT_FALSE(OpenWebPage(9010));
}

TEST(AboutTextTest, ProductMakerAndContactLines) {
  const std::string text = AboutText();
  // The text must begin with these four lines, in this order.
  EXPECT_EQ(text.rfind("Quillo v 1.00\nTessaly\nhttps://www.tessaly.com/\nsupport@tessaly.com\n", 0), 0u) << text;
  for (const about::RelatedProduct& product : about::kRelatedProducts) {
    EXPECT_NE(text.find(std::string(product.name) + "\n" + std::string(product.page)), std::string::npos);
  }
}

// Puts a stand-in xdg-open first on PATH that writes its argument to a file.
class StandInOpener {
 public:
  // PATH is saved so the destructor can restore it; an unset PATH is saved as empty.
  StandInOpener() : previousPath_(std::getenv("PATH") ? std::getenv("PATH") : "") {
    const std::string script = folder_.File("xdg-open");
    // The script appends each argument it gets as one line to "opened", so successive opens
    // accumulate.
    test::WriteFileBytes(script, "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + folder_.File("opened") + "'\n");
    ::chmod(script.c_str(), 0755);
    ::setenv("PATH", (folder_.path() + ":" + previousPath_).c_str(), 1);
  }
  ~StandInOpener() { ::setenv("PATH", previousPath_.c_str(), 1); }

  // The lines written so far, after waiting for `count` of them (at most 10 s).
  std::string Opened(int count = 1) const {
    // Polls 1000 times at 10 ms, which is at most 10 s. After that it returns whatever was
    // written, and the caller's comparison fails.
    for (int i = 0; i < 1000; ++i) {
      const std::string text = test::ReadFileBytes(folder_.File("opened"));
      if (std::count(text.begin(), text.end(), '\n') >= count) return text;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return test::ReadFileBytes(folder_.File("opened"));
  }

 private:
  test::TempFolder folder_;
  std::string previousPath_;
};

TEST(OpenHelpTest, AsksTheDesktopToOpenTheGuideAtItsSection) {
  StandInOpener opener;
  ASSERT_TRUE(OpenHelp());
  // OpenHelp opens the guide's index.html at the Main_Contents section.
  EXPECT_EQ(opener.Opened(), FileUri(HelpFolder() + "/index.html", "Main_Contents") + "\n");
  ASSERT_TRUE(OpenWebPage(kBugReportPageCommand));
  // Lines accumulate in the file, so the wait counts to two, and the guide's line comes before the
  // page's.
  EXPECT_EQ(opener.Opened(2), FileUri(HelpFolder() + "/index.html", "Main_Contents") + "\n" + WebPageUrl(kBugReportPageCommand) + "\n");
}

TEST(HelpFolderTest, TheBuildTreeGuideHasEverySectionTheDialogsOpen) {
  const std::string guide = test::ReadFileBytes(HelpFolder() + "/index.html");
  ASSERT_FALSE(guide.empty()) << HelpFolder();
  for (const char* section : {"Main_Contents", "Options", "Email_Settings", "Record_Button", "First_Use", "Countdown", "Groups",
                              "Files", "Quillo_Tool", "Mail_Troubles", "Favourites"}) {
    // A section counts as present when some element in the guide carries id="section".
    EXPECT_NE(guide.find(std::string("id=\"") + section + "\""), std::string::npos) << section;
  }
}

class AboutBoxTest : public test::AppDialogTest {};

TEST_F(AboutBoxTest, ShowsTheTextAndOpensTheProductPage) {
  StandInOpener opener;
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
  StandInOpener opener;
  const win::WPARAM kHelpCommand = 9;  // what F1 and the help key send
  VirtualWaveInDevices devices{{{"USB Mic", "silence", {}, 0, 0}}};
  SetSetting("Email", "DefaultsSet", "1");  // no desktop mail account looked for
  test::OnNextModal({[&](win::HWND d) { win::SendMessage(d, win::WM_COMMAND, kHelpCommand, 0); }, test::Press(win::IDCANCEL)});
  RunSettingsDialog(nullptr, devices);
  test::OnNextModal({[&](win::HWND d) { win::SendMessage(d, win::WM_COMMAND, kHelpCommand, 0); }, test::Press(win::IDCANCEL)});
  RunEmailSettingsDialog(nullptr);
  const std::string guide = HelpFolder() + "/index.html";
  // The settings dialog opened the Options section and the email dialog opened Email_Settings, in
  // that order.
  EXPECT_EQ(opener.Opened(2), FileUri(guide, "Options") + "\n" + FileUri(guide, "Email_Settings") + "\n");
}

}  // namespace
}  // namespace quillo
