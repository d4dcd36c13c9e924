// Window-system speed: a full repaint of a screen-sized dialog in headless
// mode, and how soon a message posted from another thread is handled while
// the loop is idle.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <vector>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "platform/win/testing.h"
#include "platform/win/win.h"

namespace {

using namespace quillo::win;

// A dialog that fills the portrait screen with every kind of control.
HWND MakeScreenDialog() {
  // Sizes and positions here are in dialog units.
  DialogTemplate t;
  t.style = WS_POPUP | WS_VISIBLE;
  t.cx = 160;
  t.cy = 196;
  t.items = {
      LText("Recording settings and a long label that wraps onto a second line of text", 100, 4, 4, 152, 20),
      AutoCheckBox("Assign Quillo to Record Button:", 101, 4, 26, 110, 12),
      ComboBox(102, 116, 26, 40, 60, CBS_DROPDOWNLIST | WS_TABSTOP),
      AutoCheckBox("When Recording Complete, AutoSend", 103, 4, 40, 152, 12),
      LText("after:", 104, 4, 56, 24, 10),
      EditText(105, 30, 54, 40, 12, ES_NUMBER),
      Control("", 106, UPDOWN_CLASS, UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_AUTOBUDDY, 70, 54, 8, 12),
      LText("seconds", 107, 82, 56, 40, 10),
      LText("Device Name", 108, 4, 72, 60, 10),
      ComboBox(109, 64, 70, 92, 60, CBS_DROPDOWNLIST | WS_TABSTOP),
      LText("Device Channel", 110, 4, 88, 60, 10),
      ComboBox(111, 64, 86, 92, 60, CBS_DROPDOWN | WS_TABSTOP),
      Control("", 112, WC_LISTVIEW, LVS_REPORT | WS_BORDER, 4, 104, 120, 60),
      Control("", 113, WC_SCROLLBAR, SBS_VERT, 128, 104, 8, 60),
      PushButton("Send", 114, 4, 168, 46, 14),
      PushButton("Pause", 115, 54, 168, 46, 14),
      DefPushButton("OK", IDOK, 104, 168, 52, 14),
      IconControl(IDI_ASTERISK, 116, 138, 104),
  };
  HWND dialog = CreateDialogIndirectParam(t, nullptr, nullptr, 0);
  HWND list = GetDlgItem(dialog, 112);
  LVCOLUMN column;
  column.mask = LVCF_TEXT | LVCF_WIDTH;
  column.pszText = "Favorites";
  column.cx = 150;
  SendMessage(list, LVM_INSERTCOLUMN, 0, reinterpret_cast<LPARAM>(&column));
  for (int i = 0; i < 8; ++i) {
    const std::string text = "person" + std::to_string(i) + "@example.org";
    LVITEM item;
    item.mask = LVIF_TEXT;
    item.iItem = i;
    // The text pointer is valid only for the duration of the SendMessage call below.
    item.pszText = const_cast<char*>(text.c_str());
    SendMessage(list, LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&item));
  }
  SendDlgItemMessage(dialog, 102, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("5"));
  SendDlgItemMessage(dialog, 102, CB_SETCURSEL, 0, 0);
  SetDlgItemText(dialog, 105, "25");
  // Messages queued while the controls were built are handled here, before any timing starts.
  PumpMessages();
  return dialog;
}

void FullRepaint(benchmark::State& state) {
  // The window system is reset before and after, so each benchmark starts empty and leaves no
  // windows behind.
  testing::ResetWindowSystem();
  HWND dialog = MakeScreenDialog();
  for (auto _ : state) {
    // RDW_UPDATENOW paints inside this call, so each iteration times a complete repaint of the
    // dialog and all its children.
    RedrawWindow(dialog, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    benchmark::ClobberMemory();
  }
  // kIsRate divides the iteration count by the elapsed time, which gives repaints per second.
  state.counters["frames_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  testing::ResetWindowSystem();
}
BENCHMARK(FullRepaint)->Unit(benchmark::kMicrosecond);

void ComposeAndPaint(benchmark::State& state) {
  testing::ResetWindowSystem();
  HWND dialog = MakeScreenDialog();
  for (auto _ : state) {
    // The dialog is invalidated first, so each composed screen includes a fresh paint.
    InvalidateRect(dialog, nullptr, true);
    Image screen = ComposeScreen();
    benchmark::DoNotOptimize(screen.pixels.data());
  }
  testing::ResetWindowSystem();
}
BENCHMARK(ComposeAndPaint)->Unit(benchmark::kMicrosecond);

// Time from PostMessage on another thread to the message's dispatch on the
// UI thread, which was blocked in GetMessage.
void PostedMessageLatency(benchmark::State& state) {
  testing::ResetWindowSystem();
  using Clock = std::chrono::steady_clock;
  std::mutex mutex;
  std::condition_variable wake;
  // go and quit are guarded by the mutex. Each `go` wakes the poster for exactly one post, and
  // quit ends it.
  bool go = false;
  bool quit = false;
  // The value is written on the poster thread and read on this one, hence atomic.
  std::atomic<long long> postedAt{0};
  std::thread poster([&] {
    for (;;) {
      std::unique_lock lock(mutex);
      wake.wait(lock, [&] { return go || quit; });
      if (quit) return;
      // go is cleared so that one wake-up yields exactly one post.
      go = false;
      lock.unlock();
      // Let the UI thread settle into its blocking wait first.
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      // The time is taken just before posting, so it excludes the 2 ms settling sleep.
      postedAt = Clock::now().time_since_epoch().count();
      PostMessage(nullptr, WM_APP, 0, 0);
    }
  });
  std::vector<double> latencies;
  for (auto _ : state) {
    {
      std::lock_guard lock(mutex);
      go = true;
    }
    wake.notify_one();
    MSG msg;
    while (GetMessage(&msg) && msg.message != WM_APP) DispatchMessage(msg);
    const auto now = Clock::now().time_since_epoch().count();
    const double seconds = static_cast<double>(now - postedAt.load()) / 1e9;
    latencies.push_back(seconds);
    // With UseManualTime, the reported time is this latency rather than the wall time, which
    // includes the sleep.
    state.SetIterationTime(seconds);
  }
  {
    std::lock_guard lock(mutex);
    quit = true;
  }
  wake.notify_one();
  // The poster is joined only after quit is set and it has been woken.
  poster.join();
  std::sort(latencies.begin(), latencies.end());
  // This is a nearest-rank index in microseconds: with 500 samples, q = 0.99 gives index
  // floor(0.99 * 499) = 494.
  auto at = [&](double q) { return latencies[static_cast<std::size_t>(q * static_cast<double>(latencies.size() - 1))] * 1e6; };
  state.counters["median_us"] = at(0.5);
  state.counters["p99_us"] = at(0.99);
  state.counters["worst_us"] = latencies.back() * 1e6;
  // This is the share of posts handled within one millisecond.
  state.counters["under_1ms_pct"] =
      100.0 * static_cast<double>(std::count_if(latencies.begin(), latencies.end(), [](double l) { return l < 1e-3; })) /
      static_cast<double>(latencies.size());
}
BENCHMARK(PostedMessageLatency)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(500);

}  // namespace
