#include "app/program.h"

#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "app/app_ids.h"
#include "app/app_spool.h"
#include "app/artwork.h"
#include "app/main_window.h"
#include "app/main_window_resources.h"
#include "audio/level_tables.h"
#include "capture/capture_devices.h"
#include "platform/activity_log.h"
#include "platform/win/display.h"
#include "platform/win/single_instance.h"
#include "platform/win/win.h"

#ifndef QUILLO_VERSION
#define QUILLO_VERSION "0"
#endif

namespace quillo::app {

using namespace win;

namespace {

// After the window is gone, the worker may finish what is queued for this long.
constexpr int kExitDeliveryMs = 10000;
constexpr int kWorkerStopMs = 2000;
constexpr int kHandOverTimeoutMs = 900;

std::atomic<HWND> g_mainWindow{nullptr};

void PrintUsage(std::FILE* out) {
  std::fprintf(out,
               "usage: quillo [--record]\n"
               "       quillo --help | --version\n"
               "Records a spoken message for the address in the window and mails it.\n"
               "  --record   start recording in the running Quillo, or stop it when it records;\n"
               "             bind it to a desktop keyboard shortcut as the record button\n"
               "  --snapshot FILE.png [--landscape]\n"
               "             draw the main window headless into a PNG file and exit\n"
               "Without a display Quillo says so and exits 1; QUILLO_HEADLESS=1 runs it unseen.\n");
}

// SIGTERM, SIGINT and SIGHUP (the desktop session's end) close the window as
// the system's end of session does. Blocked here, before any thread starts,
// so that only the waiting thread receives them.
sigset_t EndSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGHUP);
  return set;
}

void WatchEndSignals() {
  std::thread([] {
    const sigset_t set = EndSignals();
    for (;;) {
      int signal = 0;
      if (sigwait(&set, &signal) != 0) return;
      if (HWND window = g_mainWindow.load()) PostMessage(window, WM_ENDSESSION, 1, 0);
    }
  }).detach();
}

std::string ActivationToken() {
  for (const char* name : {"XDG_ACTIVATION_TOKEN", "DESKTOP_STARTUP_ID"}) {
    if (const char* value = std::getenv(name); value && *value) return value;
  }
  return {};
}

int Loop(MainWindow& window) {
  MSG msg;
  while (IsWindow(window.hwnd()) && GetMessage(&msg)) {
    if (window.PreTranslate(msg)) continue;
    if (window.hwnd() && IsDialogMessage(window.hwnd(), &msg)) continue;
    TranslateMessage(msg);
    DispatchMessage(msg);
  }
  if (window.hwnd() && IsWindow(window.hwnd())) DestroyWindow(window.hwnd());
  return 0;
}

// What the spool holds may still go out; then the worker stops, within bounds.
void StopSpool(SendSpool& spool) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kExitDeliveryMs);
  while (spool.IsRunning() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  if (!spool.Stop(kWorkerStopMs)) AppLog().Log("The send spool's worker did not stop; its record stays queued.", true);
}

// Draws the main window headless (for the README's picture); its own home keeps the user's files out.
int Snapshot(const std::string& file, bool landscape) {
  RegisterMainWindowResources();
  RegisterQuilloArtwork();
  SetScreenOrientation(landscape);
  DisplayOptions options;
  options.headless = true;
  std::string error;
  if (!StartDisplay(options, &error)) {
    std::fprintf(stderr, "quillo: %s\n", error.c_str());
    return 1;
  }
  SendSpool spool;
  MainWindow window(CaptureDevices(), spool);
  if (!window.Create()) return 1;
  PumpMessages();
  const bool written = SnapshotScreen(file);
  if (!written) std::fprintf(stderr, "quillo: cannot write %s\n", file.c_str());
  DestroyWindow(window.hwnd());
  return written ? 0 : 1;
}

}  // namespace

int RunQuillo(int argc, char** argv) {
  bool record = false;
  bool landscape = false;
  std::string snapshot;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--snapshot" && i + 1 < argc) {
      snapshot = argv[++i];
      continue;
    }
    if (arg == "--landscape") {
      landscape = true;
      continue;
    }
    if (arg == "--help" || arg == "-h") {
      PrintUsage(stdout);
      return 0;
    }
    if (arg == "--version") {
      std::printf("quillo %s\n", QUILLO_VERSION);
      return 0;
    }
    if (arg == "--record") {
      record = true;
      continue;
    }
    std::fprintf(stderr, "quillo: unknown argument %s\n", arg.c_str());
    PrintUsage(stderr);
    return 2;
  }
  if (landscape && snapshot.empty()) {
    PrintUsage(stderr);
    return 2;
  }
  if (!snapshot.empty()) return Snapshot(snapshot, landscape);

  // Process-wide objects, in their order: send spool, activity log, level tables.
  SendSpool& spool = AppSpool();
  AppLog();
  AmplitudeFactor(0);

  const sigset_t endSignals = EndSignals();
  pthread_sigmask(SIG_BLOCK, &endSignals, nullptr);

  auto instance = SingleInstance::Claim("quillo");
  if (!instance->IsPrimary()) {
    // A second start only hands over: the running window comes forward and
    // takes the record key (or, with --record, toggles recording).
    HandOver handOver;
    handOver.windowClass = kDialogClass;
    handOver.windowTitle = kMainTitle;
    handOver.message = record ? kToggleRecordMessage : WM_HOTKEY;
    handOver.wParam = record ? 0 : kRecordHotKey;
    instance->Send(handOver, kHandOverTimeoutMs, ActivationToken());
    return 0;
  }

  RegisterMainWindowResources();
  RegisterQuilloArtwork();
  DisplayOptions options;
  options.title = kMainTitle;
  std::string error;
  if (!StartDisplay(options, &error)) {
    std::fprintf(stderr, "quillo: %s\n", error.c_str());
    return 1;
  }
  {
    MainWindow window(CaptureDevices(), spool);
    if (!window.Create()) {
      std::fprintf(stderr, "quillo: the main window could not be made\n");
      StopDisplay();
      return 1;
    }
    g_mainWindow = window.hwnd();
    instance->Listen();
    WatchEndSignals();
    if (record) PostMessage(window.hwnd(), kToggleRecordMessage, 1, 0);
    Loop(window);
    g_mainWindow = nullptr;
  }
  StopSpool(spool);
  instance.reset();
  StopDisplay();
  return 0;
}

}  // namespace quillo::app
