// The base of every window object: an object bound to a dialog made from a
// template. The dispatcher turns the standard dialog messages into calls of
// the virtual operations below, in this order of slots; other messages go
// to a chain of handlers added at run time. The object exists before and
// after its window.
#pragma once

#include <string>
#include <string_view>

#include "platform/win/resources.h"
#include "platform/win/types.h"

namespace quillo {

class Dialog {
 public:
  // wParam and lParam of the message a handler is offered.
  struct MessageParams {
    win::WPARAM wParam;
    win::LPARAM lParam;
  };
  // Answers nonzero when it handled the message; `context` is the word given when it was added.
  using MessageHandler = win::LRESULT (*)(Dialog* dialog, MessageParams* params, win::LONG_PTR* context, win::UINT message);

  Dialog() = default;
  Dialog(const Dialog&) = delete;
  Dialog& operator=(const Dialog&) = delete;

  // Frees the handler chain.
  virtual ~Dialog();
  // WM_INITDIALOG.
  virtual void OnInit(win::UINT message, win::WPARAM wParam);
  // WM_DESTROY, and before a modal dialog ends.
  virtual void OnDestroy();
  // True accepts IDOK.
  virtual bool OnOK();
  // True allows IDCANCEL.
  virtual bool OnCancel();
  // Command 9 and WM_HELP: opens the help page.
  virtual void OnHelp();
  // Refreshes which controls are enabled and ticked; after init and every command.
  virtual void UpdateControls();
  // Every WM_COMMAND other than 1, 2 and 9.
  virtual void OnCommand(int id, int code);
  // Modal: OnDestroy, forget the window, end the dialog with `result`.
  // Modeless: enable the parent again, keep `result`, destroy the window.
  virtual void End(int result);
  // The dispatcher.
  virtual win::LRESULT DialogProc(win::UINT message, win::WPARAM wParam, win::LPARAM lParam);

  win::HWND hwnd() const { return hwnd_; }
  const win::ResourceId& templateId() const { return template_; }
  // The result given to End.
  int result() const { return result_; }

  // Newest first; the first entry for the message that answers nonzero wins.
  void AddMessageHandler(win::UINT message, MessageHandler handler, win::LONG_PTR context);
  void FreeMessageHandlers();

  // Item services.
  void SetItemText(int id, std::string_view text);
  // At most 119 characters; empty when there is no such item.
  std::string GetItemText(int id) const;
  // Disabling the control that has the focus moves the focus to the previous control first.
  void EnableItem(int id, bool enable);
  // Every id from `first` to `last`, both included.
  void EnableItems(int first, int last, bool enable);
  // A command of the window's soft-key menu bar.
  void EnableMenuCommand(int id, bool enable);
  // "Error" caption, exclamation icon.
  void ShowError(std::string_view text);
  // Stop icon with the caller's caption.
  void ShowStop(std::string_view caption, std::string_view text);

  // The portrait or landscape variant of `id` for the current screen.
  static win::ResourceId ChooseTemplate(const win::ResourceId& id);
  // Re-lays the open dialog out from the template for the current
  // orientation (on WM_SIZE, and on WM_SETTINGCHANGE with SETTINGCHANGE_RESET).
  void Relayout(win::UINT message, win::WPARAM wParam);

  // Runs the handler chain for a message.
  win::LRESULT OfferToHandlers(win::UINT message, win::WPARAM wParam, win::LPARAM lParam);

 protected:
  friend bool RunModal(Dialog& dialog, win::HWND parent, const win::ResourceId& id);
  friend win::HWND CreateModeless(Dialog& dialog, const win::ResourceId& id, win::HWND parent);
  friend win::INT_PTR ModalDispatcher(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam);
  friend win::INT_PTR ModelessDispatcher(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam);

  // Binds the object to its window on WM_INITDIALOG.
  void Bind(win::HWND hwnd);

  win::HWND hwnd_ = nullptr;
  win::ResourceId template_{0};
  const win::DialogTemplate* createdFrom_ = nullptr;
  bool modal_ = false;
  int result_ = 0;

 private:
  struct HandlerEntry {
    HandlerEntry* next;
    win::UINT message;
    MessageHandler handler;
    win::LONG_PTR context;
  };
  HandlerEntry* handlers_ = nullptr;
};

// Records the template, chooses its orientation variant and runs the dialog
// modally; true only when it ended with IDOK (1).
bool RunModal(Dialog& dialog, win::HWND parent, const win::ResourceId& id);
// Creates the dialog modeless (the object in the window's user-data word)
// from the template's orientation variant; null when it cannot be made.
win::HWND CreateModeless(Dialog& dialog, const win::ResourceId& id, win::HWND parent = nullptr);

// The window property that remembers the template last laid out.
inline constexpr const char* kLayoutProperty = "{C81A6092-47E1-41e8-8020-FB966C379975}";

}  // namespace quillo
