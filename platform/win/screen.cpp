/*
 * Composes the logical screen from top-level window surfaces, captures single windows, and
 * describes the window tree for tests. ComposeScreen and CaptureWindow first drain pending paints
 * by sending WM_PAINT to each window the paint queue yields, then copy pixels out of the top-level
 * surfaces. SetScreenOrientation swaps the screen size in the shared State(), refits windows that
 * spanned the old width, and posts WM_SETTINGCHANGE. The screenChanged flag is set when the
 * orientation turns and cleared by TakeScreenChanged.
 */
#include "platform/win/screen.h"

#include <sstream>
#include <vector>

#include "platform/win/backend.h"
#include "platform/win/gdi.h"
#include "platform/win/geometry.h"
#include "platform/win/message_loop.h"
#include "platform/win/messages.h"
#include "platform/win/paint_internal.h"
#include "platform/win/render.h"
#include "platform/win/system_state.h"
#include "platform/win/window.h"

namespace quillo::win {

using detail::State;
using detail::Window;

namespace {

void PaintPending() {
  // The cap of 10000 rounds ends the loop even if painting keeps making windows due again.
  for (int i = 0; i < 10000; ++i) {
    Window* w = detail::NextWindowToPaint();
    if (!w) return;
    const HWND hwnd = w->handle;
    SendMessage(hwnd, WM_PAINT, 0, 0);
    // The window is looked up again by handle because the WM_PAINT handler may have destroyed it;
    // its update region and pending erase are then cleared even when the handler did not validate
    // them.
    if (Window* again = detail::Find(hwnd)) {
      again->update = RECT{};
      again->erasePending = false;
    }
  }
}

// Tab, newline and carriage return become two-character escapes, so a window's text cannot break
// the one-line, tab-separated records of DescribeWindows.
std::string Escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\r') {
      out += "\\r";
    } else {
      out += c;
    }
  }
  return out;
}

// Writes depth, class name, id, text, screen left, top, width, height, visible, enabled (1 unless
// WS_DISABLED) and focused. Children follow at depth + 1, each directly after its parent's line.
void Describe(std::ostringstream& out, const Window& w, int depth) {
  const RECT r = detail::ScreenRect(w);
  out << depth << '\t' << w.windowClass->name << '\t' << w.id << '\t' << Escaped(GetWindowText(w.handle)) << '\t' << r.left
      << '\t' << r.top << '\t' << RectWidth(r) << '\t' << RectHeight(r) << '\t' << (detail::IsVisibleTree(w) ? 1 : 0) << '\t'
      << ((w.style & WS_DISABLED) ? 0 : 1) << '\t' << (State().focus == w.handle ? 1 : 0) << '\n';
  for (const Window* c : w.children) Describe(out, *c, depth + 1);
}

}  // namespace

bool IsLandscape() { return State().screenWidth > State().screenHeight; }

void SetScreenOrientation(bool landscape) {
  auto& state = State();
  // Returning early keeps a repeated call from resizing windows or posting WM_SETTINGCHANGE.
  if (IsLandscape() == landscape) return;
  const int oldWidth = state.screenWidth;
  const int oldHeight = state.screenHeight;
  state.screenWidth = landscape ? kScreenLongSide : kScreenShortSide;
  state.screenHeight = landscape ? kScreenShortSide : kScreenLongSide;
  state.screenChanged = true;
  detail::Backend().ScreenResized();

  std::vector<HWND> tops;
  for (Window* w : state.topLevels) tops.push_back(w->handle);
  for (HWND hwnd : tops) {
    Window* w = detail::Find(hwnd);
    // Handles are copied first and each is found again because SetWindowPos can run handlers that
    // destroy windows or change topLevels. Only windows at left 0 whose right edge is the old
    // width are refitted.
    if (!w || w->rect.left != 0 || w->rect.right != oldWidth) continue;
    const int height = w->Height();
    int top = w->rect.top;
    int bottom = w->rect.bottom;
    // Example, portrait to landscape (old height 320, new 240): top 0, bottom 300 becomes top 0,
    // bottom 220; top 280, bottom 320 (height 40) becomes top 200, bottom 240.
    if (top == 0) {
      bottom = state.screenHeight - (oldHeight - bottom);
    } else {
      bottom = state.screenHeight - (oldHeight - bottom);
      top = bottom - height;
    }
    SetWindowPos(hwnd, nullptr, 0, top, state.screenWidth, bottom - top, SWP_NOZORDER | SWP_NOACTIVATE);
  }
  // Posted only after every window has been refitted, so handlers see the final layout.
  for (HWND hwnd : tops) {
    if (detail::Find(hwnd)) PostMessage(hwnd, WM_SETTINGCHANGE, SETTINGCHANGE_RESET, 0);
  }
}

Image ComposeScreen() {
  PaintPending();
  auto& state = State();
  // The background colour shows wherever no window is drawn; later entries of topLevels are copied
  // over earlier ones.
  Image screen(state.screenWidth, state.screenHeight, detail::ToPixel(GetSysColor(COLOR_BACKGROUND)));
  const RECT clip = detail::ImageBounds(screen);
  for (const Window* w : state.topLevels) {
    if (!(w->style & WS_VISIBLE) || w->destroyed || !w->surface) continue;
    detail::CopyBlock(screen, clip, w->rect.left, w->rect.top, w->Width(), w->Height(), *w->surface, 0, 0, detail::kSrcCopy);
  }
  return screen;
}

Image CaptureWindow(HWND hwnd) {
  PaintPending();
  Window* w = detail::Find(hwnd);
  if (!w) return Image();
  Window* top = detail::TopLevelOf(w);
  // A top-level without a surface yields a black image of the window's size.
  if (!top->surface) return Image(w->Width(), w->Height(), 0);
  const POINT offset = detail::OffsetInTopLevel(*w);
  Image out(w->Width(), w->Height(), 0);
  // The pixels come from the top-level's surface at the window's offset, so a child's capture
  // holds whatever was painted over that area.
  detail::CopyBlock(out, detail::ImageBounds(out), 0, 0, w->Width(), w->Height(), *top->surface, offset.x, offset.y, detail::kSrcCopy);
  return out;
}

bool TakeScreenChanged() {
  auto& state = State();
  const bool changed = state.screenChanged;
  state.screenChanged = false;
  return changed;
}

bool SnapshotScreen(const std::string& path) { return WritePng(path, ComposeScreen()); }

// An unknown handle fails here rather than writing an empty image.
bool SnapshotWindow(HWND hwnd, const std::string& path) {
  if (!detail::Find(hwnd)) return false;
  return WritePng(path, CaptureWindow(hwnd));
}

std::string DescribeWindows(HWND hwnd) {
  std::ostringstream out;
  // A handle that is not found yields an empty string.
  if (hwnd) {
    if (const Window* w = detail::Find(hwnd)) Describe(out, *w, 0);
  } else {
    for (const Window* w : State().topLevels) Describe(out, *w, 0);
  }
  return out.str();
}

}  // namespace quillo::win
