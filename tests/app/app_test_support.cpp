/*
 * Drives the main window in tests without a screen. ControlledDevices wraps one scripted tone
 * microphone so a test can make opening fail or stop buffers from coming back. SetUp routes
 * message boxes and spool jobs into lists the test reads, and the helpers push commands, keys and
 * clock steps through Pump, which handles queued messages the way the program's loop does.
 * Delivered reads the spool's results under the shared mutex once enough records are in and the
 * worker has ended. TearDown undoes SetUp in reverse, so the window is gone before the spool and
 * window system it uses.
 */
#include "tests/app/app_test_support.h"

#include <sys/stat.h>

#include <chrono>
#include <thread>

#include "app/app_ids.h"
#include "app/main_window_resources.h"
#include "platform/setting_names.h"
#include "platform/settings.h"

namespace quillo::test {

using namespace win;

namespace {

// Passes buffers on until its devices vanish; then none completes again.
class ControlledStream final : public WaveInStream {
 public:
  // Keeps a reference to the devices' vanished flag. devices_ is declared before window_ in the
  // fixture, so it outlives any stream the window holds.
  ControlledStream(std::unique_ptr<WaveInStream> inner, const std::atomic<bool>& vanished) : inner_(std::move(inner)), vanished_(vanished) {}
  const PcmFormat& format() const override { return inner_->format(); }
  // Once vanished, buffers are accepted (true) but never passed on, so none is ever filled or
  // returned and the recorder's device goes quiet without reporting an error.
  bool AddBuffer(WaveInHeader* header) override { return vanished_.load() ? true : inner_->AddBuffer(header); }
  bool Start() override { return inner_->Start(); }
  bool Stop() override { return inner_->Stop(); }
  bool Reset() override { return inner_->Reset(); }

 private:
  std::unique_ptr<WaveInStream> inner_;
  const std::atomic<bool>& vanished_;
};

// -1 when stat fails, for instance when the recording was already gone as the job ran; this tells
// a missing file apart from an empty one.
long long FileSize(const std::string& path) {
  struct stat info{};
  return ::stat(path.c_str(), &info) == 0 ? static_cast<long long>(info.st_size) : -1;
}

}  // namespace

ControlledDevices::ControlledDevices() : inner_({VirtualDeviceSpec{"Scripted microphone", "tone:440", {}, 0, 0}}) {}

WaveInError ControlledDevices::Open(int id, const PcmFormat& format, bool mapped, Event& callback, std::unique_ptr<WaveInStream>& stream) {
  // refuseOpen is checked before the inner device, so the open fails with kBadDevice even though a
  // device is present.
  if (refuseOpen.load()) return WaveInError::kBadDevice;
  std::unique_ptr<WaveInStream> inner;
  const WaveInError result = inner_.Open(id, format, mapped, callback, inner);
  // Only a successful open is wrapped; on any error `stream` is left as the caller passed it.
  if (result == WaveInError::kNone) stream = std::make_unique<ControlledStream>(std::move(inner), vanished);
  return result;
}

void MainWindowTest::SetUp() {
  home_ = std::make_unique<TempHome>();
  win::testing::ResetWindowSystem();
  app::RegisterMainWindowResources();
  clock_ = std::make_unique<win::testing::FakeClock>();
  // Every box is answered with OK at once and noted as "caption: text", the form the tests compare
  // against boxes_.
  win::testing::SetMessageBoxHook([this](const win::testing::MessageBoxCall& call) {
    boxes_.push_back(call.caption + ": " + call.text);
    return IDOK;
  });
  // The job runs on the spool's worker thread, so it records under mutex_. It notes the record and
  // the audio file's size at that moment.
  spool_.SetJob([this](const SpoolRecord& record, const Event*) {
    std::lock_guard lock(mutex_);
    queued_.push_back({record, FileSize(record.audioPath)});
    return 0;
  });
}

// The window goes first because it was built on devices_ and spool_. The spool is then stopped
// without limit, so no job is still running while the window system and the temporary home are
// torn down.
void MainWindowTest::TearDown() {
  window_.reset();
  spool_.Stop(-1);
  win::testing::SetMessageBoxHook(nullptr);
  clock_.reset();
  win::testing::ResetWindowSystem();
  home_.reset();
}

void MainWindowTest::Open() {
  window_ = std::make_unique<app::MainWindow>(devices_, spool_);
  ASSERT_TRUE(window_->Create());
  Pump();
}

void MainWindowTest::Pump() {
  MSG msg;
  // The guard stops after 10000 messages so a window that keeps posting to itself cannot hang a
  // test; WM_QUIT is skipped so a close does not end pumping.
  for (int guard = 0; guard < 10000 && PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE); ++guard) {
    if (msg.message == WM_QUIT) continue;
    // The main window's hook sees its own messages (another window stands for another program).
    if (window_ && window_->hwnd() && (msg.hwnd == window_->hwnd() || IsChild(window_->hwnd(), msg.hwnd))) {
      // PreTranslate gets the first look, then dialog navigation; a message either of them
      // consumes is not dispatched.
      if (window_->PreTranslate(msg)) continue;
      if (IsDialogMessage(window_->hwnd(), &msg)) continue;
    }
    TranslateMessage(msg);
    DispatchMessage(msg);
  }
  PumpMessages();
}

void MainWindowTest::Command(int id, int code) {
  SendMessage(window_->hwnd(), WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), static_cast<WORD>(code)), 0);
  Pump();
}

void MainWindowTest::Type(const std::string& text) { SetDlgItemText(window_->hwnd(), app::kAddressCombo, text); }

// This waits in real time because the device delivers on its own thread. Pumping every 20 ms
// handles the device's notices as they arrive.
void MainWindowTest::Capture(int ms) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    Pump();
  }
}

// Each tick moves the fake clock one countdown period, so timers due at that point fire at once,
// with no real wait.
void MainWindowTest::Tick(int count) {
  for (int i = 0; i < count; ++i) Advance(app::kCountdownPeriodMs);
}

void MainWindowTest::Advance(int ms) {
  clock_->Advance(ms);
  Pump();
}

void MainWindowTest::Close() {
  SendMessage(window_->hwnd(), WM_CLOSE, 0, 0);
  Pump();
}

// Returns once at least `atLeast` records are queued and the worker has ended. After 15 s it stops
// the spool (up to 5 s more) and returns what it has, so a short count fails the test instead of
// hanging it.
std::vector<QueuedMessage> MainWindowTest::Delivered(std::size_t atLeast) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  for (;;) {
    {
      std::lock_guard lock(mutex_);
      if (queued_.size() >= atLeast && !spool_.IsRunning()) return queued_;
    }
    if (std::chrono::steady_clock::now() > until) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  spool_.Stop(5000);
  std::lock_guard lock(mutex_);
  return queued_;
}

std::vector<std::string> MainWindowTest::Recipients(std::size_t atLeast) {
  std::vector<std::string> recipients;
  for (const QueuedMessage& message : Delivered(atLeast)) recipients.push_back(message.record.recipients);
  return recipients;
}

std::vector<std::string> MainWindowTest::Log() const { return window_->statusList().Messages(); }

bool MainWindowTest::LogHas(const std::string& text) const {
  for (const std::string& line : Log()) {
    if (line.find(text) != std::string::npos) return true;
  }
  return false;
}

bool MainWindowTest::Enabled(int id) const { return IsWindowEnabled(GetDlgItem(window_->hwnd(), id)); }

// Reads the menu from the menu bar; a missing menu counts as disabled.
bool MainWindowTest::MenuEnabled(int id) const {
  HWND bar = SHFindMenuBar(window_->hwnd());
  auto menu = reinterpret_cast<HMENU>(SendMessage(bar, SHCMBM_GETMENU, 0, 0));
  return menu && (GetMenuState(menu, static_cast<UINT>(id), MF_BYCOMMAND) & MF_GRAYED) == 0;
}

std::string MainWindowTest::Text(int id) const { return GetDlgItemText(window_->hwnd(), id); }

// Selects and focuses the row together, as a tap would, so commands that act on the selected
// favourite find it.
void MainWindowTest::SelectFavourite(int index) {
  LVITEM item;
  item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  item.state = LVIS_SELECTED | LVIS_FOCUSED;
  SendMessage(GetDlgItem(window_->hwnd(), app::kFavoritesList), LVM_SETITEMSTATE, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
  Pump();
}

// Writes under the program's general settings section.
void MainWindowTest::Setting(const char* name, const std::string& value) { SetSetting(settings::kSettings, name, value); }

}  // namespace quillo::test
