// Each dialog of the program worked with the keyboard alone: keys go in as
// real input (the modal loop's filters, mnemonics, default button, F1 and F12
// all see them), and what the dialog wrote or opened is checked afterwards.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "app/about_box.h"
#include "app/email_settings_dialog.h"
#include "app/help.h"
#include "app/settings_dialog.h"
#include "capture/virtual_wave_in.h"
#include "mail/email_setting_names.h"
#include "platform/setting_names.h"
#include "platform/settings.h"
#include "tests/app/dialog_steps.h"
#include "tests/app/stand_in_opener.h"
#include "tests/support/temp_home.h"
#include "ui/snapshot_key.h"

namespace quillo {
namespace {

using namespace win;

// A key pressed and released, with modifiers held around it.
test::DialogStep Keys(std::vector<int> modifiers, int key) {
  // Modifiers are released in reverse order, so Alt+letter arrives as a real chord: Alt down,
  // letter down, letter up, Alt up.
  return [modifiers, key](HWND) {
    for (int m : modifiers) InjectKey(m, true);
    InjectKey(key, true);
    InjectKey(key, false);
    for (auto m = modifiers.rbegin(); m != modifiers.rend(); ++m) InjectKey(*m, false);
  };
}
test::DialogStep Key(int key) { return Keys({}, key); }
// The mnemonic chord for a label or button letter.
test::DialogStep Alt(char letter) { return Keys({VK_MENU}, letter); }
test::DialogStep Text(const std::string& text) {
  return [text](HWND) { InjectText(text); };
}

// -1 when nothing has focus, so lost focus shows as a wrong id in the expectations.
int FocusedId() { return GetFocus() ? GetDlgCtrlID(GetFocus()) : -1; }

class DialogKeysTest : public test::AppDialogTest {
 protected:
  void SetUp() override {
    AppDialogTest::SetUp();
    SetSetting(settings::kEmail, "DefaultsSet", "1");  // no desktop mail account looked for
  }
  // The steps queued here run inside the modal loop of the next dialog; the return value is the
  // dialog's own result.
  bool Options(std::vector<test::DialogStep> steps) {
    test::OnNextModal(std::move(steps));
    return RunSettingsDialog(nullptr, devices_);
  }
  // One silent device, so the device list has an entry to show.
  VirtualWaveInDevices devices_{{{"USB Mic", "silence", {}, 0, 0}}};
};

// Alt+F jumps to the seconds edit, "90" is typed, Alt+N goes to the format list, and two Down
// arrows move to the format stored as "opus".
TEST_F(DialogKeysTest, OptionsIsFilledInAndConfirmedWithKeysAlone) {
  int afterMnemonic = -1, afterSendAs = -1;
  const bool ok = Options({Alt('F'), [&](HWND) { afterMnemonic = FocusedId(); }, Text("90"), Alt('N'),
                           [&](HWND) { afterSendAs = FocusedId(); }, Key(VK_DOWN), Key(VK_DOWN), Key(VK_RETURN)});
  EXPECT_TRUE(ok) << "Enter is the default button, OK";
  EXPECT_EQ(afterMnemonic, settings_dialog::kSecondsEdit) << "the label's letter leads to its edit";
  EXPECT_EQ(afterSendAs, settings_dialog::kFormatList);
  EXPECT_EQ(GetSetting(settings::kSettings, settings::kAutosendSecs), "90");
  EXPECT_EQ(GetSetting(settings::kEmail, settings::kAttachmentFormat), "opus");
}

// Escape cancels: neither the seconds typed after Alt+F nor the option Alt+A reaches is stored.
TEST_F(DialogKeysTest, EscapeLeavesTheSettingsAsTheyWere) {
  const bool ok = Options({Alt('F'), Text("90"), Alt('A'), Key(VK_ESCAPE)});
  EXPECT_FALSE(ok);
  EXPECT_EQ(GetSetting(settings::kSettings, settings::kAutosendSecs), "");
  EXPECT_EQ(GetSetting(settings::kSettings, settings::kButtonNumber), "");
}

TEST_F(DialogKeysTest, TabVisitsTheOptionsInReadingOrderInBothOrientations) {
  using namespace settings_dialog;
  // The button list is greyed while the box is clear, so Tab passes it by.
  const std::vector<int> expected = {kAutosend, kSecondsEdit, kDeviceList, kChannelList, kVolumeSlider,
                                     kFormatList, IDOK, IDCANCEL, kAssignButton};
  // Focus starts on the assign button, the last stop, so the first Tab wraps round to the first.
  // After one Tab per expected stop focus is back on the assign button, and Shift+Tab then goes to
  // Cancel.
  for (bool landscape : {false, true}) {
    SetScreenOrientation(landscape);
    std::vector<int> visited;
    std::vector<test::DialogStep> steps = {[](HWND d) { SetFocus(GetDlgItem(d, kAssignButton)); }};
    for (std::size_t i = 0; i < expected.size(); ++i) {
      steps.push_back(Key(VK_TAB));
      // The lambda captures visited by reference; Options returns before the loop's next round, so
      // the reference stays valid.
      steps.push_back([&](HWND) { visited.push_back(FocusedId()); });
    }
    steps.push_back(Keys({VK_SHIFT}, VK_TAB));
    steps.push_back([&](HWND) { visited.push_back(FocusedId()); });
    steps.push_back(Key(VK_ESCAPE));
    Options(std::move(steps));
    std::vector<int> wanted = expected;
    wanted.push_back(IDCANCEL);  // Shift+Tab goes back
    EXPECT_EQ(visited, wanted) << (landscape ? "landscape" : "portrait");
  }
}

// Every dialog: Tab reaches each enabled, visible tab stop once per round,
// and no two of its controls share a mnemonic letter.
TEST_F(DialogKeysTest, EveryDialogIsReachableWithTabAndItsLettersAreUnique) {
  // Each entry opens one dialog; the queued steps drive it and Escape closes it.
  const std::vector<std::pair<const char*, std::function<void()>>> dialogs = {
      {"options", [&] { RunSettingsDialog(nullptr, devices_); }},
      {"email", [] { RunEmailSettingsDialog(nullptr); }},
      {"about", [] { RunAboutBox(nullptr); }},
  };
  for (const auto& [name, run] : dialogs) {
    SCOPED_TRACE(name);
    std::set<int> stops;
    std::vector<int> visited;
    std::string duplicates;
    // The first step walks the children. It collects each enabled, visible tab stop and takes the
    // letter after a single '&' ("&&" is a literal ampersand), uppercased; any letter seen twice
    // is added to duplicates.
    std::vector<test::DialogStep> steps = {[&](HWND d) {
      std::set<char> letters;
      for (HWND child = GetWindow(d, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        const DWORD style = static_cast<DWORD>(GetWindowLong(child, GWL_STYLE));
        if ((style & WS_TABSTOP) && IsWindowEnabled(child) && IsWindowVisible(child)) stops.insert(GetDlgCtrlID(child));
        const std::string text = GetWindowText(child);
        const auto amp = text.find('&');
        if (amp != std::string::npos && amp + 1 < text.size() && text[amp + 1] != '&') {
          const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(text[amp + 1])));
          if (!letters.insert(letter).second) duplicates += std::string(1, letter) + " ";
        }
      }
    }};
    // 30 Tabs give several rounds, as long as a dialog has at most 30 stops.
    for (int i = 0; i < 30; ++i) {
      steps.push_back(Key(VK_TAB));
      steps.push_back([&](HWND) { visited.push_back(FocusedId()); });
    }
    steps.push_back(Key(VK_ESCAPE));
    test::OnNextModal(std::move(steps));
    run();
    ASSERT_FALSE(stops.empty());
    EXPECT_EQ(std::set<int>(visited.begin(), visited.end()), stops);
    // A whole number of rounds in the same order: the cycle never skips or repeats a stop.
    for (std::size_t i = stops.size(); i < visited.size(); ++i) EXPECT_EQ(visited[i], visited[i - stops.size()]) << i;
    EXPECT_EQ(duplicates, "");
  }
}

TEST_F(DialogKeysTest, SmtpWithoutAHostIsRefusedAndTheDialogStaysOpen) {
  bool openAfterEnter = false;
  int chosen = 0;
  // Alt+R picks the server option. With no host, Enter brings up one "Mailhost Required" box and
  // leaves the dialog open; Escape then closes it without writing.
  test::OnNextModal({Alt('R'), [&](HWND d) { chosen = IsDlgButtonChecked(d, email_dialog::kUseServer); }, Key(VK_RETURN),
                     [&](HWND d) { openAfterEnter = IsWindow(d) && IsWindowVisible(d); }, Key(VK_ESCAPE)});
  RunEmailSettingsDialog(nullptr);
  EXPECT_EQ(chosen, BST_CHECKED) << "Alt+R picks the server";
  EXPECT_EQ(Captions(), std::vector<std::string>{"Mailhost Required"});
  EXPECT_TRUE(openAfterEnter);
  EXPECT_EQ(GetSetting(settings::kEmail, "UseMAPI"), "") << "nothing written";
}

TEST_F(DialogKeysTest, F1OpensEachDialogsOwnSectionOfTheGuide) {
  test::StandInOpener opener;
  const std::string guide = HelpFolder() + "/" + kHelpFileName;
  // One at a time: each opener runs as a process of its own, in no set order.
  Options({Key(VK_F1), Key(VK_ESCAPE)});
  std::string expected = FileUri(guide, "Options") + "\n";
  EXPECT_EQ(opener.Opened(1), expected);
  test::OnNextModal({Key(VK_F1), Key(VK_ESCAPE)});
  RunEmailSettingsDialog(nullptr);
  expected += FileUri(guide, "Email_Settings") + "\n";
  EXPECT_EQ(opener.Opened(2), expected);
  test::OnNextModal({Key(VK_F1), Key(VK_ESCAPE)});
  RunAboutBox(nullptr);
  expected += FileUri(guide, kHelpContents) + "\n";
  EXPECT_EQ(opener.Opened(3), expected);
}

TEST_F(DialogKeysTest, F12InsideAModalDialogWritesThePictureAndTheWindowList) {
  test::TempFolder folder;
  const std::string file = folder.File("shot.png");
  // The snapshot key stays active for this scope. F12 writes a PNG and, beside it, a ".txt"
  // listing of the windows.
  const SnapshotOnKey snapshot(file);
  bool stillOpen = false;
  Options({Key(VK_F12), [&](HWND d) { stillOpen = IsWindow(d); }, Key(VK_ESCAPE)});
  EXPECT_TRUE(stillOpen) << "F12 is used up by the snapshot, nothing else";
  const std::string png = test::ReadFileBytes(file);
  ASSERT_GT(png.size(), 8u);
  // The eight-byte signature every PNG file starts with.
  EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  const std::string listing = test::ReadFileBytes(file + ".txt");
  // The listing includes the caption and the raw control texts, '&' markers and all.
  for (const char* text : {"Options", "Se&nd as:", "GSM WAV", "Record &Volume:"}) {
    EXPECT_NE(listing.find(text), std::string::npos) << text << " in\n" << listing;
  }
}

}  // namespace
}  // namespace quillo
