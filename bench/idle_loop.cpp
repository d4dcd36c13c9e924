// Opens a dialog (headless unless a display is there) and waits in its
// message loop until told to stop; used to measure the processor time of
// an idle program.
#include <pthread.h>
#include <signal.h>

#include <cstdio>
#include <thread>

#include "platform/win/display.h"
#include "platform/win/win.h"

int main() {
  using namespace quillo::win;
  // SIGTERM is taken by a thread of its own, which may post safely.
  sigset_t terminate;
  sigemptyset(&terminate);
  sigaddset(&terminate, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &terminate, nullptr);
  std::thread([terminate] {
    int signal = 0;
    sigwait(&terminate, &signal);
    PostQuitMessage(0);
  }).detach();
  DisplayOptions options;
  options.title = "Quillo idle";
  std::string error;
  if (!StartDisplay(options, &error)) {
    std::fprintf(stderr, "quillo_idle_loop: %s\n", error.c_str());
    return 1;
  }
  DialogTemplate t;
  t.style = WS_POPUP | WS_VISIBLE;
  t.cx = 160;
  t.cy = 180;
  t.items = {LText("Waiting", 100, 4, 4, 100, 10), EditText(101, 4, 20, 100, 12), DefPushButton("OK", IDOK, 4, 40, 40, 14)};
  if (!CreateDialogIndirectParam(t, nullptr, nullptr, 0)) return 1;
  std::printf("ready\n");
  std::fflush(stdout);
  const int code = RunMessageLoop();
  StopDisplay();
  return code;
}
