/*
 * Builds dialog windows from templates, runs them either modelessly or inside a modal loop, and
 * supplies their default keyboard and focus behaviour. CreateDialogIndirectParam makes a hidden
 * frame and one control per item, attaches a DialogState to the window record, and then sends
 * WM_INITDIALOG. DialogBoxIndirectParam wraps this in a loop that disables the owner and pumps
 * messages through IsDialogMessage until EndDialog sets the state's ended flag. DefDlgProc asks
 * the dialog procedure first and falls back to default answers for erasing, closing, focus and the
 * default button. IsDialogMessage turns Tab, arrows, Enter, Escape and mnemonic letters into focus
 * moves and commands, using the tab and group walks over the dialog's direct children.
 */
#include <algorithm>
#include <cstdio>
#include <cctype>
#include <utility>
#include <vector>
#include <cstdlib>
#include <memory>

#include "platform/text.h"
#include "platform/win/controls.h"
#include "platform/win/dialogs.h"
#include "platform/win/gdi.h"
#include "platform/win/geometry.h"
#include "platform/win/hooks.h"
#include "platform/win/input.h"
#include "platform/win/keys.h"
#include "platform/win/menu_bar.h"
#include "platform/win/message_loop.h"
#include "platform/win/messages.h"
#include "platform/win/mnemonic.h"
#include "platform/win/paint.h"
#include "platform/win/system_state.h"
#include "platform/win/window.h"

namespace quillo::win {

namespace detail {

// A function-local static gives one shared hook from its first use. The modal loop calls it once
// after showing the dialog, and only if it is set.
std::function<void(HWND)>& ModalHook() {
  static std::function<void(HWND)> hook;
  return hook;
}

// When set, this hook receives each diagnostic line in place of the stderr output.
std::function<void(const std::string&)>& DiagnosticHook() {
  static std::function<void(const std::string&)> hook;
  return hook;
}

void ReportDiagnostic(const std::string& line) {
  if (DiagnosticHook()) {
    DiagnosticHook()(line);
  } else {
    std::fprintf(stderr, "quillo: %s\n", line.c_str());
  }
}

// What the dialog manager keeps beside a dialog window.
class DialogState final : public WindowExtension {
 public:
  // Deletes only a font this dialog created from its template. The stock GUI font is never stored
  // here.
  ~DialogState() override {
    if (ownedFont) DeleteObject(ownedFont);
  }
  // Set by EndDialog. The modal loop stops when it sees this flag and then reads result.
  bool ended = false;
  INT_PTR result = 0;
  // The last control that had the focus inside this dialog. WM_SETFOCUS restores it, and it can be
  // preset while the dialog is still hidden.
  HWND savedFocus = nullptr;
  // Command id of the default push button, where 0 means none. It is set by DM_SETDEFID or by the
  // first scan in FollowDefaultButton.
  int defaultId = 0;
  bool defaultScanned = false;  // defaultId holds the template's default push button
  HFONT ownedFont = nullptr;
};

// Returns null for unknown handles and for windows whose extension is not a DialogState. The modal
// loop treats a null result as already ended.
DialogState* StateOf(HWND dialog) {
  Window* w = Find(dialog);
  if (!w || !w->extension) return nullptr;
  return dynamic_cast<DialogState*>(w->extension.get());
}

namespace {

// The class name match ignores case. Only plain and default push buttons count, so check boxes and
// radios that share the button class are left out.
bool IsPushButton(const Window* c) {
  if (!c || !EqualsIgnoreCase(c->windowClass->name, WC_BUTTON)) return false;
  const DWORD type = c->style & BS_TYPEMASK;
  return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON;
}

// As on the desktop: a focused push button is the default while it has the
// focus; otherwise the dialog's own default is, and the border shows which.
void FollowDefaultButton(Window* dialog, DialogState* s, const Window* focus) {
  // The first call records the first child styled BS_DEFPUSHBUTTON, unless DM_SETDEFID already set
  // an id. Later calls keep defaultId even though the loop below rewrites button styles.
  if (!s->defaultScanned) {
    s->defaultScanned = true;
    for (const Window* c : dialog->children) {
      if (!s->defaultId && IsPushButton(c) && (c->style & BS_TYPEMASK) == BS_DEFPUSHBUTTON) s->defaultId = c->id;
    }
  }
  // A focused push button that is a direct child wins; otherwise the dialog default is used. For
  // example, with focus on button 5 and default 1, button 5 becomes BS_DEFPUSHBUTTON and button 1
  // drops to BS_PUSHBUTTON.
  const int wanted = focus && focus->parent == dialog && IsPushButton(focus) ? focus->id : s->defaultId;
  // Handles are gathered first and each is found again before use, because BM_SETSTYLE is sent
  // inside the loop and a button may be gone by its turn.
  std::vector<HWND> buttons;
  for (const Window* c : dialog->children) {
    if (IsPushButton(c)) buttons.push_back(c->handle);
  }
  for (HWND button : buttons) {
    const Window* c = Find(button);
    if (!c) continue;
    const DWORD type = c->id == wanted ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
    // Only the low 16 style bits go into wParam, with the button type replaced.
    if ((c->style & BS_TYPEMASK) != type) SendMessage(button, BM_SETSTYLE, (c->style & 0xFFFF & ~BS_TYPEMASK) | type, 1);
  }
}

}  // namespace

// The dialog manager remembers the control that has the focus in each dialog.
void RememberFocus(HWND focus) {
  // Every dialog among the ancestors records the control, but only the nearest one moves its
  // default border. The walk stops if a message sent meanwhile destroyed the focused window.
  Window* w = Find(focus);
  bool nearest = true;
  for (Window* a = w ? w->parent : nullptr; a; a = a->parent) {
    if (auto* s = dynamic_cast<DialogState*>(a->extension.get())) {
      s->savedFocus = focus;
      if (nearest) FollowDefaultButton(a, s, w);
      nearest = false;
      if (!Find(focus)) return;
    }
  }
}

}  // namespace detail

using detail::DialogState;
using detail::Find;
using detail::Window;

namespace {

// The window must be visible up its whole parent chain and not disabled.
bool Focusable(const Window* w) {
  return w && detail::IsVisibleTree(*w) && !(w->style & WS_DISABLED);
}

// Labels, icons and group boxes never take the focus, and they end radio groups.
bool IsLabel(const Window* w) { return w && (SendMessage(w->handle, WM_GETDLGCODE, 0, 0) & DLGC_STATIC) != 0; }

bool IsRadio(const Window* w) { return w && (SendMessage(w->handle, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON) != 0; }

// The first and last index of the group around `index`: a group starts at
// WS_GROUP or after a label.
std::pair<int, int> GroupAround(const std::vector<Window*>& kids, int index) {
  // Walks back until the item starts a group or follows a label, then forward until the next item
  // starts a group or is a label. For example, with kids label, A(WS_GROUP), B, C, D(WS_GROUP),
  // index 2 gives {1, 3}.
  int first = index;
  while (first > 0 && !(kids[static_cast<std::size_t>(first)]->style & WS_GROUP) && !IsLabel(kids[static_cast<std::size_t>(first - 1)])) --first;
  int last = index;
  while (last + 1 < static_cast<int>(kids.size()) && !(kids[static_cast<std::size_t>(last + 1)]->style & WS_GROUP) &&
         !IsLabel(kids[static_cast<std::size_t>(last + 1)])) {
    ++last;
  }
  return {first, last};
}

// Tab into a radio group lands on its checked button.
Window* CheckedInGroup(const std::vector<Window*>& kids, int index) {
  // If no focusable radio in the group is checked, the item at index itself is returned.
  const auto [first, last] = GroupAround(kids, index);
  for (int i = first; i <= last; ++i) {
    Window* c = kids[static_cast<std::size_t>(i)];
    if (Focusable(c) && IsRadio(c) && SendMessage(c->handle, BM_GETCHECK, 0, 0) == BST_CHECKED) return c;
  }
  return kids[static_cast<std::size_t>(index)];
}

// The direct child of `dialog` that holds `control`.
Window* DirectChild(Window* dialog, HWND control) {
  // Climbs from the control to the ancestor whose parent is the dialog. Returns null when the
  // control is not inside the dialog.
  Window* w = Find(control);
  while (w && w->parent && w->parent != dialog) w = w->parent;
  return (w && w->parent == dialog) ? w : nullptr;
}

// The product is taken in 64 bits and rounds half away from zero. For example, 3*6/4 = 4.5 gives
// 5, and -3*6/4 gives -5.
int MulDivRound(int value, int multiplier, int divisor) {
  const long long product = static_cast<long long>(value) * multiplier;
  return static_cast<int>(product >= 0 ? (product + divisor / 2) / divisor : (product - divisor / 2) / divisor);
}

// Converts dialog units to pixels: x is scaled by kDialogBaseUnitX per 4 units and y by
// kDialogBaseUnitY per 8 units.
RECT MapUnits(RECT r) {
  return RECT{MulDivRound(r.left, kDialogBaseUnitX, 4), MulDivRound(r.top, kDialogBaseUnitY, 8),
              MulDivRound(r.right, kDialogBaseUnitX, 4), MulDivRound(r.bottom, kDialogBaseUnitY, 8)};
}

// For these messages the dialog procedure's return value is the answer itself, rather than
// DWLP_MSGRESULT.
bool IsSpecialDialogResult(UINT message) {
  return message == WM_INITDIALOG || (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC);
}

// Controls that report DLGC_HASSETSEL also get their whole text selected, from 0 to -1.
void FocusAndSelect(HWND control) {
  SetFocus(control);
  if (SendMessage(control, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) SendMessage(control, EM_SETSEL, 0, -1);
}

int DefaultCommandId(HWND dialog) {
  const LRESULT answer = SendMessage(dialog, DM_GETDEFID, 0, 0);
  // Falls back to IDOK when the answer lacks DC_HASDEFID in its high word.
  return HIWORD(static_cast<std::uintptr_t>(answer)) == DC_HASDEFID ? LOWORD(static_cast<std::uintptr_t>(answer)) : IDOK;
}

void SendCommand(HWND dialog, int id) {
  HWND control = GetDlgItem(dialog, id);
  // A disabled control with that id is not clicked. An id with no control still sends the command,
  // with a null lParam.
  if (control && !IsWindowEnabled(control)) return;
  SendMessage(dialog, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED), reinterpret_cast<LPARAM>(control));
}

}  // namespace

// The window handle is ignored, so every dialog uses the same scale.
bool MapDialogRect(HWND, RECT* rect) {
  if (!rect) return false;
  *rect = MapUnits(*rect);
  return true;
}

HWND CreateDialogIndirectParam(const DialogTemplate& dialog, HWND parent, DLGPROC proc, LPARAM param) {
  const bool child = (dialog.style & WS_CHILD) != 0;
  RECT client = MapUnits(RECT{dialog.x, dialog.y, dialog.x + dialog.cx, dialog.y + dialog.cy});
  RECT frame = client;
  // The template gives the client area, and the frame grows around it by what the style and
  // extended style add.
  AdjustWindowRectEx(&frame, dialog.style, false, dialog.exStyle);
  // Centring applies only to top-level dialogs and uses the screen size.
  if ((dialog.style & DS_CENTER) && !child) {
    const int width = RectWidth(frame);
    const int height = RectHeight(frame);
    const int x = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
    const int y = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
    frame = RECT{x, y, x + width, y + height};
  }
  // The dialog is created hidden, so controls, font and WM_INITDIALOG are all done before any
  // show.
  const HWND hwnd = CreateWindowEx(dialog.exStyle, kDialogClass, dialog.title, dialog.style & ~WS_VISIBLE, frame.left, frame.top,
                                   RectWidth(frame), RectHeight(frame), parent, 0, nullptr);
  if (!hwnd) return nullptr;
  Window* w = Find(hwnd);
  auto state = std::make_unique<DialogState>();
  DialogState* dialogState = state.get();
  // From here the window record owns the state, and dialogState is only a borrowed pointer into
  // it.
  w->extension = std::move(state);
  HFONT font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  // A font is made only when the template gives a height or a face, and a zero height uses
  // kDefaultFontHeight. If creation fails, the stock GUI font stays.
  if (dialog.fontHeight != 0 || !dialog.fontFace.empty()) {
    if (HFONT own = CreateFont(dialog.fontHeight ? dialog.fontHeight : kDefaultFontHeight, 0, FW_NORMAL, FF_DONTCARE, dialog.fontFace)) {
      dialogState->ownedFont = own;
      font = own;
    }
  }
  w->font = font;

  for (const DialogItemTemplate& item : dialog.items) {
    const RECT r = MapUnits(RECT{item.x, item.y, item.x + item.cx, item.y + item.cy});
    // Ordinal text is not a caption, so such controls start with empty text. WS_CHILD is forced so
    // every item lives inside the dialog.
    const HWND control = CreateWindowEx(item.exStyle, item.windowClass.Resolve(), item.text.isOrdinal ? "" : item.text.text,
                                        item.style | WS_CHILD, r.left, r.top, RectWidth(r), RectHeight(r), hwnd, item.id, nullptr);
    if (!control) {
      // One control that cannot be made (a class nobody registered) is left
      // out, said once, and the rest of the dialog still works.
      const std::string className = item.windowClass.Resolve();
      detail::ReportDiagnostic(Format("dialog \"%s\": control %d of class \"%s\" could not be made (%s); it is left out", dialog.title.c_str(),
                              item.id, className.c_str(), detail::FindClass(className) ? "its creation failed" : "no such window class"));
      // The diagnostic hook may have destroyed the dialog, and in that case creation gives up.
      if (!Find(hwnd)) return nullptr;
      continue;
    }
    SendMessage(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
    // A static whose text is an ordinal is given the icon loaded from that ordinal.
    if (item.text.isOrdinal && EqualsIgnoreCase(item.windowClass.Resolve(), WC_STATIC)) {
      SendMessage(control, STM_SETICON, reinterpret_cast<WPARAM>(LoadIcon(ResourceId(item.text.ordinal))), 0);
    }
  }
  // The procedure is installed after the controls exist and before WM_INITDIALOG. WM_INITDIALOG
  // carries the first tab stop in wParam.
  SetWindowLongPtr(hwnd, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(proc));
  const HWND first = GetNextDlgTabItem(hwnd, nullptr, false);
  const LRESULT focusDefault = SendMessage(hwnd, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), param);
  if (!Find(hwnd)) return nullptr;
  // A nonzero answer asks for default focus. The first tab stop is saved unless the procedure
  // already chose a control, and it takes the focus now only if the procedure already showed the
  // dialog.
  if (focusDefault && first) {
    if (DialogState* s = detail::StateOf(hwnd); s && !s->savedFocus) s->savedFocus = first;
    if (IsWindowVisible(hwnd)) FocusAndSelect(first);
  }
  // Find is checked again because any message sent above may have destroyed the dialog.
  if ((dialog.style & WS_VISIBLE) && Find(hwnd)) ShowWindow(hwnd, SW_SHOW);
  return Find(hwnd) ? hwnd : nullptr;
}

HWND CreateDialogParam(const ResourceId& id, HWND parent, DLGPROC proc, LPARAM param) {
  const DialogTemplate* dialog = FindDialogTemplate(id);
  return dialog ? CreateDialogIndirectParam(*dialog, parent, proc, param) : nullptr;
}

// Runs a dialog modally and returns the value given to EndDialog. It returns -1 when the dialog
// cannot be made, and 0 if the dialog vanished without a state.
INT_PTR DialogBoxIndirectParam(const DialogTemplate& dialog, HWND parent, DLGPROC proc, LPARAM param) {
  const HWND owner = parent ? GetTopLevel(parent) : nullptr;
  // A modal takes over the keyboard: no menu stays open behind it.
  EndMenuMode();
  // Where the user was: an inner modal closes back to the outer one, even
  // when both name the same (still disabled) owner.
  const HWND before = GetActiveWindow();
  // A hidden copy of the template keeps the dialog from showing before the owner is disabled.
  DialogTemplate hidden = dialog;
  hidden.style &= ~WS_VISIBLE;
  const HWND hwnd = CreateDialogIndirectParam(hidden, owner, proc, param);
  if (!hwnd) return -1;
  // Records whether this call disabled the owner, so only this call enables it again. An owner
  // already disabled by an outer modal stays disabled.
  const bool disabledOwner = owner && IsWindowEnabled(owner);
  if (disabledOwner) EnableWindow(owner, false);
  // Once the dialog is destroyed StateOf returns null, which also counts as ended.
  auto ended = [hwnd] {
    const DialogState* s = detail::StateOf(hwnd);
    return !s || s->ended;
  };
  if (!ended()) ShowWindow(hwnd, SW_SHOW);
  if (!ended() && detail::ModalHook()) detail::ModalHook()(hwnd);
  MSG msg;
  while (!ended()) {
    // When GetMessage reports a quit, it is posted again with its exit code so the outer loop also
    // sees it.
    if (!GetMessage(&msg)) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    // Message filters may consume a message before dialog handling.
    if (CallMessageFilters(msg)) continue;
    if (!IsDialogMessage(hwnd, &msg)) {
      TranslateMessage(msg);
      DispatchMessage(msg);
    }
  }
  // The result is read before DestroyWindow, because the state is owned by the window record.
  const DialogState* s = detail::StateOf(hwnd);
  const INT_PTR result = s ? s->result : 0;
  // The owner is enabled again and then activated. If it is gone or still disabled, the window
  // that was active before is tried instead, unless that was the dialog itself.
  if (disabledOwner) EnableWindow(owner, true);
  if (Find(hwnd)) DestroyWindow(hwnd);
  if (owner && Find(owner) && IsWindowEnabled(owner)) {
    SetActiveWindow(owner);
  } else if (before && before != hwnd && Find(before) && IsWindowEnabled(before)) {
    SetActiveWindow(before);
  }
  return result;
}

INT_PTR DialogBoxParam(const ResourceId& id, HWND parent, DLGPROC proc, LPARAM param) {
  const DialogTemplate* dialog = FindDialogTemplate(id);
  return dialog ? DialogBoxIndirectParam(*dialog, parent, proc, param) : -1;
}

// Only marks the state. A modal loop notices on its next check and destroys the window, while a
// modeless dialog stays until destroyed.
bool EndDialog(HWND dialog, INT_PTR result) {
  DialogState* s = detail::StateOf(dialog);
  if (!s) return false;
  s->ended = true;
  s->result = result;
  return true;
}

LRESULT DefDlgProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (auto proc = reinterpret_cast<DLGPROC>(GetWindowLongPtr(hwnd, DWLP_DLGPROC))) {
    const INT_PTR answer = proc(hwnd, message, wParam, lParam);
    if (!Find(hwnd)) return answer;
    // For WM_INITDIALOG and colour messages, the procedure's answer is returned directly, except
    // that a zero colour answer falls through to the defaults. For other messages, a nonzero
    // answer means handled, and the value comes from DWLP_MSGRESULT.
    if (IsSpecialDialogResult(message)) {
      if (answer || message == WM_INITDIALOG) return answer;
    } else if (answer) {
      return GetWindowLongPtr(hwnd, DWLP_MSGRESULT);
    }
  } else if (message == WM_INITDIALOG) {
    return 1;
  }
  DialogState* s = detail::StateOf(hwnd);
  switch (message) {
    case WM_ERASEBKGND: {
      auto dc = reinterpret_cast<HDC>(wParam);
      // WM_CTLCOLORDLG lets the procedure choose the background brush. A null answer uses the
      // window colour.
      auto brush = reinterpret_cast<HBRUSH>(SendMessage(hwnd, WM_CTLCOLORDLG, wParam, reinterpret_cast<LPARAM>(hwnd)));
      if (!brush) brush = GetSysColorBrush(COLOR_WINDOW);
      RECT client;
      GetClientRect(hwnd, &client);
      FillRect(dc, &client, brush);
      return 1;
    }
    // Closing acts like pressing Cancel: it sends WM_COMMAND with IDCANCEL, unless that control is
    // disabled.
    case WM_CLOSE: SendCommand(hwnd, IDCANCEL); return 0;
    case WM_NEXTDLGCTL: {
      HWND target = nullptr;
      // A nonzero low word of lParam means wParam is the control itself. Otherwise a nonzero
      // wParam means move to the previous tab stop.
      if (LOWORD(static_cast<std::uintptr_t>(lParam))) {
        target = reinterpret_cast<HWND>(wParam);
      } else {
        target = GetNextDlgTabItem(hwnd, GetFocus(), wParam != 0);
      }
      // While the dialog is hidden the target is only stored, and WM_SETFOCUS applies it later.
      if (target && s && !IsWindowVisible(hwnd)) {
        s->savedFocus = target;  // takes the focus when the dialog shows
      } else if (target) {
        FocusAndSelect(target);
      }
      return 0;
    }
    case WM_SETFOCUS: {
      // The saved control is used only if it still exists, is focusable and lies inside this
      // dialog. Otherwise the first tab stop takes the focus with its text selected.
      Window* saved = s ? Find(s->savedFocus) : nullptr;
      if (saved && Focusable(saved) && IsChild(hwnd, saved->handle)) {
        SetFocus(saved->handle);
      } else if (HWND first = GetNextDlgTabItem(hwnd, nullptr, false)) {
        FocusAndSelect(first);
      }
      return 0;
    }
    case DM_GETDEFID: {
      // The id goes in the low word and DC_HASDEFID in the high word, so id 1 gives MAKELONG(1,
      // DC_HASDEFID).
      if (s && s->defaultId) return MAKELONG(static_cast<WORD>(s->defaultId), DC_HASDEFID);
      if (s && s->defaultScanned) return 0;  // the border moved with the focus; none was the default
      // Before the first scan, the first button-class child styled BS_DEFPUSHBUTTON answers.
      if (Window* w = Find(hwnd)) {
        for (const Window* c : w->children) {
          if (EqualsIgnoreCase(c->windowClass->name, WC_BUTTON) && (c->style & BS_TYPEMASK) == BS_DEFPUSHBUTTON) {
            return MAKELONG(static_cast<WORD>(c->id), DC_HASDEFID);
          }
        }
      }
      return 0;
    }
    case DM_SETDEFID:
      // Only records the id. Button borders follow at the next focus change that reaches
      // FollowDefaultButton.
      if (s) s->defaultId = static_cast<int>(wParam);
      return 1;
    default: return DefWindowProc(hwnd, message, wParam, lParam);
  }
}

HWND GetNextDlgTabItem(HWND dialog, HWND control, bool previous) {
  Window* d = Find(dialog);
  if (!d || d->children.empty()) return nullptr;
  // A candidate must have WS_TABSTOP, be focusable and not be a label.
  auto candidate = [](const Window* c) { return (c->style & WS_TABSTOP) && Focusable(c) && !IsLabel(c); };
  const auto& kids = d->children;
  const int count = static_cast<int>(kids.size());
  const Window* current = DirectChild(d, control);
  // With no current control, the start sits just outside the walk. It is count-1 so a forward walk
  // begins at 0, or 0 so a backward walk begins at count-1.
  int start = current ? static_cast<int>(std::find(kids.begin(), kids.end(), current) - kids.begin()) : (previous ? 0 : count - 1);
  // Tab leaves a radio group as a whole.
  std::pair<int, int> currentGroup{-1, -1};
  if (current && IsRadio(current)) currentGroup = GroupAround(kids, start);
  for (int step = 1; step <= count; ++step) {
    // The double modulo keeps i within 0..count-1 for negative steps. For example, with count 4,
    // start 0 and previous, step 1 gives ((-1 % 4) + 4) % 4 = 3.
    const int i = ((start + (previous ? -step : step)) % count + count) % count;
    Window* c = kids[static_cast<std::size_t>(i)];
    if (!candidate(c)) continue;
    if (!IsRadio(c)) return c->handle;
    // Radios in the current group are skipped, and entering another group lands on its checked
    // button.
    if (i >= currentGroup.first && i <= currentGroup.second) continue;
    return CheckedInGroup(kids, i)->handle;
  }
  // When no candidate is found the current control stays; the result is null if there was none.
  return current ? current->handle : nullptr;
}

// Cycles inside the group around the control and wraps at its ends, skipping labels and
// unfocusable items. It returns the control itself when nothing else qualifies.
HWND GetNextDlgGroupItem(HWND dialog, HWND control, bool previous) {
  Window* d = Find(dialog);
  Window* current = DirectChild(d, control);
  if (!d || !current) return nullptr;
  const auto& kids = d->children;
  const int index = static_cast<int>(std::find(kids.begin(), kids.end(), current) - kids.begin());
  const auto [first, last] = GroupAround(kids, index);
  const int size = last - first + 1;
  for (int step = 1; step < size; ++step) {
    // For example, with a group from 1 to 3, index 3 and a forward step of 1, the size is 3 and i
    // = 1 + ((2 + 1) % 3) = 1, wrapping to the first item.
    const int i = first + (((index - first) + (previous ? -step : step)) % size + size) % size;
    if (Focusable(kids[static_cast<std::size_t>(i)]) && !IsLabel(kids[static_cast<std::size_t>(i)])) return kids[static_cast<std::size_t>(i)]->handle;
  }
  return current->handle;
}

namespace {

// Accepts only upper-case letters and digits. WM_SYSKEYDOWN passes virtual-key codes, and WM_CHAR
// is upper-cased before the test.
bool IsLetterOrDigit(int c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// Alt+letter, or the plain letter where the focus takes no characters: a
// button with that '&' letter is pressed; a label moves the focus to the
// next control that takes it.
bool Mnemonic(Window* dialog, int letter) {
  // The child list is copied because clicks and focus changes may alter it, and each child is
  // found again before use.
  const std::vector<Window*> kids = dialog->children;
  for (std::size_t i = 0; i < kids.size(); ++i) {
    Window* c = kids[i];
    if (!Find(c->handle) || !Focusable(c)) continue;
    const LRESULT code = SendMessage(c->handle, WM_GETDLGCODE, 0, 0);
    // Only labels and buttons carry mnemonics, and the letter must match the one MnemonicLetter
    // takes from the text.
    if (!(code & (DLGC_STATIC | DLGC_BUTTON)) || detail::MnemonicLetter(c->text) != letter) continue;
    if (code & DLGC_STATIC) {
      for (std::size_t j = i + 1; j < kids.size(); ++j) {
        if (Focusable(kids[j]) && !IsLabel(kids[j])) {
          // A label sends the focus to the next focusable non-label, or to its group's checked
          // radio. It still counts as handled when nothing follows it.
          Window* target = IsRadio(kids[j]) ? CheckedInGroup(kids, static_cast<int>(j)) : kids[j];
          FocusAndSelect(target->handle);
          break;
        }
      }
      return true;
    }
    // Push buttons are clicked without taking the focus; other buttons take the focus first.
    if (!detail::IsPushButton(c)) SetFocus(c->handle);
    SendMessage(c->handle, BM_CLICK, 0, 0);
    return true;
  }
  return false;
}

}  // namespace

// Returns false only for messages outside this dialog. Every other message is either handled here
// or translated and dispatched, and then true is returned.
bool IsDialogMessage(HWND dialog, MSG* msg) {
  Window* d = Find(dialog);
  if (!d || !msg) return false;
  Window* target = Find(msg->hwnd);
  if (!target || !detail::IsDescendant(d, target)) return false;
  // Alt with a letter or digit, and no Ctrl held, tries a mnemonic.
  if (msg->message == WM_SYSKEYDOWN && IsLetterOrDigit(static_cast<int>(msg->wParam)) && GetKeyState(VK_CONTROL) >= 0) {
    if (Mnemonic(d, static_cast<int>(msg->wParam))) return true;
  }
  if (msg->message == WM_KEYDOWN || msg->message == WM_CHAR) {
    // The target control's WM_GETDLGCODE, given the key and the message, decides which keys it
    // keeps for itself.
    const LRESULT code = SendMessage(msg->hwnd, WM_GETDLGCODE, msg->wParam, reinterpret_cast<LPARAM>(msg));
    const int key = static_cast<int>(msg->wParam);
    // A plain letter acts as a mnemonic only when the control takes no characters.
    if (msg->message == WM_CHAR && !(code & (DLGC_WANTCHARS | DLGC_WANTALLKEYS)) && key < 128 &&
        IsLetterOrDigit(std::toupper(key)) && Mnemonic(d, std::toupper(key))) {
      return true;
    }
    if (!(code & DLGC_WANTALLKEYS)) {
      // Tab, Enter and Escape characters are swallowed, since their key-down already acted.
      if (msg->message == WM_CHAR && (key == VK_TAB || key == VK_RETURN || key == VK_ESCAPE)) return true;
      if (msg->message == WM_KEYDOWN) {
        switch (key) {
          case VK_TAB:
            // A control that wants Tab gets the key through normal dispatch.
            if (code & DLGC_WANTTAB) break;
            SendMessage(dialog, WM_NEXTDLGCTL, (GetKeyState(VK_SHIFT) < 0) ? 1 : 0, 0);
            return true;
          case VK_RETURN: {
            const Window* focus = Find(GetFocus());
            // Enter presses the focused push or owner-draw button of this dialog, or otherwise the
            // default id.
            int id = DefaultCommandId(dialog);
            if (focus && focus->parent == d && EqualsIgnoreCase(focus->windowClass->name, WC_BUTTON)) {
              const DWORD type = focus->style & BS_TYPEMASK;
              if (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON || type == BS_OWNERDRAW) id = focus->id;
            }
            SendCommand(dialog, id);
            return true;
          }
          case VK_ESCAPE: SendCommand(dialog, IDCANCEL); return true;
          case VK_F1:
            // Help for the focused control; unanswered, it rises to the dialog.
            SendMessage(msg->hwnd, WM_HELP, 0, 0);
            return true;
          case VK_LEFT:
          case VK_UP:
          case VK_RIGHT:
          case VK_DOWN: {
            // Arrows move within the group, and a radio reached this way is also clicked so the
            // check follows the focus.
            if (code & DLGC_WANTARROWS) break;
            const bool back = key == VK_LEFT || key == VK_UP;
            HWND next = GetNextDlgGroupItem(dialog, GetFocus(), back);
            if (next && next != GetFocus()) {
              SetFocus(next);
              if (SendMessage(next, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON) SendMessage(next, BM_CLICK, 0, 0);
            }
            return true;
          }
          default: break;
        }
      }
    }
  }
  // Keys and messages not handled above go to their window as usual.
  TranslateMessage(*msg);
  DispatchMessage(*msg);
  return true;
}

bool SetDlgItemText(HWND dialog, int id, std::string_view text) {
  HWND control = GetDlgItem(dialog, id);
  return control && SetWindowText(control, text);
}

std::string GetDlgItemText(HWND dialog, int id) {
  HWND control = GetDlgItem(dialog, id);
  return control ? GetWindowText(control) : std::string();
}

bool SetDlgItemInt(HWND dialog, int id, int value, bool isSigned) {
  // When isSigned is false the bits are shown unsigned, so with a 32-bit int a value of -1 shows
  // as 4294967295.
  const std::string text = isSigned ? std::to_string(value) : std::to_string(static_cast<unsigned>(value));
  return SetDlgItemText(dialog, id, text);
}

int GetDlgItemInt(HWND dialog, int id, bool* translated, bool isSigned) {
  // The text is trimmed, and the rest must be a whole decimal number, with a leading minus refused
  // when isSigned is false. On empty or bad text, 0 is returned and *translated stays false.
  const std::string text = Trim(GetDlgItemText(dialog, id));
  if (translated) *translated = false;
  if (text.empty()) return 0;
  char* end = nullptr;
  const long long value = std::strtoll(text.c_str(), &end, 10);
  if (end == text.c_str() || *end != '\0' || (!isSigned && text[0] == '-')) return 0;
  if (translated) *translated = true;
  return static_cast<int>(value);
}

bool CheckDlgButton(HWND dialog, int id, UINT check) {
  HWND control = GetDlgItem(dialog, id);
  if (!control) return false;
  SendMessage(control, BM_SETCHECK, check, 0);
  return true;
}

UINT IsDlgButtonChecked(HWND dialog, int id) {
  HWND control = GetDlgItem(dialog, id);
  return control ? static_cast<UINT>(SendMessage(control, BM_GETCHECK, 0, 0)) : 0;
}

bool CheckRadioButton(HWND dialog, int firstId, int lastId, int checkId) {
  // Sets each existing control in the inclusive id range and skips ids with no control. It returns
  // true in every case.
  for (int id = firstId; id <= lastId; ++id) {
    if (HWND control = GetDlgItem(dialog, id)) SendMessage(control, BM_SETCHECK, id == checkId ? BST_CHECKED : BST_UNCHECKED, 0);
  }
  return true;
}

LRESULT SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND control = GetDlgItem(dialog, id);
  // Returns 0 when no control has that id.
  return control ? SendMessage(control, message, wParam, lParam) : 0;
}

}  // namespace quillo::win
