// Places where tests take over what would otherwise wait for a person.
#pragma once

#include <functional>
#include <string>

#include "platform/win/types.h"

namespace quillo::win::detail {

// Called once a modal dialog is shown, before its loop starts.
std::function<void(HWND)>& ModalHook();

struct MessageBoxCall {
  HWND owner;
  std::string text;
  std::string caption;
  UINT type;
};
// Answers a message box instead of showing it.
std::function<int(const MessageBoxCall&)>& MessageBoxHook();

// Where the window system tells a developer about a fault in what it was
// given (a template naming an unknown class): standard error, or this hook.
std::function<void(const std::string&)>& DiagnosticHook();
void ReportDiagnostic(const std::string& line);

}  // namespace quillo::win::detail
