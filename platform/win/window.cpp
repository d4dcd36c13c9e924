/*
 * Keeps the window registry: classes live in State().classes, window records are owned by
 * State().windows and keyed by handle, and the tree is formed by each record's parent, owner and
 * children plus State().topLevels. Creation links and registers the record before it sends
 * WM_NCCREATE, WM_CREATE, WM_SIZE and WM_MOVE. Destruction sends WM_DESTROY, destroys the
 * children, then sends WM_NCDESTROY, and only then unlinks the record and hands it to the
 * graveyard. Any SendMessage may run a procedure that destroys windows, so raw Window pointers are
 * looked up again by handle after each send. Accessors that look a handle up answer 0, null, false
 * or an empty string for an unknown one.
 */
#include "platform/win/window.h"

#include <algorithm>
#include <cstring>

#include "platform/text.h"
#include "platform/win/backend.h"
#include "platform/win/geometry.h"
#include "platform/win/input.h"
#include "platform/win/message_loop.h"
#include "platform/win/paint.h"
#include "platform/win/paint_internal.h"
#include "platform/win/system_state.h"
#include "platform/win/timers.h"

namespace quillo::win {

using detail::Find;
using detail::State;
using detail::Window;

namespace {

std::string Name(std::string_view text) { return std::string(text); }

Window* Checked(HWND hwnd) { return Find(hwnd); }

// Both the index and the field end must lie inside the extra bytes: with 8 extra bytes, a LONG at
// 4 fits (4 + 4 = 8), but one at 5 does not (9 > 8).
bool ValidExtra(const Window& w, int index, std::size_t size) {
  return index >= 0 && static_cast<std::size_t>(index) + size <= w.extra.size();
}

void InsertTopLevel(Window* w) {
  auto& tops = State().topLevels;
  // Topmost windows go to the back, and other windows go in front of the first topmost one. The
  // list therefore always holds every non-topmost window before every topmost one.
  if (w->exStyle & WS_EX_TOPMOST) {
    tops.push_back(w);
    return;
  }
  // Below every topmost window.
  auto firstTopmost = std::find_if(tops.begin(), tops.end(), [](Window* t) { return (t->exStyle & WS_EX_TOPMOST) != 0; });
  tops.insert(firstTopmost, w);
}

void Unlink(Window* w) {
  auto& list = w->parent ? w->parent->children : State().topLevels;
  list.erase(std::remove(list.begin(), list.end(), w), list.end());
}

// Drops every global reference to the handle (focus, capture, hover, last click, its timers and
// hot keys) so that nothing later acts on a window that is gone. The active window is handled
// separately by DestroyWindow.
void ForgetWindow(HWND hwnd) {
  auto& state = State();
  if (state.focus == hwnd) state.focus = nullptr;
  if (state.capture == hwnd) state.capture = nullptr;
  if (state.hover == hwnd) state.hover = nullptr;
  if (state.lastClickWindow == hwnd) state.lastClickWindow = nullptr;
  std::erase_if(state.timers, [hwnd](const detail::Timer& t) { return t.hwnd == hwnd; });
  std::erase_if(state.hotKeys, [hwnd](const detail::HotKey& k) { return k.hwnd == hwnd; });
}

}  // namespace

ATOM RegisterClass(const WNDCLASS& wc) {
  // A missing or empty class name, or a missing procedure, is refused.
  if (!wc.lpszClassName || !*wc.lpszClassName || !wc.lpfnWndProc) return 0;
  auto& classes = State().classes;
  const std::string name = wc.lpszClassName;
  if (classes.count(name)) return 0;
  auto cls = std::make_unique<detail::WindowClass>();
  cls->name = name;
  cls->style = wc.style;
  cls->proc = wc.lpfnWndProc;
  // Negative extra-byte counts are treated as 0.
  cls->classExtra = std::max(0, wc.cbClsExtra);
  cls->windowExtra = std::max(0, wc.cbWndExtra);
  cls->icon = wc.hIcon;
  cls->cursor = wc.hCursor;
  cls->background = wc.hbrBackground;
  classes.emplace(name, std::move(cls));
  // Atoms count up from 0xC000 and stop at 0xFFFF, which is then answered for every later
  // registration.
  static ATOM nextAtom = 0xC000;
  return nextAtom == 0xFFFF ? nextAtom : nextAtom++;
}

bool UnregisterClass(std::string_view className) {
  auto& classes = State().classes;
  auto found = classes.find(Name(className));
  // A class that still has windows (windowCount above 0) stays registered.
  if (found == classes.end() || found->second->windowCount > 0) return false;
  classes.erase(found);
  return true;
}

bool GetClassInfo(std::string_view className, WNDCLASS* out) {
  const detail::WindowClass* cls = detail::FindClass(Name(className));
  if (!cls) return false;
  if (out) {
    out->style = cls->style;
    out->lpfnWndProc = cls->proc;
    out->cbClsExtra = cls->classExtra;
    out->cbWndExtra = cls->windowExtra;
    out->hIcon = cls->icon;
    out->hCursor = cls->cursor;
    out->hbrBackground = cls->background;
    // Points into the class record, so it is valid only while the class stays registered.
    out->lpszClassName = cls->name.c_str();
  }
  return true;
}

std::string GetClassName(HWND hwnd) {
  const Window* w = Checked(hwnd);
  return w ? w->windowClass->name : std::string();
}

HWND CreateWindowEx(DWORD exStyle, std::string_view className, std::string_view text, DWORD style, int x, int y,
                    int width, int height, HWND parent, int id, void* createParam) {
  auto& state = State();
  detail::WindowClass* cls = detail::FindClass(Name(className));
  if (!cls) return nullptr;
  Window* parentWindow = nullptr;
  if (parent) {
    parentWindow = Find(parent);
    if (!parentWindow) return nullptr;
  }
  const bool child = (style & WS_CHILD) != 0;
  // A child window needs an existing parent. A top-level window may have none.
  if (child && !parentWindow) return nullptr;

  auto owned = std::make_unique<Window>();
  Window* w = owned.get();
  // Handles come from a counter, so a handle is never given to a second window.
  w->handle = reinterpret_cast<HWND>(state.nextHandle++);
  w->windowClass = cls;
  w->proc = cls->proc;
  w->style = style;
  w->exStyle = exStyle;
  w->text = std::string(text);
  w->extra.assign(static_cast<std::size_t>(cls->windowExtra), 0);
  // A negative size is treated as 0: x 10 with width -5 gives left and right both 10. CREATESTRUCT
  // still carries the values as passed.
  w->rect = RECT{x, y, x + std::max(0, width), y + std::max(0, height)};
  w->vscrollShown = (style & WS_VSCROLL) != 0;
  if (child) {
    w->parent = parentWindow;
    w->id = id;
    parentWindow->children.push_back(w);
  } else {
    // The owner is the top-level window of `parent`, so a top-level window created with a child as
    // its parent is owned by that child's top-level window. The id is not stored for top-level
    // windows.
    w->owner = parent ? GetTopLevel(parent) : nullptr;
    InsertTopLevel(w);
    detail::ResizeSurface(*w);
  }
  ++cls->windowCount;
  const HWND hwnd = w->handle;
  // Registering before the first message lets Find, and so every handle-based call, work inside
  // WM_NCCREATE.
  state.windows.emplace(reinterpret_cast<std::uintptr_t>(hwnd), std::move(owned));

  // The copy provides a null-terminated name for lpszName, which a string_view does not guarantee,
  // and keeps it alive through both creation messages.
  const std::string name(text);
  CREATESTRUCT cs;
  cs.lpCreateParams = createParam;
  cs.hwndParent = parent;
  cs.id = id;
  cs.x = x;
  cs.y = y;
  cs.cx = width;
  cs.cy = height;
  cs.style = style;
  cs.lpszName = name.c_str();
  cs.lpszClass = cls->name.c_str();
  cs.dwExStyle = exStyle;
  // Answering 0 to WM_NCCREATE, or -1 to WM_CREATE, destroys the half-made window and fails the
  // call.
  if (!SendMessage(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
    DestroyWindow(hwnd);
    return nullptr;
  }
  // The Find check catches a procedure that destroyed the window during WM_NCCREATE but still
  // answered nonzero.
  if (!Find(hwnd) || SendMessage(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    DestroyWindow(hwnd);
    return nullptr;
  }
  w = Find(hwnd);
  if (!w) return nullptr;
  const RECT client = detail::ClientAreaInWindow(*w);
  // Width and height are each cut to 16 bits when packed; WM_MOVE packs x and y as signed 16-bit
  // values.
  SendMessage(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(static_cast<WORD>(RectWidth(client)), static_cast<WORD>(RectHeight(client))));
  SendMessage(hwnd, WM_MOVE, 0, PointToLParam(x, y));
  w = Find(hwnd);
  if (!w) return nullptr;
  if (w->style & WS_VISIBLE) {
    detail::InvalidateWhole(*w);
    // A visible top-level window becomes active on creation unless it has WS_EX_NOACTIVATE.
    if (w->IsTopLevel() && !(w->exStyle & WS_EX_NOACTIVATE)) SetActiveWindow(hwnd);
  }
  return hwnd;
}

bool DestroyWindow(HWND hwnd) {
  auto& state = State();
  Window* w = Find(hwnd);
  if (!w || w->destroyed) return false;
  // Marking first makes any nested DestroyWindow on the same handle, for example from its own
  // WM_DESTROY, answer false instead of destroying twice.
  w->destroyed = true;

  // Owned top-level windows go first.
  std::vector<HWND> ownedWindows;
  // Handles are gathered before any owned window is destroyed, because destroying one edits
  // topLevels while it is being walked.
  for (Window* top : state.topLevels) {
    if (top->owner == hwnd) ownedWindows.push_back(top->handle);
  }
  for (HWND ownedWindow : ownedWindows) DestroyWindow(ownedWindow);

  w = Find(hwnd);
  if (!w) return true;
  if (detail::IsVisibleTree(*w)) {
    if (w->parent) {
      detail::InvalidateParentArea(*w, w->rect);
    } else {
      detail::MarkScreenChanged();
    }
  }
  // The focus and the capture leave the subtree without notifications.
  if (Window* focus = Find(state.focus); focus && detail::IsDescendant(w, focus)) state.focus = nullptr;
  if (Window* capture = Find(state.capture); capture && detail::IsDescendant(w, capture)) state.capture = nullptr;
  // Read before WM_DESTROY, whose handler may change the active window.
  const bool wasActive = state.active == hwnd;

  SendMessage(hwnd, WM_DESTROY, 0, 0);
  if ((w = Find(hwnd)) == nullptr) return true;
  std::vector<HWND> children;
  // Children are destroyed after the parent's WM_DESTROY and before its WM_NCDESTROY; handles are
  // copied because each destruction unlinks a child from this list.
  for (Window* c : w->children) children.push_back(c->handle);
  for (HWND c : children) DestroyWindow(c);
  SendMessage(hwnd, WM_NCDESTROY, 0, 0);
  if ((w = Find(hwnd)) == nullptr) return true;

  ForgetWindow(hwnd);
  Unlink(w);
  --w->windowClass->windowCount;
  auto found = state.windows.find(reinterpret_cast<std::uintptr_t>(hwnd));
  // The record moves to the graveyard instead of being freed here; CollectGraveyard decides when
  // it is released.
  state.graveyard.push_back(std::move(found->second));
  state.windows.erase(found);
  if (wasActive) {
    state.active = nullptr;
    detail::ActivateNextTopLevel(hwnd);
  }
  detail::CollectGraveyard();
  return true;
}

bool IsWindow(HWND hwnd) { return Find(hwnd) != nullptr; }

LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // A null procedure answers 0 without calling anything.
  if (!proc) return 0;
  return detail::CallProc(proc, hwnd, message, wParam, lParam);
}

LONG GetWindowLong(HWND hwnd, int index) {
  const Window* w = Checked(hwnd);
  if (!w) return 0;
  // Negative indexes go through the pointer-sized accessor, and the result is cut to 32 bits.
  if (index < 0) return static_cast<LONG>(GetWindowLongPtr(hwnd, index));
  if (!ValidExtra(*w, index, sizeof(LONG))) return 0;
  LONG value = 0;
  // memcpy reads the bytes without needing the offset to be aligned. An out-of-range index answers
  // 0, which looks the same as a stored 0.
  std::memcpy(&value, w->extra.data() + index, sizeof value);
  return value;
}

LONG SetWindowLong(HWND hwnd, int index, LONG value) {
  Window* w = Checked(hwnd);
  if (!w) return 0;
  if (index < 0) return static_cast<LONG>(SetWindowLongPtr(hwnd, index, value));
  if (!ValidExtra(*w, index, sizeof(LONG))) return 0;
  LONG previous = 0;
  std::memcpy(&previous, w->extra.data() + index, sizeof previous);
  std::memcpy(w->extra.data() + index, &value, sizeof value);
  return previous;
}

LONG_PTR GetWindowLongPtr(HWND hwnd, int index) {
  const Window* w = Checked(hwnd);
  if (!w) return 0;
  switch (index) {
    case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(w->proc);
    // A child answers its parent and a top-level window answers its owner, matching GetParent.
    case GWLP_HWNDPARENT: return reinterpret_cast<LONG_PTR>(w->parent ? w->parent->handle : w->owner);
    case GWLP_ID: return w->id;
    case GWL_STYLE: return static_cast<LONG_PTR>(w->style);
    case GWL_EXSTYLE: return static_cast<LONG_PTR>(w->exStyle);
    case GWLP_USERDATA: return w->userData;
    default: break;
  }
  // Any other negative index fails ValidExtra and answers 0.
  if (!ValidExtra(*w, index, sizeof(LONG_PTR))) return 0;
  LONG_PTR value = 0;
  std::memcpy(&value, w->extra.data() + index, sizeof value);
  return value;
}

LONG_PTR SetWindowLongPtr(HWND hwnd, int index, LONG_PTR value) {
  Window* w = Checked(hwnd);
  if (!w) return 0;
  // The old value is read first so that each case can answer it after writing.
  LONG_PTR previous = GetWindowLongPtr(hwnd, index);
  switch (index) {
    case GWLP_WNDPROC:
      // A null procedure is ignored, but the current one is still answered.
      if (value) w->proc = reinterpret_cast<WNDPROC>(value);
      return previous;
    case GWLP_HWNDPARENT:
      // Only a top-level window's owner changes; a child is never re-parented this way, and the
      // new owner handle is not looked up.
      if (w->IsTopLevel()) w->owner = reinterpret_cast<HWND>(value);
      return previous;
    case GWLP_ID: w->id = static_cast<int>(value); return previous;
    // Style words are replaced without notifying or repainting the window.
    case GWL_STYLE: w->style = static_cast<DWORD>(value); return previous;
    case GWL_EXSTYLE: w->exStyle = static_cast<DWORD>(value); return previous;
    case GWLP_USERDATA: w->userData = value; return previous;
    default: break;
  }
  if (!ValidExtra(*w, index, sizeof(LONG_PTR))) return 0;
  std::memcpy(w->extra.data() + index, &value, sizeof value);
  return previous;
}

bool SetProp(HWND hwnd, std::string_view name, HANDLE value) {
  Window* w = Checked(hwnd);
  // An empty name is refused. A name that matches an existing one ignoring case replaces that
  // one's value and keeps its stored spelling.
  if (!w || name.empty()) return false;
  for (auto& [key, stored] : w->props) {
    if (EqualsIgnoreCase(key, name)) {
      stored = value;
      return true;
    }
  }
  w->props.emplace_back(std::string(name), value);
  return true;
}

HANDLE GetProp(HWND hwnd, std::string_view name) {
  const Window* w = Checked(hwnd);
  if (!w) return nullptr;
  for (const auto& [key, stored] : w->props) {
    if (EqualsIgnoreCase(key, name)) return stored;
  }
  return nullptr;
}

HANDLE RemoveProp(HWND hwnd, std::string_view name) {
  Window* w = Checked(hwnd);
  if (!w) return nullptr;
  for (auto it = w->props.begin(); it != w->props.end(); ++it) {
    if (EqualsIgnoreCase(it->first, name)) {
      // The answer is null both when no property matched and when the stored value was null.
      HANDLE value = it->second;
      w->props.erase(it);
      return value;
    }
  }
  return nullptr;
}

HWND GetParent(HWND hwnd) {
  const Window* w = Checked(hwnd);
  if (!w) return nullptr;
  return w->parent ? w->parent->handle : w->owner;
}

HWND GetWindow(HWND hwnd, UINT relation) {
  const Window* w = Checked(hwnd);
  if (!w) return nullptr;
  if (relation == GW_CHILD) return w->children.empty() ? nullptr : w->children.front()->handle;
  if (relation == GW_OWNER) return w->owner;
  const auto& siblings = w->parent ? w->parent->children : State().topLevels;
  auto self = std::find(siblings.begin(), siblings.end(), w);
  switch (relation) {
    // The window itself is in its sibling list, so front and back always exist.
    case GW_HWNDFIRST: return siblings.front()->handle;
    case GW_HWNDLAST: return siblings.back()->handle;
    case GW_HWNDNEXT: return (self + 1) != siblings.end() ? (*(self + 1))->handle : nullptr;
    case GW_HWNDPREV: return self != siblings.begin() ? (*(self - 1))->handle : nullptr;
    default: return nullptr;
  }
}

HWND GetTopLevel(HWND hwnd) {
  Window* w = Checked(hwnd);
  return w ? detail::TopLevelOf(w)->handle : nullptr;
}

bool IsChild(HWND parent, HWND hwnd) {
  const Window* p = Checked(parent);
  const Window* w = Checked(hwnd);
  return p && w && p != w && detail::IsDescendant(p, w);
}

HWND GetDlgItem(HWND parent, int id) {
  const Window* p = Checked(parent);
  if (!p) return nullptr;
  // Only direct children are searched, and the first one in creation order with the id wins.
  for (const Window* c : p->children) {
    if (c->id == id) return c->handle;
  }
  return nullptr;
}

int GetDlgCtrlID(HWND hwnd) {
  const Window* w = Checked(hwnd);
  return w ? w->id : 0;
}

HWND FindWindow(std::string_view className, std::string_view title) {
  const auto& tops = State().topLevels;
  // The search runs from the back of the top-level list, so topmost windows are found first and,
  // within each group, the last inserted ones. The class name is compared ignoring case; the title
  // is compared exactly.
  for (auto it = tops.rbegin(); it != tops.rend(); ++it) {
    const Window* w = *it;
    if (w->destroyed) continue;
    if (!className.empty() && !EqualsIgnoreCase(w->windowClass->name, className)) continue;
    if (!title.empty() && w->text != title) continue;
    return w->handle;
  }
  return nullptr;
}

bool SetWindowText(HWND hwnd, std::string_view text) {
  const std::string copy(text);
  // The copy supplies the terminating null that a string_view does not guarantee. The result is
  // whatever nonzero answer the procedure gives to WM_SETTEXT.
  return SendMessage(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(copy.c_str())) != 0;
}

std::string GetWindowText(HWND hwnd) {
  const LRESULT length = SendMessage(hwnd, WM_GETTEXTLENGTH, 0, 0);
  if (length <= 0) return {};
  // One extra byte leaves room for the terminator: length 5 gives a 6-byte buffer.
  std::string buffer(static_cast<std::size_t>(length) + 1, '\0');
  const LRESULT copied = SendMessage(hwnd, WM_GETTEXT, buffer.size(), reinterpret_cast<LPARAM>(buffer.data()));
  // The copied count is clamped to 0..length, and the resize drops the terminator and any unused
  // bytes.
  buffer.resize(static_cast<std::size_t>(std::clamp<LRESULT>(copied, 0, length)));
  return buffer;
}

int GetWindowTextLength(HWND hwnd) { return static_cast<int>(SendMessage(hwnd, WM_GETTEXTLENGTH, 0, 0)); }

int CopyTextToBuffer(std::string_view text, char* buffer, std::size_t size) {
  // A zero-sized buffer is left untouched. Size 1 receives only the terminator.
  if (!buffer || size == 0) return 0;
  const std::string cut = CutToBytes(text, size - 1);
  std::memcpy(buffer, cut.data(), cut.size());
  buffer[cut.size()] = '\0';
  return static_cast<int>(cut.size());
}

bool IsIconic(HWND hwnd) {
  const Window* w = Find(hwnd);
  // Minimising is one global flag, so every top-level window reports the same answer and a child
  // never reports true.
  return w && w->IsTopLevel() && State().minimized;
}

bool ShowWindow(HWND hwnd, int command) {
  Window* w = Checked(hwnd);
  if (!w) return false;
  if (command == SW_MINIMIZE || command == SW_RESTORE) {
    const bool wasVisible = (w->style & WS_VISIBLE) != 0;
    // The backend is called only for a top-level window whose minimised state would change.
    // Restoring a hidden window also shows it.
    if (w->IsTopLevel() && State().minimized != (command == SW_MINIMIZE)) detail::Backend().Minimize(command == SW_MINIMIZE);
    if (command == SW_RESTORE && !wasVisible) ShowWindow(hwnd, SW_SHOW);
    return wasVisible;
  }
  const bool wasVisible = (w->style & WS_VISIBLE) != 0;
  // Every command other than SW_HIDE counts as a show.
  const bool show = command != SW_HIDE;
  if (show == wasVisible) {
    // Showing a window that is already shown changes nothing except activation.
    if (show && command != SW_SHOWNA && w->IsTopLevel() && !(w->exStyle & WS_EX_NOACTIVATE)) SetActiveWindow(hwnd);
    return wasVisible;
  }
  // WM_SHOWWINDOW arrives before the style bit changes, and its handler may destroy the window.
  SendMessage(hwnd, WM_SHOWWINDOW, show ? 1 : 0, 0);
  if ((w = Checked(hwnd)) == nullptr) return wasVisible;
  auto& state = State();
  if (show) {
    w->style |= WS_VISIBLE;
    detail::InvalidateWhole(*w);
    if (w->IsTopLevel() && command != SW_SHOWNA && !(w->exStyle & WS_EX_NOACTIVATE)) SetActiveWindow(hwnd);
  } else {
    // Read before the bit is cleared, since the visibility test depends on it.
    const bool visibleBefore = detail::IsVisibleTree(*w);
    w->style &= ~WS_VISIBLE;
    if (visibleBefore) {
      if (w->parent) {
        detail::InvalidateParentArea(*w, w->rect);
      } else {
        detail::MarkScreenChanged();
      }
    }
    // Unlike destruction, hiding moves focus and capture away through SetFocus and ReleaseCapture,
    // so their notifications are sent.
    if (Window* focus = Find(state.focus); focus && detail::IsDescendant(w, focus)) SetFocus(nullptr);
    if (Window* capture = Find(state.capture); capture && detail::IsDescendant(w, capture)) ReleaseCapture();
    if (state.active == hwnd) {
      // The hidden window is told it is inactive before another top-level window is activated.
      SendMessage(hwnd, WM_ACTIVATE, WA_INACTIVE, 0);
      state.active = nullptr;
      detail::ActivateNextTopLevel(hwnd);
    }
  }
  return wasVisible;
}

bool IsWindowVisible(HWND hwnd) {
  const Window* w = Checked(hwnd);
  // The answer comes from detail::IsVisibleTree, not only from the window's own WS_VISIBLE bit.
  return w && detail::IsVisibleTree(*w);
}

bool EnableWindow(HWND hwnd, bool enable) {
  Window* w = Checked(hwnd);
  if (!w) return false;
  const bool wasDisabled = (w->style & WS_DISABLED) != 0;
  // When nothing changes, no WM_ENABLE is sent.
  if (wasDisabled == !enable) return wasDisabled;
  auto& state = State();
  if (enable) {
    w->style &= ~WS_DISABLED;
  } else {
    w->style |= WS_DISABLED;
    if (Window* focus = Find(state.focus); focus && detail::IsDescendant(w, focus)) SetFocus(nullptr);
    if (Window* capture = Find(state.capture); capture && detail::IsDescendant(w, capture)) ReleaseCapture();
  }
  // WM_ENABLE arrives after the style bit and any focus or capture change have been applied.
  SendMessage(hwnd, WM_ENABLE, enable ? 1 : 0, 0);
  return wasDisabled;
}

bool IsWindowEnabled(HWND hwnd) {
  const Window* w = Checked(hwnd);
  // Only the window's own WS_DISABLED bit counts, so a child of a disabled parent still reports
  // enabled.
  return w && !(w->style & WS_DISABLED);
}

}  // namespace quillo::win
