// Prompt text in edit boxes: grey while empty and unfocused, gone while
// the user types, back when the box is left empty, never read as content.
#include "ui/prompt_edit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/win/testing.h"
#include "platform/win/win.h"
#include "tests/ui/ui_test_support.h"
#include "ui/control_behaviours.h"
#include "ui/modeless_dialog.h"
#include "ui/subclass.h"

namespace quillo {
namespace {

using namespace win;

// Control ids for the prompted edit box and for a second box that takes the focus away; kPrompt is
// the grey hint text.
constexpr int kPrompted = 120;
constexpr int kOther = 121;
constexpr const char* kPrompt = "name@example.org";

// Records what the dialog reads from the prompted box whenever it changes.
class Form : public ModelessDialog {
 public:
  // Each EN_CHANGE on the prompted box appends what GetItemText returns at that moment, so a test
  // can check that the prompt never leaks into a read.
  std::vector<std::string> readOnChange;
  void OnCommand(int id, int code) override {
    if (id == kPrompted && code == EN_CHANGE) readOnChange.push_back(GetItemText(kPrompted));
  }
};

class PromptEditTest : public ::testing::Test {
 protected:
  // Focus starts on the other box, so the prompted box begins empty and unfocused, the state in
  // which a prompt shows.
  void SetUp() override {
    testing::ResetWindowSystem();
    test::RegisterTestDialog("TestPrompt", 160, 100, {EditText(kPrompted, 4, 4, 120, 14), EditText(kOther, 4, 24, 120, 14)});
    dialog_ = CreateModeless(form_, "TestPrompt");
    edit_ = GetDlgItem(dialog_, kPrompted);
    other_ = GetDlgItem(dialog_, kOther);
    SetFocus(other_);
    PumpMessages();
  }
  void TearDown() override {
    testing::ResetWindowSystem();
    RemoveDialogTemplate("TestPrompt");
  }

  // The darkest channel value inside the edit box's frame: about 0x75 for
  // the grey prompt, near 0 for real text, 255 for an empty box.
  int Darkest() {
    const Image image = CaptureWindow(edit_);
    int darkest = 255;
    // Skips 3 to 4 pixels at each edge so the frame is not counted; each pixel contributes the
    // least of its red (bits 16 to 23), green and blue bytes.
    for (int y = 3; y < image.height - 3; ++y) {
      for (int x = 4; x < image.width - 3; ++x) {
        const std::uint32_t p = image.At(x, y);
        darkest = std::min({darkest, static_cast<int>(p >> 16), static_cast<int>((p >> 8) & 0xFF), static_cast<int>(p & 0xFF)});
      }
    }
    return darkest;
  }
  // Injects the text as typed input and pumps, so the box and the dialog handle it before the next
  // check.
  void Type(const char* text) {
    InjectText(text);
    PumpMessages();
  }

  Form form_;
  HWND dialog_ = nullptr;
  HWND edit_ = nullptr;
  HWND other_ = nullptr;
};

TEST_F(PromptEditTest, GreyWhileEmptyAndUnfocusedAndNeverReadBack) {
  // With the prompt showing, every text read sees an empty box: GetItemText, the length, and
  // WM_GETTEXT, which returns 0 and overwrites the stale buffer with an empty string.
  ASSERT_TRUE(SetPromptText(form_, kPrompted, kPrompt));
  EXPECT_TRUE(IsPromptActive(edit_));
  EXPECT_EQ(Darkest(), 0x75) << "the prompt is drawn in grey";
  EXPECT_EQ(form_.GetItemText(kPrompted), "");
  EXPECT_EQ(GetWindowTextLength(edit_), 0);
  char buffer[64] = "stale";
  EXPECT_EQ(SendMessage(edit_, WM_GETTEXT, sizeof buffer, reinterpret_cast<LPARAM>(buffer)), 0);
  EXPECT_STREQ(buffer, "");

  // Focusing removes the prompt at once. Typed text then becomes real content, which stays and is
  // drawn dark after focus leaves.
  SetFocus(edit_);
  PumpMessages();
  EXPECT_FALSE(IsPromptActive(edit_));
  EXPECT_GT(Darkest(), 0x75) << "focused and empty: no prompt";
  Type("bob");
  EXPECT_EQ(form_.GetItemText(kPrompted), "bob");
  SetFocus(other_);
  PumpMessages();
  EXPECT_FALSE(IsPromptActive(edit_));
  EXPECT_EQ(form_.GetItemText(kPrompted), "bob") << "real text is never replaced";
  EXPECT_LT(Darkest(), 0x40) << "and is drawn dark";

  // EN_CHANGE may fire while the prompt goes in, and no such read may return it; the next check
  // makes sure at least one change was recorded, so the loop tested something.
  for (const std::string& read : form_.readOnChange) EXPECT_NE(read, kPrompt) << "not even while the prompt goes in";
  EXPECT_FALSE(form_.readOnChange.empty());
}

TEST_F(PromptEditTest, EmptiedAndLeftShowsThePromptAgain) {
  // Setting a prompt on a box that already holds text keeps the text and shows no prompt.
  SetDlgItemText(dialog_, kPrompted, "ann@example.org");
  ASSERT_TRUE(SetPromptText(form_, kPrompted, kPrompt));
  EXPECT_FALSE(IsPromptActive(edit_)) << "a box with text keeps it";
  EXPECT_EQ(form_.GetItemText(kPrompted), "ann@example.org");

  SetFocus(edit_);
  // Select-all then Backspace empties the box while it has focus; the prompt returns only when
  // focus moves away.
  SendMessage(edit_, EM_SETSEL, 0, -1);
  InjectKey(VK_BACK, true);
  InjectKey(VK_BACK, false);
  PumpMessages();
  EXPECT_EQ(form_.GetItemText(kPrompted), "");
  EXPECT_FALSE(IsPromptActive(edit_));
  SetFocus(other_);
  PumpMessages();
  EXPECT_TRUE(IsPromptActive(edit_));
  EXPECT_EQ(form_.GetItemText(kPrompted), "");
  EXPECT_EQ(Darkest(), 0x75);
}

// SetDlgItemText decides by focus. Empty text on an unfocused box brings the prompt, while on a
// focused box it leaves the box truly empty; non-empty text replaces the prompt.
TEST_F(PromptEditTest, SettingTextSwitchesBetweenPromptAndContent) {
  ASSERT_TRUE(SetPromptText(form_, kPrompted, kPrompt));
  SetDlgItemText(dialog_, kPrompted, "real@example.org");
  EXPECT_FALSE(IsPromptActive(edit_));
  EXPECT_EQ(form_.GetItemText(kPrompted), "real@example.org");
  SetDlgItemText(dialog_, kPrompted, "");
  EXPECT_TRUE(IsPromptActive(edit_)) << "emptied while unfocused: the prompt shows";
  EXPECT_EQ(form_.GetItemText(kPrompted), "");

  SetFocus(edit_);
  SetDlgItemText(dialog_, kPrompted, "");
  EXPECT_FALSE(IsPromptActive(edit_)) << "emptied while focused: really empty";
  EXPECT_GT(Darkest(), 0x75);

  // A new prompt while the old one shows replaces it.
  SetFocus(other_);
  PumpMessages();
  ASSERT_TRUE(SetPromptText(form_, kPrompted, "smtp.example.org"));
  EXPECT_TRUE(IsPromptActive(edit_));
  EXPECT_EQ(form_.GetItemText(kPrompted), "");
}

TEST_F(PromptEditTest, GreyTextColourOnlyWhileThePromptShows) {
  ASSERT_TRUE(SetPromptText(form_, kPrompted, kPrompt));
  // The colour is preset to RGB(1, 2, 3) so that any change made by the dialog's WM_CTLCOLOREDIT
  // handling shows.
  HDC dc = CreateCompatibleDC(nullptr);
  SetTextColor(dc, RGB(1, 2, 3));
  // For the prompted box with its prompt showing, the dialog answers with the window-colour system
  // brush and sets the prompt colour. The other box, and this box once it holds "x", do not get
  // that colour.
  const LRESULT brush = SendMessage(dialog_, WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(edit_));
  EXPECT_EQ(brush, reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW)));
  EXPECT_EQ(GetTextColor(dc), kPromptTextColor);

  SetTextColor(dc, RGB(1, 2, 3));
  SendMessage(dialog_, WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(other_));
  EXPECT_NE(GetTextColor(dc), kPromptTextColor) << "another box is not coloured";
  SetDlgItemText(dialog_, kPrompted, "x");
  SendMessage(dialog_, WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(edit_));
  EXPECT_NE(GetTextColor(dc), kPromptTextColor) << "nor the box once it holds content";
  DeleteDC(dc);
}

TEST_F(PromptEditTest, ABoxSubclassedForSomethingElseGetsNoPrompt) {
  // A box already subclassed by SubclassRepaintOnMove is refused: it gets no property and no
  // prompt. An unknown id is refused too.
  ASSERT_TRUE(SubclassRepaintOnMove(form_, kOther));
  EXPECT_FALSE(SetPromptText(form_, kOther, kPrompt));
  EXPECT_EQ(GetProp(other_, kPromptTextProperty), nullptr);
  EXPECT_FALSE(IsPromptActive(other_));
  EXPECT_FALSE(SetPromptText(form_, 999, kPrompt)) << "no such control";
  // The prompted box is subclassed once, in front of the edit box's own procedure.
  ASSERT_TRUE(SetPromptText(form_, kPrompted, kPrompt));
  // A second call on the same box only replaces the text. OldWndProc still reports the edit
  // class's own procedure, so no second subclass layer was stacked.
  ASSERT_TRUE(SetPromptText(form_, kPrompted, "again"));
  WNDCLASS edit;
  ASSERT_TRUE(GetClassInfo(WC_EDIT, &edit));
  EXPECT_EQ(OldWndProc(edit_), edit.lpfnWndProc);
}

}  // namespace
}  // namespace quillo
