/*
 * Binds a Dialog object to a dialog window made from a template and turns that window's messages
 * into calls of its virtual operations. RunModal and CreateModeless record the template, pick its
 * orientation variant and pass the object as the creation parameter. On WM_INITDIALOG the
 * dispatchers store that pointer in DWLP_USER (modal) or GWLP_USERDATA (modeless) and bind it.
 * After that they forward a message only while the object's hwnd_ still equals the window, so End,
 * WM_DESTROY and the destructor can each cut the link. Messages DialogProc does not consume go to
 * a singly linked handler chain that is searched newest first.
 */
#include "ui/dialog.h"

#include "platform/folders.h"
#include "platform/path.h"
#include "platform/text.h"
#include "platform/win/start_program.h"
#include "platform/win/win.h"

namespace quillo {

using namespace win;

namespace {

constexpr const char* kHelpFile = "index.html";

bool TemplateExists(const ResourceId& id) { return FindDialogTemplate(id) != nullptr; }

// Only a string caption of a button or static control counts: the control is matched by its atom,
// or by the class name "STATIC" compared without case; ordinal text is left as it is.
bool ReplacesText(const DialogItemTemplate& item) {
  if (item.text.isOrdinal) return false;
  if (item.windowClass.atom == kButtonAtom || item.windowClass.atom == kStaticAtom) return true;
  return item.windowClass.atom == 0 && EqualsIgnoreCase(item.windowClass.name, "STATIC");
}

}  // namespace

// Each word is cleared only while it still holds this object, so a word that points to another
// object is left alone.
Dialog::~Dialog() {
  // A window that outlives its object forwards nothing more.
  if (IsWindow(hwnd_)) {
    const auto self = reinterpret_cast<LONG_PTR>(this);
    if (GetWindowLongPtr(hwnd_, GWLP_USERDATA) == self) SetWindowLongPtr(hwnd_, GWLP_USERDATA, 0);
    if (GetWindowLongPtr(hwnd_, DWLP_USER) == self) SetWindowLongPtr(hwnd_, DWLP_USER, 0);
  }
  FreeMessageHandlers();
}

void Dialog::OnInit(UINT, WPARAM) {}
void Dialog::OnDestroy() {}
bool Dialog::OnOK() { return true; }
bool Dialog::OnCancel() { return true; }

void Dialog::OnHelp() {
  const std::string page = AppendPath(ProgramFolder(), kHelpFile);
  OpenWithDesktop(Format("file:%s#Main_Contents", page.c_str()));
}

void Dialog::UpdateControls() {}
void Dialog::OnCommand(int, int) {}

// In the modal case OnDestroy runs here and hwnd_ is cleared before EndDialog, so the later
// WM_DESTROY fails the dispatcher's hwnd_ check and OnDestroy does not run twice; a modeless
// window reaches OnDestroy through WM_DESTROY instead.
void Dialog::End(int result) {
  const HWND window = hwnd_;
  result_ = result;
  if (modal_) {
    OnDestroy();
    hwnd_ = nullptr;
    EndDialog(window, result);
    return;
  }
  if (HWND parent = GetParent(window)) EnableWindow(parent, true);
  DestroyWindow(window);
}

LRESULT Dialog::DialogProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_DESTROY:
      OnDestroy();
      hwnd_ = nullptr;
      return 0;
    case WM_SIZE:
    case WM_SETTINGCHANGE:
      // The relayout comes first, so handlers of these messages see the controls already moved.
      Relayout(message, wParam);
      return OfferToHandlers(message, wParam, lParam);
    case WM_HELP:
      OnHelp();
      return 1;
    case WM_INITDIALOG:
      OnInit(message, wParam);
      // Runs after OnInit, so the enabled and ticked states are set from whatever OnInit loaded.
      UpdateControls();
      return 1;
    case WM_COMMAND: {
      const int id = LOWORD(wParam);
      // A false OnOK or OnCancel keeps the dialog open and refreshes the controls; every
      // WM_COMMAND answers 1.
      if (id == IDOK) {
        if (OnOK()) {
          End(IDOK);
        } else {
          UpdateControls();
        }
      } else if (id == IDCANCEL) {
        if (OnCancel()) {
          End(IDCANCEL);
        } else {
          UpdateControls();
        }
      } else if (id == IDHELP) {
        OnHelp();
      } else {
        OnCommand(id, HIWORD(wParam));
        UpdateControls();
      }
      return 1;
    }
    default: return OfferToHandlers(message, wParam, lParam);
  }
}

// Handlers are tried newest first. A handler that answers 0 lets the next one for the same message
// try, and the result is 0 when none answers. The context word is passed by address, so a handler
// can change its stored value.
LRESULT Dialog::OfferToHandlers(UINT message, WPARAM wParam, LPARAM lParam) {
  MessageParams params{wParam, lParam};
  for (HandlerEntry* entry = handlers_; entry; entry = entry->next) {
    if (entry->message != message) continue;
    if (const LRESULT result = entry->handler(this, &params, &entry->context, message)) return result;
  }
  return 0;
}

void Dialog::AddMessageHandler(UINT message, MessageHandler handler, LONG_PTR context) {
  // Pushes onto the head of the chain; several handlers may share one message, and the last one
  // added is tried first.
  handlers_ = new HandlerEntry{handlers_, message, handler, context};
}

void Dialog::FreeMessageHandlers() {
  while (handlers_) {
    HandlerEntry* next = handlers_->next;
    delete handlers_;
    handlers_ = next;
  }
}

void Dialog::SetItemText(int id, std::string_view text) { SetDlgItemText(hwnd_, id, text); }

std::string Dialog::GetItemText(int id) const { return CutToUnits(GetDlgItemText(hwnd_, id), kTextLimit); }

void Dialog::EnableItem(int id, bool enable) {
  HWND control = GetDlgItem(hwnd_, id);
  if (!control) return;
  if (!enable) {
    const HWND focus = GetFocus();
    // The focus is moved to the previous control before disabling, so it does not stay on a
    // disabled control; IsChild also covers a focused window inside the control.
    if (focus && (focus == control || IsChild(control, focus))) SendMessage(hwnd_, WM_NEXTDLGCTL, 1, 0);
  }
  EnableWindow(control, enable);
}

void Dialog::EnableItems(int first, int last, bool enable) {
  // Both ends are included. Nothing happens when first > last, and ids with no control are skipped
  // by EnableItem.
  for (int id = first; id <= last; ++id) EnableItem(id, enable);
}

void Dialog::EnableMenuCommand(int id, bool enable) {
  HWND bar = SHFindMenuBar(hwnd_);
  auto menu = reinterpret_cast<HMENU>(SendMessage(bar, SHCMBM_GETMENU, 0, 0));
  // Does nothing when the window has no soft-key menu bar with a menu; DrawMenuBar shows the
  // change at once.
  if (!menu) return;
  EnableMenuItem(menu, static_cast<UINT>(id), MF_BYCOMMAND | (enable ? MF_ENABLED : MF_GRAYED));
  DrawMenuBar(bar);
}

void Dialog::ShowError(std::string_view text) { MessageBox(hwnd_, text, "Error", MB_OK | MB_ICONEXCLAMATION); }

void Dialog::ShowStop(std::string_view caption, std::string_view text) { MessageBox(hwnd_, text, caption, MB_OK | MB_ICONSTOP); }

// A screen narrower than it is tall counts as portrait, so a square screen is landscape. A named
// template in landscape tries the name with "00" appended. An integer id in portrait is returned
// unchanged; in landscape it tries id × 100 wrapped to 16 bits, e.g. 105 → 10500 and 700 → 70000 %
// 65536 = 4464. When no variant exists the id itself is returned.
ResourceId Dialog::ChooseTemplate(const ResourceId& id) {
  const bool portrait = GetSystemMetrics(SM_CXSCREEN) < GetSystemMetrics(SM_CYSCREEN);
  if (!id.IsInteger()) {
    if (portrait && TemplateExists(id)) return id;
    const ResourceId landscape(id.name() + "00");
    if (!portrait && TemplateExists(landscape)) return landscape;
    return id;
  }
  if (portrait) return id;
  const ResourceId landscape(static_cast<int>((static_cast<unsigned>(id.id()) * 100u) % 65536u));
  return TemplateExists(landscape) ? landscape : id;
}

void Dialog::Relayout(UINT message, WPARAM wParam) {
  if (!hwnd_) return;
  // A setting change relays the dialog out only for SETTINGCHANGE_RESET. The property stores the
  // template laid out last, so repeated events for the same orientation do nothing.
  if (message == WM_SETTINGCHANGE && wParam != SETTINGCHANGE_RESET) return;
  const DialogTemplate* chosen = FindDialogTemplate(ChooseTemplate(template_));
  if (!chosen) return;
  const HANDLE stored = GetProp(hwnd_, kLayoutProperty);
  if (stored == static_cast<const void*>(chosen)) return;
  SetProp(hwnd_, kLayoutProperty, const_cast<DialogTemplate*>(chosen));
  // A WM_SIZE with no remembered layout only records the chosen template and moves nothing.
  if (message == WM_SIZE && !stored) return;

  if (message == WM_SETTINGCHANGE) {
    // Only a setting change resizes the dialog itself: the template's dialog units are mapped to
    // pixels, centred when DS_CENTER is set (a 240-pixel-wide dialog on a 480-pixel screen gets
    // left 120), then grown to the window frame.
    RECT r{chosen->x, chosen->y, chosen->x + chosen->cx, chosen->y + chosen->cy};
    MapDialogRect(hwnd_, &r);
    if (chosen->style & DS_CENTER) {
      const int width = RectWidth(r);
      const int height = RectHeight(r);
      r.left = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
      r.top = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
      r.right = r.left + width;
      r.bottom = r.top + height;
    }
    AdjustWindowRectEx(&r, chosen->style, false, chosen->exStyle);
    SetWindowPos(hwnd_, nullptr, r.left, r.top, RectWidth(r), RectHeight(r), SWP_NOZORDER | SWP_NOACTIVATE);
  }
  // Five is only the starting size of the batch. If a DeferWindowPos call fails, batch becomes
  // null and the remaining controls are not moved, though their captions are still restored.
  HDWP batch = BeginDeferWindowPos(5);
  for (const DialogItemTemplate& item : chosen->items) {
    HWND control = GetDlgItem(hwnd_, item.id);
    if (!control) continue;
    RECT r{item.x, item.y, item.x + item.cx, item.y + item.cy};
    MapDialogRect(hwnd_, &r);
    if (batch) batch = DeferWindowPos(batch, control, nullptr, r.left, r.top, RectWidth(r), RectHeight(r), SWP_NOZORDER | SWP_NOACTIVATE);
    if (ReplacesText(item) && GetWindowText(control) != item.text.text) SetWindowText(control, item.text.text);
  }
  EndDeferWindowPos(batch);
}

void Dialog::Bind(HWND hwnd) {
  hwnd_ = hwnd;
  // The layout the window was made with, so that a first size event that
  // comes after the screen turned still lays the dialog out anew.
  if (createdFrom_ && !GetProp(hwnd, kLayoutProperty)) SetProp(hwnd, kLayoutProperty, const_cast<DialogTemplate*>(createdFrom_));
}

// Messages that arrive before WM_INITDIALOG find no object and answer 0, which leaves them to the
// default dialog handling.
INT_PTR ModalDispatcher(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    auto* dialog = reinterpret_cast<Dialog*>(lParam);
    SetWindowLongPtr(hwnd, DWLP_USER, lParam);
    if (dialog) dialog->Bind(hwnd);
  }
  auto* dialog = reinterpret_cast<Dialog*>(GetWindowLongPtr(hwnd, DWLP_USER));
  if (!dialog || dialog->hwnd_ != hwnd) return 0;
  return dialog->DialogProc(message, wParam, lParam);
}

// Same as the modal dispatcher, but it uses the user-data word, so the dialog procedure's
// DWLP_USER stays free.
INT_PTR ModelessDispatcher(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    auto* dialog = reinterpret_cast<Dialog*>(lParam);
    SetWindowLongPtr(hwnd, GWLP_USERDATA, lParam);
    if (dialog) dialog->Bind(hwnd);
  }
  auto* dialog = reinterpret_cast<Dialog*>(GetWindowLongPtr(hwnd, GWLP_USERDATA));
  if (!dialog || dialog->hwnd_ != hwnd) return 0;
  return dialog->DialogProc(message, wParam, lParam);
}

bool RunModal(Dialog& dialog, HWND parent, const ResourceId& id) {
  dialog.template_ = id;
  dialog.modal_ = true;
  dialog.createdFrom_ = FindDialogTemplate(Dialog::ChooseTemplate(id));
  // The pointer to `dialog` goes in as the WM_INITDIALOG lParam. A failed DialogBoxParam also
  // yields false, since its result is then not IDOK.
  const INT_PTR result = DialogBoxParam(Dialog::ChooseTemplate(id), parent, ModalDispatcher, reinterpret_cast<LPARAM>(&dialog));
  dialog.hwnd_ = nullptr;
  return result == IDOK;
}

HWND CreateModeless(Dialog& dialog, const ResourceId& id, HWND parent) {
  dialog.template_ = id;
  dialog.modal_ = false;
  dialog.createdFrom_ = FindDialogTemplate(Dialog::ChooseTemplate(id));
  // Returns at once; the object must stay alive while the window exists, because the dispatcher
  // reaches it through the user-data word.
  return CreateDialogParam(Dialog::ChooseTemplate(id), parent, ModelessDispatcher, reinterpret_cast<LPARAM>(&dialog));
}

}  // namespace quillo
