// The status list: the ring, painting from the top or the bottom, the
// scroll bar, the scroll commands, and entries arriving from another thread
// through the activity log.
#include "ui/status_list.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/text.h"
#include "platform/win/testing.h"
#include "platform/win/win.h"
#include "tests/support/temp_home.h"
#include "tests/ui/ui_test_support.h"
#include "ui/modeless_dialog.h"

namespace quillo {
namespace {

using namespace win;

constexpr int kWidth = 200;

// Packs a COLORREF into the same 0xRRGGBB layout that Image::At returns, as Scan's shifts read it,
// so captured pixels compare directly with colour constants.
std::uint32_t PixelOf(COLORREF c) { return Pixel(GetRValue(c), GetGValue(c), GetBValue(c)); }

// Each test starts from a reset window system with a fresh StatusList and a dialog template
// "TestStatus" whose only item is a control of the list's class under kLpcControlId.
class StatusListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::ResetWindowSystem();
    list_ = std::make_unique<StatusList>();  // registers "LPC" before the dialog uses it
    test::RegisterTestDialog("TestStatus", 160, 190, {Control("", kLpcControlId, kLpcClassName, 0, 0, 0, 100, 100)});
  }
  void TearDown() override {
    // The list is dropped before the window system is reset and the template removed.
    list_.reset();
    testing::ResetWindowSystem();
    RemoveDialogTemplate("TestStatus");
  }

  // The list at an exact size, attached.
  void Build(int height) {
    // The template gives the control 100 x 100 dialog units, so it is moved to exactly kWidth x
    // height pixels before Attach, and height_ is kept for Scan's bounds.
    dialog_ = CreateModeless(owner_, "TestStatus");
    control_ = GetDlgItem(dialog_, kLpcControlId);
    MoveWindow(control_, 0, 0, kWidth, height, true);
    ASSERT_TRUE(list_->Attach(dialog_));
    height_ = height;
    PumpMessages();
  }
  void Add(const std::string& message, bool highlight = false) { list_->AddStatusEntry("12:34:56", message, highlight); }
  // The position goes through int16 and then WORD so a negative thumb position survives in the
  // high word of wParam; -50 is sent as 0xFFCE.
  void Scroll(WORD command, int position = 0) {
    SendMessage(control_, WM_VSCROLL, MAKEWPARAM(command, static_cast<WORD>(static_cast<std::int16_t>(position))), 0);
  }
  SCROLLINFO Bar() {
    SCROLLINFO info;
    info.fMask = SIF_ALL;
    GetScrollInfo(control_, SB_VERT, &info);
    return info;
  }
  // One line of the list's font.
  int LineHeight() {
    HDC dc = GetDC(control_);
    HFONT font = CreateFont(13, 0, FW_NORMAL);
    HGDIOBJ old = SelectObject(dc, font);
    RECT r{0, 0, 100, 0};
    const int height = DrawText(dc, "Wy", &r, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    SelectObject(dc, old);
    DeleteObject(font);
    ReleaseDC(control_, dc);
    return height;
  }

  // Rows of the client area, inside the edges, that hold pixels of text.
  struct TextRows {
    std::set<int> white;
    std::set<int> red;
    std::set<int> timeColumn;
    int rightmost = -1;
  };
  // Skips the two-pixel top and left edges and the one-pixel bottom and right edges, and stops at
  // the client width, so the scroll bar is never read; only pixels that differ from
  // kStatusBackground are counted.
  TextRows Scan() {
    const Image image = CaptureWindow(control_);
    TextRows rows;
    const int w = list_->clientWidth();
    for (int y = 2; y < height_ - 1; ++y) {
      for (int x = 2; x < w - 1; ++x) {
        const std::uint32_t p = image.At(x, y);
        if (p == PixelOf(kStatusBackground)) continue;
        const int r = static_cast<int>(p >> 16);
        const int g = static_cast<int>((p >> 8) & 0xFF);
        // Blends of white text over the background raise green; blends of red do not.
        if (r > g + 40) {
          rows.red.insert(y);
        } else if (g > 80) {
          rows.white.insert(y);
        }
        // Any text pixel left of kStatusMessageLeft belongs to the time column, whatever its
        // colour.
        if (x < kStatusMessageLeft) rows.timeColumn.insert(y);
        rows.rightmost = std::max(rows.rightmost, x);
      }
    }
    return rows;
  }
  // Half-open range [top, bottom): the smallest row must be at least top and the largest below
  // bottom; an empty set fails.
  static bool AllWithin(const std::set<int>& rows, int top, int bottom) {
    return !rows.empty() && *rows.begin() >= top && *rows.rbegin() < bottom;
  }
  // lower_bound finds the first row at or after top; it counts only if that row is below bottom.
  static bool AnyWithin(const std::set<int>& rows, int top, int bottom) {
    auto it = rows.lower_bound(top);
    return it != rows.end() && *it < bottom;
  }

  // Owner of the dialog that CreateModeless builds in Build.
  ModelessDialog owner_;
  std::unique_ptr<StatusList> list_;
  HWND dialog_ = nullptr;
  HWND control_ = nullptr;
  int height_ = 0;
};

TEST_F(StatusListTest, RingKeepsTheNewest127AndCutsLongMessages) {
  // Entries are added without Build, so the ring is checked without any window attached.
  for (int i = 1; i <= 127; ++i) Add("message " + std::to_string(i));
  EXPECT_EQ(list_->Messages().size(), 127u);
  Add("message 128");
  const std::vector<std::string> messages = list_->Messages();
  ASSERT_EQ(messages.size(), 127u) << "the 128th entry drops the oldest";
  EXPECT_EQ(messages.front(), "message 2");
  EXPECT_EQ(messages.back(), "message 128");
  // 128 + 300 entries: the 300 new ones push out all earlier entries, and the ring keeps the last
  // 127, "more 173" to "more 299".
  for (int i = 0; i < 300; ++i) Add("more " + std::to_string(i));
  EXPECT_EQ(list_->Messages().size(), 127u);
  EXPECT_EQ(list_->Messages().front(), "more 173");

  Add(std::string(200, 'x'));
  // A 200-character message is cut to 119 characters.
  EXPECT_EQ(list_->Messages().back(), std::string(119, 'x'));
  // The length is counted in UTF-16 units: the two-byte é plus 130 y's make 131 units, which are
  // cut to 119.
  Add("\xC3\xA9" + std::string(130, 'y'));  // é counts as one character
  EXPECT_EQ(Utf16Length(list_->Messages().back()), 119u);
}

TEST_F(StatusListTest, EmptyListPaintsOnlyTheBackgroundAndTheEdges) {
  Build(120);
  const Image image = CaptureWindow(control_);
  const int w = list_->clientWidth();
  // The client width already excludes the vertical scroll bar with no entries.
  EXPECT_EQ(w, kWidth - GetSystemMetrics(SM_CXVSCROLL)) << "the scroll bar shows from the start, disabled";
  // A set, because pixels where two edges meet may take any of the three edge colours.
  const std::set<std::uint32_t> edges = {PixelOf(RGB(0, 0, 10)), PixelOf(RGB(0, 4, 36)), PixelOf(RGB(128, 167, 196))};
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < w; ++x) {
      const std::uint32_t p = image.At(x, y);
      const bool edge = y <= 1 || x <= 1 || y == height_ - 1 || x == w - 1;
      if (edge) {
        EXPECT_TRUE(edges.count(p)) << x << "," << y;
      } else {
        ASSERT_EQ(p, PixelOf(kStatusBackground)) << x << "," << y;
      }
    }
  }
  EXPECT_EQ(image.At(50, 0), PixelOf(RGB(0, 0, 10))) << "dark top edge";
  EXPECT_EQ(image.At(0, 50), PixelOf(RGB(0, 0, 10))) << "dark left edge";
  EXPECT_EQ(image.At(50, 1), PixelOf(RGB(0, 4, 36))) << "inner top edge";
  EXPECT_EQ(image.At(1, 50), PixelOf(RGB(0, 4, 36))) << "inner left edge";
  EXPECT_EQ(image.At(50, height_ - 1), PixelOf(RGB(128, 167, 196))) << "light bottom edge";
  EXPECT_EQ(image.At(w - 1, 50), PixelOf(RGB(128, 167, 196))) << "light right edge";
}

TEST_F(StatusListTest, FewEntriesAreDrawnFromTheTopOldestFirst) {
  Build(200);
  const int lh = LineHeight();
  // Only the oldest entry is highlighted, so every red row must lie on the first line, y = 2 up to
  // 2 + lh.
  Add("one", true);
  Add("two");
  Add("three");
  PumpMessages();
  const TextRows rows = Scan();
  EXPECT_TRUE(AllWithin(rows.red, 2, 2 + lh)) << "the oldest, highlighted, first at y = 2";
  EXPECT_TRUE(AnyWithin(rows.white, 2 + lh, 2 + 2 * lh));
  EXPECT_TRUE(AllWithin(rows.white, 2 + lh, 2 + 3 * lh)) << "then the others, and nothing below";
  EXPECT_TRUE(AnyWithin(rows.timeColumn, 2 + 2 * lh, 2 + 3 * lh)) << "each with its time";
  EXPECT_EQ(Bar().nMin, -4) << "no overflow: the scroll bar keeps its first range";

  // An offset beyond the oldest entry draws the same picture.
  const Image before = CaptureWindow(control_);
  // All three entries fit, so moving to the oldest entry must leave every client pixel unchanged.
  Scroll(SB_TOP);
  const Image after = CaptureWindow(control_);
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < list_->clientWidth(); ++x) ASSERT_EQ(before.At(x, y), after.At(x, y)) << x << "," << y;
  }
}

TEST_F(StatusListTest, LongMessagesWrapInsideTheMessageColumn) {
  Build(200);
  const int lh = LineHeight();
  Add("alpha beta gamma delta epsilon zeta eta theta iota kappa lambda mu nu xi omicron pi rho sigma");
  PumpMessages();
  const TextRows rows = Scan();
  // White pixels on the third line show that the message wrapped at least twice.
  EXPECT_TRUE(AnyWithin(rows.white, 2 + 2 * lh, 2 + 3 * lh)) << "at least three lines";
  EXPECT_TRUE(AllWithin(rows.timeColumn, 2, 2 + lh)) << "the time stays on one line";
  EXPECT_LT(rows.rightmost, list_->clientWidth() - 3) << "the column ends three pixels from the right edge";
}

TEST_F(StatusListTest, OverflowShowsTheNewestAtTheBottomAndSetsTheScrollBarOnce) {
  // At 100 pixels high, 20 entries overflow the view.
  Build(100);
  const int lh = LineHeight();
  for (int i = 0; i < 20; ++i) Add("entry " + std::to_string(i), i == 19);
  PumpMessages();
  const TextRows rows = Scan();
  // The bottom line runs from height - 4 - lh up to height - 4, and only the newest entry, number
  // 19, is red.
  EXPECT_TRUE(AllWithin(rows.red, height_ - 4 - lh, height_ - 4)) << "the newest sits on the bottom line";
  EXPECT_TRUE(AnyWithin(rows.white, 2, 2 + lh / 2)) << "older entries fill the view to the top";
  EXPECT_EQ(CaptureWindow(control_).At(50, 0), PixelOf(RGB(0, 0, 10))) << "the top edge is drawn over the cut entry";

  SCROLLINFO bar = Bar();
  EXPECT_EQ(bar.nMin, kStatusScrollMin);
  EXPECT_EQ(bar.nMax, kStatusScrollMax);
  EXPECT_EQ(bar.nPage, static_cast<UINT>(kStatusScrollPage));
  EXPECT_EQ(bar.nPos, 0);

  Scroll(SB_PAGEUP);
  // A page is 5 entries, and the thumb sits at offset + 4: -5 + 4 = -1.
  EXPECT_EQ(list_->scrollOffset(), -5);
  EXPECT_EQ(Bar().nPos, -1);
  CaptureWindow(control_);  // a full view again: the scroll bar is not set up a second time
  EXPECT_EQ(Bar().nPos, -1);
  const TextRows scrolled = Scan();
  EXPECT_TRUE(scrolled.red.empty()) << "the newest entry is below the view";
}

TEST_F(StatusListTest, ScrollCommands) {
  Build(100);
  // Each case starts from the bottom, offset 0, applies its `before` commands and then `command`;
  // SB_TOP alone gives -122, and six SB_LINEDOWNs after it give -116.
  const struct {
    const char* what;
    std::vector<WORD> before;
    WORD command;
    int offset;
  } cases[] = {
      {"line up", {}, SB_LINEUP, -1},
      {"line up at -121 still moves", {SB_TOP, SB_LINEDOWN}, SB_LINEUP, -122},
      {"line up at -122 stays", {SB_TOP}, SB_LINEUP, -122},
      {"line down at the bottom stays", {}, SB_LINEDOWN, 0},
      {"line down", {SB_LINEUP, SB_LINEUP}, SB_LINEDOWN, -1},
      {"page up", {}, SB_PAGEUP, -5},
      {"page up at -116 still moves", {SB_TOP, SB_LINEDOWN, SB_LINEDOWN, SB_LINEDOWN, SB_LINEDOWN, SB_LINEDOWN, SB_LINEDOWN}, SB_PAGEUP,
       -121},
      {"page up at -117 stays", {SB_TOP, SB_LINEDOWN, SB_LINEDOWN, SB_LINEDOWN, SB_LINEDOWN, SB_LINEDOWN}, SB_PAGEUP, -117},
      {"page down", {SB_TOP}, SB_PAGEDOWN, -117},
      {"page down at -3 gives 0", {SB_LINEUP, SB_LINEUP, SB_LINEUP}, SB_PAGEDOWN, 0},
      {"page down at -5 gives 0", {SB_PAGEUP}, SB_PAGEDOWN, 0},
      {"top", {}, SB_TOP, -122},
      {"bottom", {SB_TOP}, SB_BOTTOM, 0},
      {"end of scrolling changes nothing", {SB_PAGEUP}, SB_ENDSCROLL, -5},
  };
  for (const auto& c : cases) {
    Scroll(SB_BOTTOM);
    for (WORD command : c.before) Scroll(command);
    // Paints anything still pending, so GetUpdateRect afterwards shows only what the tested
    // command invalidated.
    UpdateWindow(control_);
    Scroll(c.command);
    EXPECT_EQ(list_->scrollOffset(), c.offset) << c.what;
    RECT due{};
    // Every command except SB_ENDSCROLL must leave an update region.
    EXPECT_EQ(GetUpdateRect(control_, &due, false), c.command != SB_ENDSCROLL) << c.what << ": repaints after a command";
  }
}

TEST_F(StatusListTest, ThumbPositionIsTheOffsetPlusFour) {
  Build(100);
  for (int i = 0; i < 40; ++i) Add("entry " + std::to_string(i));
  PumpMessages();
  ASSERT_EQ(Bar().nMin, kStatusScrollMin) << "overflowed";

  // A thumb position of -50 maps to offset -54, because the thumb sits four steps above the
  // offset.
  Scroll(SB_THUMBTRACK, -50);
  EXPECT_EQ(list_->scrollOffset(), -54);
  EXPECT_EQ(Bar().nPos, -50);
  Scroll(SB_LINEUP);
  EXPECT_EQ(list_->scrollOffset(), -55);
  EXPECT_EQ(Bar().nPos, -51);
  // Thumb position 0 maps to offset -4, not to the bottom.
  Scroll(SB_THUMBPOSITION, 0);
  EXPECT_EQ(list_->scrollOffset(), -4);

  // A new entry keeps the offset and moves the thumb a step up while scrolled back.
  Scroll(SB_BOTTOM);
  Scroll(SB_PAGEUP);
  Scroll(SB_PAGEUP);
  ASSERT_EQ(list_->scrollOffset(), -10);
  Add("newer");
  EXPECT_EQ(list_->scrollOffset(), -10);
  // The offset stays -10, and the thumb ends at -7, one step above the -6 that offset + 4 would
  // give.
  EXPECT_EQ(Bar().nPos, -7);
  Scroll(SB_BOTTOM);
  Scroll(SB_LINEUP);
  Add("newest");
  EXPECT_EQ(list_->scrollOffset(), -1);
  EXPECT_EQ(Bar().nPos, 0) << "near the bottom the thumb stays";
}

TEST_F(StatusListTest, EntriesFromAnotherThreadArriveThroughTheActivityLog) {
  Build(100);
  test::TempFolder folder;
  ActivityLog log(folder.path());
  list_->LinkTo(log);
  std::atomic<bool> painting{false};
  std::atomic<bool> done{false};
  // Waits until the main thread has painted once, then logs 300 lines; every third, starting with
  // the first, is highlighted.
  std::thread worker([&] {
    while (!painting) std::this_thread::yield();  // lines arrive while the list paints, never all before
    for (int i = 0; i < 300; ++i) log.Log("worker " + std::to_string(i), i % 3 == 0);
    done = true;
    PostMessage(nullptr, WM_NULL, 0, 0);  // wakes the loop below
  });
  // Each pass paints, sets `painting` and blocks in WaitMessage until the next message, so
  // painting and logging overlap until `done` is set.
  do {
    CaptureWindow(control_);  // paints while entries keep arriving
    painting = true;
    WaitMessage();
    PumpMessages();
  } while (!done);
  worker.join();
  PumpMessages();
  const std::vector<std::string> messages = list_->Messages();
  ASSERT_EQ(messages.size(), 127u);
  // 300 lines through a 127-entry ring leave "worker 173" to "worker 299".
  EXPECT_EQ(messages.front(), "worker 173");
  EXPECT_EQ(messages.back(), "worker 299");
  EXPECT_TRUE(Scan().red.size() > 0) << "the last entry, highlighted, is drawn";

  // The list unlinks itself when it goes: later lines reach the file only.
  list_.reset();
  log.Log("after the list");
}

}  // namespace
}  // namespace quillo
