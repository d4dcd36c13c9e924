// The SDL2 presenter: shows the composed screen in a resizable desktop
// window through the window surface (framebuffer acceleration off) and
// feeds its events to the window system as input.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "platform/win/backend.h"
#include "platform/win/clipboard.h"
#include "platform/win/display.h"
#include "platform/win/input.h"
#include "platform/win/keys.h"
#include "platform/win/message_loop.h"
#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "platform/win/screen.h"
#include "platform/win/system_state.h"
#include "platform/win/window.h"

namespace quillo::win {

namespace {

// Maps SDL key codes to virtual-key codes. Letters and digits become their uppercase ASCII codes
// by offset, and F1-F12 are offset from VK_F1. Left and right modifier keys share one code, and
// unmapped keys give 0, which Handle drops.
int VirtualKey(SDL_Keycode key) {
  if (key >= SDLK_a && key <= SDLK_z) return 'A' + (key - SDLK_a);
  if (key >= SDLK_0 && key <= SDLK_9) return '0' + (key - SDLK_0);
  if (key >= SDLK_F1 && key <= SDLK_F12) return VK_F1 + (key - SDLK_F1);
  switch (key) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return VK_RETURN;
    case SDLK_ESCAPE: return VK_ESCAPE;
    case SDLK_BACKSPACE: return VK_BACK;
    case SDLK_TAB: return VK_TAB;
    case SDLK_SPACE: return VK_SPACE;
    case SDLK_DELETE: return VK_DELETE;
    case SDLK_INSERT: return VK_INSERT;
    case SDLK_HOME: return VK_HOME;
    case SDLK_END: return VK_END;
    case SDLK_PAGEUP: return VK_PRIOR;
    case SDLK_PAGEDOWN: return VK_NEXT;
    case SDLK_LEFT: return VK_LEFT;
    case SDLK_RIGHT: return VK_RIGHT;
    case SDLK_UP: return VK_UP;
    case SDLK_DOWN: return VK_DOWN;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT: return VK_SHIFT;
    case SDLK_LCTRL:
    case SDLK_RCTRL: return VK_CONTROL;
    case SDLK_LALT:
    case SDLK_RALT: return VK_MENU;
    case SDLK_APPLICATION:
    case SDLK_MENU: return VK_APPS;
    case SDLK_LGUI:
    case SDLK_RGUI: return VK_LWIN;
    case SDLK_KP_PLUS: return VK_ADD;
    case SDLK_KP_MINUS: return VK_SUBTRACT;
    case SDLK_KP_MULTIPLY: return VK_MULTIPLY;
    case SDLK_KP_DIVIDE: return VK_DIVIDE;
    default: return 0;
  }
}

// Any cursor id not listed falls back to the arrow.
SDL_SystemCursor SystemCursor(int id) {
  switch (id) {
    case IDC_IBEAM: return SDL_SYSTEM_CURSOR_IBEAM;
    case IDC_WAIT: return SDL_SYSTEM_CURSOR_WAIT;
    case IDC_CROSS: return SDL_SYSTEM_CURSOR_CROSSHAIR;
    case IDC_SIZENS: return SDL_SYSTEM_CURSOR_SIZENS;
    case IDC_HAND: return SDL_SYSTEM_CURSOR_HAND;
    default: return SDL_SYSTEM_CURSOR_ARROW;
  }
}

// The desktop's clipboard. SDL answers other programs' requests for it from
// its event pump, which the presenter's wait runs.
class SdlClipboard final : public Clipboard {
 public:
  bool SetText(const std::string& utf8) override { return SDL_SetClipboardText(utf8.c_str()) == 0; }
  bool GetText(std::string* utf8) override {
    if (!SDL_HasClipboardText()) return false;
    // SDL allocates the returned string, so it is copied into `utf8` and then released with
    // SDL_free.
    char* text = SDL_GetClipboardText();
    if (!text) return false;
    *utf8 = text;
    SDL_free(text);
    return true;
  }
};

class SdlPresenter final : public detail::DisplayBackend {
 public:
  bool Open(const DisplayOptions& options) {
    // The hints are set before SDL_Init so that they apply to the video subsystem it starts.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    // Only the desktop's own display: SDL would otherwise fall back to a
    // console or off-screen driver and the window would never be seen.
    if (!std::getenv("SDL_VIDEODRIVER")) {
      const char* wayland = std::getenv("WAYLAND_DISPLAY");
      SDL_SetHint(SDL_HINT_VIDEODRIVER, wayland && *wayland ? "wayland,x11" : "x11");
    }
    // When SDL_VIDEODRIVER is set, the choice of driver is left to SDL.
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return false;
    scale_ = std::max(1, options.scale);
    // The desktop window starts at the emulated screen size times the scale, and the scale is at
    // least 1.
    const int width = GetSystemMetricsWidth() * scale_;
    const int height = GetSystemMetricsHeight() * scale_;
    window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height, SDL_WINDOW_RESIZABLE);
    if (!window_) {
      SDL_Quit();
      return false;
    }
    wakeEvent_ = SDL_RegisterEvents(1);
    SDL_StartTextInput();
    const Uint32 wake = wakeEvent_;
    // The waker captures the event type by value, not `this`. It pushes an event that Handle
    // ignores, so its only effect is to end a blocking Wait.
    detail::Queue().SetWaker([wake] {
      SDL_Event event;
      std::memset(&event, 0, sizeof event);
      event.type = wake;
      SDL_PushEvent(&event);
    });
    detail::SetBackend(this);
    SetClipboard(&clipboard_);
    // Forces the first Wait to draw even if no screen change has been reported yet.
    forcePresent_ = true;
    return true;
  }

  void Close() {
    // Undoes Open: clipboard, waker and backend are unhooked before the window is destroyed and
    // SDL shut down, so none of them reaches a closed presenter. Cached cursors are freed here as
    // well.
    SetClipboard(nullptr);
    detail::Queue().SetWaker(nullptr);
    detail::SetBackend(nullptr);
    for (auto& [id, cursor] : cursors_) SDL_FreeCursor(cursor);
    cursors_.clear();
    if (window_) SDL_DestroyWindow(window_);
    window_ = nullptr;
    SDL_Quit();
  }

  bool IsHeadless() const override { return false; }

  void Minimize(bool minimize) override {
    if (!window_) return;
    if (minimize) {
      SDL_MinimizeWindow(window_);
    } else {
      SDL_RestoreWindow(window_);
    }
  }

  // Presents first, so pending drawing shows before blocking. A negative timeout waits with no
  // limit. Every event already queued is then drained.
  void Wait(int timeoutMs) override {
    Present();
    SDL_Event event;
    const int got = timeoutMs < 0 ? SDL_WaitEvent(&event) : SDL_WaitEventTimeout(&event, timeoutMs);
    if (got) Handle(event);
    while (SDL_PollEvent(&event)) Handle(event);
  }

  void Present() override {
    if (!window_) return;
    // Skips the frame unless the window system reports a change or a resize, expose or restore has
    // set forcePresent_.
    const bool changed = TakeScreenChanged();
    if (!changed && !forcePresent_) return;
    forcePresent_ = false;
    UpdateTitle();
    Image screen = ComposeScreen();
    SDL_Surface* target = SDL_GetWindowSurface(window_);
    if (!target) return;
    // Wraps the composed pixels without copying them. RGB888 matches their 0x00RRGGBB layout.
    SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(screen.pixels.data(), screen.width, screen.height, 32, screen.width * 4,
                                                             SDL_PIXELFORMAT_RGB888);
    if (!source) return;
    // Letterboxes at a uniform scale. For example, a 640x480 screen in a 1000x600 window gives
    // factor min(1.5625, 1.25) = 1.25, so 800x600 at x = 100, y = 0. The bars are filled black.
    const double factor = std::min(static_cast<double>(target->w) / screen.width, static_cast<double>(target->h) / screen.height);
    destination_.w = std::max(1, static_cast<int>(screen.width * factor));
    destination_.h = std::max(1, static_cast<int>(screen.height * factor));
    destination_.x = (target->w - destination_.w) / 2;
    destination_.y = (target->h - destination_.h) / 2;
    SDL_FillRect(target, nullptr, SDL_MapRGB(target->format, 0, 0, 0));
    SDL_BlitScaled(source, nullptr, target, &destination_);
    SDL_FreeSurface(source);
    SDL_UpdateWindowSurface(window_);
  }

  void ApplyCursor(HCURSOR cursor) override {
    const int id = CursorId(cursor);
    auto found = cursors_.find(id);
    // Each cursor id is created once and cached. A failed creation is stored as null and then just
    // not applied.
    if (found == cursors_.end()) found = cursors_.emplace(id, SDL_CreateSystemCursor(SystemCursor(id))).first;
    if (found->second) SDL_SetCursor(found->second);
  }

  void Raise() override {
    if (window_) SDL_RaiseWindow(window_);
  }

  void ScreenResized() override { forcePresent_ = true; }

 private:
  static int GetSystemMetricsWidth() { return detail::State().screenWidth; }
  static int GetSystemMetricsHeight() { return detail::State().screenHeight; }

  // Inverts the letterbox mapping in Present. With the example above, window x 500 gives
  // (500-100)*640/800 = 320, and x 50 in the bar gives -40, outside the screen. The max(1) guards
  // the division before the first present.
  POINT ToScreen(int x, int y) const {
    const auto& state = detail::State();
    const int w = std::max(1, destination_.w);
    const int h = std::max(1, destination_.h);
    return POINT{static_cast<LONG>((x - destination_.x) * state.screenWidth / w),
                 static_cast<LONG>((y - destination_.y) * state.screenHeight / h)};
  }

  // The desktop title follows the active window's text. An empty title keeps the previous one, and
  // SDL is called only when the text changes.
  void UpdateTitle() {
    const HWND active = GetActiveWindow();
    std::string title = active ? GetWindowText(active) : std::string();
    if (title.empty()) return;
    if (title != title_) {
      title_ = title;
      SDL_SetWindowTitle(window_, title_.c_str());
    }
  }

  void Handle(const SDL_Event& event) {
    switch (event.type) {
      case SDL_QUIT: {
        // The desktop close button asks the active window, or else the last top-level window, to
        // close. With no window at all, the loop is told to quit directly.
        HWND target = GetActiveWindow();
        if (!target) target = detail::State().topLevels.empty() ? nullptr : detail::State().topLevels.back()->handle;
        if (target) {
          PostMessage(target, WM_CLOSE, 0, 0);
        } else {
          PostQuitMessage(0);
        }
        break;
      }
      case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
          // data1 and data2 are the new width and height, so the orientation is landscape when the
          // window is wider than it is tall.
          SetScreenOrientation(event.window.data1 > event.window.data2);
          forcePresent_ = true;
        } else if (event.window.event == SDL_WINDOWEVENT_EXPOSED) {
          forcePresent_ = true;
        } else if (event.window.event == SDL_WINDOWEVENT_LEAVE) {
          InjectMouseExit();
        } else if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
          InjectFocusLost();
        } else if (event.window.event == SDL_WINDOWEVENT_MINIMIZED) {
          InjectMinimized(true);
        } else if (event.window.event == SDL_WINDOWEVENT_RESTORED || event.window.event == SDL_WINDOWEVENT_MAXIMIZED) {
          InjectMinimized(false);
          forcePresent_ = true;
        }
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        // Keys that VirtualKey cannot map, which give 0, are not injected.
        if (const int key = VirtualKey(event.key.keysym.sym)) InjectKey(key, event.type == SDL_KEYDOWN);
        break;
      case SDL_TEXTINPUT: InjectText(event.text.text); break;
      case SDL_MOUSEMOTION: {
        const POINT p = ToScreen(event.motion.x, event.motion.y);
        InjectMouseMove(p.x, p.y);
        break;
      }
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        // Only the left and right buttons are forwarded; other buttons are dropped.
        if (event.button.button == SDL_BUTTON_LEFT || event.button.button == SDL_BUTTON_RIGHT) {
          const POINT p = ToScreen(event.button.x, event.button.y);
          InjectMouseButton(p.x, p.y, event.button.button == SDL_BUTTON_LEFT, event.type == SDL_MOUSEBUTTONDOWN);
        }
        break;
      case SDL_MOUSEWHEEL: {
        int x = 0;
        int y = 0;
        // Wheel events carry no position, so the current pointer position is read instead. Each
        // notch becomes one WHEEL_DELTA.
        SDL_GetMouseState(&x, &y);
        const POINT p = ToScreen(x, y);
        InjectMouseWheel(p.x, p.y, event.wheel.y * WHEEL_DELTA);
        break;
      }
      default: break;  // the wake-up event only ends the wait
    }
  }

  SDL_Window* window_ = nullptr;
  SdlClipboard clipboard_;
  Uint32 wakeEvent_ = 0;
  // Replaced in Open by the option's scale.
  int scale_ = 2;
  bool forcePresent_ = true;
  // The letterbox rectangle from the last Present. ToScreen reads it to map pointer positions.
  SDL_Rect destination_{0, 0, 1, 1};
  std::string title_;
  std::map<int, SDL_Cursor*> cursors_;
};

// Holds the single presenter. A null pointer means no desktop window, which IsHeadless reports as
// headless.
std::unique_ptr<SdlPresenter>& Presenter() {
  static std::unique_ptr<SdlPresenter> presenter;
  return presenter;
}

// With 100 ms sleeps between failures, eight attempts wait about 0.7 s in all.
constexpr int kDisplayOpenAttempts = 8;

bool WantsHeadless(const DisplayOptions& options) {
  if (options.headless) return true;
  const char* flag = std::getenv("QUILLO_HEADLESS");
  // Only the exact value "1" selects headless mode.
  return flag && std::strcmp(flag, "1") == 0;
}

// Builds a description of the display variables for error messages. An empty result means neither
// variable is set.
std::string DisplayNames() {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  std::string names;
  if (x11 && *x11) names = std::string("DISPLAY=") + x11;
  if (wayland && *wayland) names += (names.empty() ? "" : ", ") + std::string("WAYLAND_DISPLAY=") + wayland;
  return names;
}

}  // namespace

bool StartDisplay(const DisplayOptions& options, std::string* error) {
  // Runs even for repeat and headless calls, before the early return.
  detail::ClaimUiThread();
  // Returns at once if a presenter is already open, or if headless mode is chosen, in which case
  // no presenter is created.
  if (Presenter() || WantsHeadless(options)) return true;
  const std::string names = DisplayNames();
  if (names.empty()) {
    if (error) *error = "no display: neither DISPLAY nor WAYLAND_DISPLAY is set (QUILLO_HEADLESS=1 runs without a window)";
    return false;
  }
  // A display server that has just started (or is busy) may turn a client
  // away for a moment: a few tries within about a second before giving up.
  for (int attempt = 1;; ++attempt) {
    // Each attempt uses a fresh presenter, and it is stored only once Open succeeds.
    auto presenter = std::make_unique<SdlPresenter>();
    if (presenter->Open(options)) {
      Presenter() = std::move(presenter);
      return true;
    }
    if (attempt == kDisplayOpenAttempts) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  // SDL_GetError gives the reason reported by the last attempt.
  if (error) *error = "cannot open the display (" + names + "): " + SDL_GetError();
  return false;
}

void StopDisplay() {
  // Does nothing when no presenter is open. Close runs before the presenter is destroyed.
  if (!Presenter()) return;
  Presenter()->Close();
  Presenter().reset();
}

bool IsHeadless() { return !Presenter(); }

}  // namespace quillo::win
