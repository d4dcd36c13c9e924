// The behaviour every main window of the program shares: the soft-key menu
// bar with "E&xit" appended, close through the exit handler, the system's
// end of session, Enter and Escape swallowed, and the private messages that
// end or show the window. Its dispatcher runs after the main window's own.
#pragma once

#include "platform/win/types.h"
#include "ui/modeless_dialog.h"

namespace quillo::app {

class HandheldWindow : public ModelessDialog {
 public:
  // Lays the window out for a new client size.
  virtual void Layout(int clientWidth, int clientHeight);
  win::LRESULT DialogProc(win::UINT message, win::WPARAM wParam, win::LPARAM lParam) override;
  win::HWND menuBar() const { return menuBar_; }

 protected:
  win::HWND menuBar_ = nullptr;

 private:
  void CreateMenuBar();
};

}  // namespace quillo::app
