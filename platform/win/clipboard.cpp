/*
 * Provides the fallback clipboard, which keeps the last text set within this process, and routes
 * GetClipboard to the installed clipboard when there is one.
 */
#include "platform/win/clipboard.h"

namespace quillo::win {

namespace {

class InProcessClipboard final : public Clipboard {
 public:
  bool SetText(const std::string& utf8) override {
    text_ = utf8;
    has_ = true;
    return true;
  }
  bool GetText(std::string* utf8) override {
    // Before the first SetText this fails and leaves *utf8 unchanged.
    if (!has_) return false;
    *utf8 = text_;
    return true;
  }

 private:
  std::string text_;
  bool has_ = false;
};

InProcessClipboard& InProcess() {
  static InProcessClipboard clipboard;
  return clipboard;
}

// Not owned; SetClipboard replaces it, and null falls back to InProcess.
Clipboard* installed = nullptr;

}  // namespace

Clipboard& GetClipboard() { return installed ? *installed : InProcess(); }

void SetClipboard(Clipboard* clipboard) { installed = clipboard; }

}  // namespace quillo::win
