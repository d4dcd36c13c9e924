// quillo-gallery: a developer program that shows the window system's
// controls in one dialog, in a real window or headless.
//   quillo-gallery [--scale N] [--snapshot-on-key FILE] [--controls]
//   quillo-gallery --snapshot FILE.png [--landscape] [--controls]
// --controls opens the custom-controls page at once.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/win/display.h"
#include "platform/win/win.h"
#include "tools/quillo_gallery/gallery_resources.h"
#include "tools/quillo_gallery/gallery_window.h"

namespace {

using namespace quillo;
using namespace quillo::win;

int Usage() {
  std::fprintf(stderr,
               "usage: quillo-gallery [--scale N] [--snapshot-on-key FILE] [--controls] | --snapshot FILE.png [--landscape] "
               "[--controls]\n");
  return 2;
}

// The loop of a main window: message filters, its pre-translation hook, then
// dialog navigation. Menu mode and the modal check happen before GetMessage
// answers.
int Run(gallery::GalleryWindow& window) {
  MSG msg;
  while (GetMessage(&msg)) {
    if (CallMessageFilters(msg)) continue;
    if (window.PreTranslate(msg)) continue;
    if (HWND page = window.PageWindow(); page && IsDialogMessage(page, &msg)) continue;
    if (window.hwnd() && IsDialogMessage(window.hwnd(), &msg)) continue;
    TranslateMessage(msg);
    DispatchMessage(msg);
  }
  return static_cast<int>(msg.wParam);
}

}  // namespace

int main(int argc, char** argv) {
  std::string snapshot;
  std::string keySnapshot;
  bool landscape = false;
  bool controls = false;
  int scale = 2;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--snapshot" && i + 1 < argc) {
      snapshot = argv[++i];
    } else if (arg == "--snapshot-on-key" && i + 1 < argc) {
      keySnapshot = argv[++i];
    } else if (arg == "--landscape") {
      landscape = true;
    } else if (arg == "--controls") {
      controls = true;
    } else if (arg == "--scale" && i + 1 < argc) {
      scale = std::atoi(argv[++i]);
      if (scale < 1 || scale > 8) return Usage();
    } else {
      return Usage();
    }
  }
  if (landscape && snapshot.empty()) return Usage();

  gallery::RegisterGalleryResources();
  SetScreenOrientation(landscape);
  DisplayOptions options;
  options.headless = !snapshot.empty();
  options.scale = scale;
  options.title = "Quillo Gallery";
  std::string error;
  if (!StartDisplay(options, &error)) {
    std::fprintf(stderr, "quillo-gallery: %s\n", error.c_str());
    return 1;
  }

  gallery::GalleryWindow window;
  window.SetSnapshotFile(keySnapshot);
  if (!window.Create()) {
    std::fprintf(stderr, "quillo-gallery: the gallery dialog could not be created\n");
    StopDisplay();
    return 1;
  }
  if (controls) window.OpenControls(snapshot.empty());
  if (!snapshot.empty()) {
    PumpMessages();
    const bool written = SnapshotScreen(snapshot);
    if (!written) std::fprintf(stderr, "quillo-gallery: cannot write %s\n", snapshot.c_str());
    DestroyWindow(window.hwnd());  // and the page it owns: their controls free what they hold
    return written ? 0 : 1;
  }
  const int code = Run(window);
  StopDisplay();
  return code;
}
