// The window system's own record of a window class and of a window.
// Internal to platform/win: the rest of the program sees only HWND.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/win/image.h"
#include "platform/win/scroll_state.h"
#include "platform/win/types.h"

namespace quillo::win::detail {

struct WindowClass {
  std::string name;
  UINT style = 0;
  WNDPROC proc = nullptr;
  int classExtra = 0;
  int windowExtra = 0;
  HICON icon = nullptr;
  HCURSOR cursor = nullptr;
  HBRUSH background = nullptr;
  int windowCount = 0;
};

// State a built-in control keeps beside its window.
class WindowExtension {
 public:
  virtual ~WindowExtension() = default;
};

struct Window {
  HWND handle = nullptr;
  WindowClass* windowClass = nullptr;
  WNDPROC proc = nullptr;
  Window* parent = nullptr;        // null for top-level windows
  HWND owner = nullptr;            // top-level windows only
  std::vector<Window*> children;   // creation (tab) order; later ones paint on top
  DWORD style = 0;
  DWORD exStyle = 0;
  int id = 0;
  std::string text;
  RECT rect;                       // in the parent's client coordinates (screen for top-level)
  std::vector<unsigned char> extra;
  LONG_PTR userData = 0;
  std::vector<std::pair<std::string, HANDLE>> props;
  HFONT font = nullptr;
  // Painting.
  RECT update;                     // client coordinates; empty when nothing is due
  bool erasePending = false;
  bool frameDirty = true;
  std::unique_ptr<Image> surface;  // top-level windows only
  // Non-client vertical scroll bar (WS_VSCROLL).
  ScrollState vscroll;
  bool vscrollShown = false;
  bool scrollTracking = false;
  // Mouse leave notification requested.
  bool trackLeave = false;
  bool destroyed = false;
  std::unique_ptr<WindowExtension> extension;

  bool IsTopLevel() const { return parent == nullptr; }
  int Width() const { return rect.right - rect.left; }
  int Height() const { return rect.bottom - rect.top; }
};

}  // namespace quillo::win::detail
