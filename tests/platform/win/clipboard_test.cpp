// Copy, cut and paste in edits and combo edits, with a fake clipboard behind
// the same interface the desktop's clipboard uses.
#include <gtest/gtest.h>

#include <string>

#include "platform/win/testing.h"
#include "tests/platform/win/win_fixture.h"

namespace quillo::win::test {
namespace {

// Stands in for the desktop clipboard. It keeps the last text set and counts the writes.
class FakeClipboard final : public Clipboard {
 public:
  bool SetText(const std::string& utf8) override {
    text = utf8;
    ++sets;
    return true;
  }
  bool GetText(std::string* utf8) override {
    // An empty string reads as an empty clipboard, so a paste finds nothing.
    if (text.empty()) return false;
    *utf8 = text;
    return true;
  }
  std::string text;
  // The count shows that no write happened, even when a write would have left the text unchanged.
  int sets = 0;
};

class ClipboardTest : public WinTest {
 protected:
  // The fake is installed before any window exists. TearDown removes it before the base teardown,
  // so nothing keeps a pointer to the member after the fixture goes.
  void SetUp() override {
    WinTest::SetUp();
    SetClipboard(&clipboard_);
    top_ = MakeTop();
  }
  void TearDown() override {
    SetClipboard(nullptr);
    WinTest::TearDown();
  }

  // The edit gets focus so that injected keys and text reach it. The extra style lets each case
  // pick ES_NUMBER, ES_PASSWORD and the like.
  HWND MakeEdit(DWORD style = 0) {
    HWND edit = CreateWindowEx(0, WC_EDIT, "", WS_CHILD | WS_VISIBLE | WS_TABSTOP | style, 0, 0, 200, 20, top_, 7);
    SetFocus(edit);
    return edit;
  }

  // A key with modifiers held around it, then everything handled.
  static void Chord(int modifier, int key) {
    InjectKey(modifier, true);
    InjectKey(key, true);
    InjectKey(key, false);
    InjectKey(modifier, false);
    PumpMessages();
  }

  FakeClipboard clipboard_;
  HWND top_ = nullptr;
};

TEST_F(ClipboardTest, CopyCutAndPasteWithTheDesktopKeys) {
  HWND edit = MakeEdit();
  InjectText("hello wörld");
  PumpMessages();
  Chord(VK_CONTROL, 'A');
  Chord(VK_CONTROL, 'C');
  // Ctrl+A then Ctrl+C copies the whole text, including the two-byte ö.
  EXPECT_EQ(clipboard_.text, "hello wörld");
  // Selection indices count characters: 0..5 is "hello", which leaves " wörld" (6 characters)
  // after the cut.
  SendMessage(edit, EM_SETSEL, 0, 5);
  Chord(VK_CONTROL, 'X');
  EXPECT_EQ(clipboard_.text, "hello");
  EXPECT_EQ(GetWindowText(edit), " wörld");
  SendMessage(edit, EM_SETSEL, 6, 6);
  Chord(VK_CONTROL, 'V');
  EXPECT_EQ(GetWindowText(edit), " wörldhello");
  SendMessage(edit, EM_SETSEL, 0, 1);
  // The alternative keys are checked as well: Shift+Delete cuts, Ctrl+Insert copies and
  // Shift+Insert pastes.
  Chord(VK_SHIFT, VK_DELETE);  // cut
  EXPECT_EQ(clipboard_.text, " ");
  SendMessage(edit, EM_SETSEL, 0, 6);
  Chord(VK_CONTROL, VK_INSERT);  // copy
  // After the cut the text is "wörldhello", so 0..6 is "wörldh".
  EXPECT_EQ(clipboard_.text, "wörldh");
  // An end of -1 selects to the end, so the paste replaces the whole text.
  SendMessage(edit, EM_SETSEL, 0, -1);
  Chord(VK_SHIFT, VK_INSERT);  // paste over the selection
  EXPECT_EQ(GetWindowText(edit), "wörldh");
}

// A one-line edit turns each line break, CRLF included, and each tab into one space. It drops
// other control characters and DEL and stops at the limit. ES_NUMBER refuses a paste that holds
// any non-digit, and read-only refuses every paste.
TEST_F(ClipboardTest, PasteIntoOneLineAndWithinTheLimit) {
  struct Case {
    const char* clipboard;
    std::size_t limit;
    DWORD style;
    const char* result;
  } cases[] = {
      {"one\r\ntwo\nthree\rfour\tfive", 0, 0, "one two three four five"},
      {"abcdefgh", 5, 0, "abcde"},
      {"a\x01" "b\x7f" "c", 0, 0, "abc"},
      {"12a", 0, ES_NUMBER, ""},
      {"123", 0, ES_NUMBER, "123"},
      {"text", 0, ES_READONLY, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.clipboard);
    HWND edit = MakeEdit(c.style);
    // A limit of 0 means the case sets none.
    if (c.limit) SendMessage(edit, EM_LIMITTEXT, c.limit, 0);
    clipboard_.text = c.clipboard;
    // WM_PASTE is sent directly, so these cases test the paste itself without key handling.
    SendMessage(edit, WM_PASTE, 0, 0);
    EXPECT_EQ(GetWindowText(edit), c.result);
    DestroyWindow(edit);
  }
}

// Ctrl+C, Ctrl+X and WM_COPY must all leave the clipboard alone. The write count proves that no
// write happened at all.
TEST_F(ClipboardTest, APasswordIsNeverCopiedOrCut) {
  HWND edit = MakeEdit(ES_PASSWORD);
  InjectText("secret");
  PumpMessages();
  clipboard_.text = "before";
  Chord(VK_CONTROL, 'A');
  Chord(VK_CONTROL, 'C');
  Chord(VK_CONTROL, 'X');
  SendMessage(edit, WM_COPY, 0, 0);
  EXPECT_EQ(clipboard_.text, "before");
  EXPECT_EQ(clipboard_.sets, 0);
  EXPECT_EQ(GetWindowText(edit), "secret");
  Chord(VK_CONTROL, 'V');
  EXPECT_EQ(GetWindowText(edit), "before") << "pasting into a password box works";
}

TEST_F(ClipboardTest, ComboEditsTakeTheClipboardToo) {
  HWND combo = CreateWindowEx(0, WC_COMBOBOX, "", WS_CHILD | WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWN, 0, 0, 200, 100, top_, 8);
  SetFocus(combo);
  // The trailing newline turns into a space, as in a one-line edit.
  clipboard_.text = "ann@example.org\n";
  Chord(VK_CONTROL, 'V');
  EXPECT_EQ(GetWindowText(combo), "ann@example.org ");
  // The start and end of the selection travel packed in the LPARAM.
  SendMessage(combo, CB_SETEDITSEL, 0, MAKELPARAM(0, 3));
  SendMessage(combo, WM_COPY, 0, 0);
  EXPECT_EQ(clipboard_.text, "ann");
}

}  // namespace
}  // namespace quillo::win::test
