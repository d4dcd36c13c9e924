/*
 * Runs test steps inside a modal dialog. OnNextModal installs a modal hook that fires only once;
 * it starts a 10 s timer and queues the first step on the UI thread. RunFrom runs one step and
 * queues the next, so each step follows the messages the step before it posted. Press, Type and
 * Choose build the common steps. AppDialogTest routes message boxes into boxes_ and answer_, and
 * clears both hooks on teardown.
 */
#include <gtest/gtest.h>

#include "tests/app/dialog_steps.h"

#include <memory>

namespace quillo::test {

using namespace win;

namespace {

void RunFrom(std::shared_ptr<std::vector<DialogStep>> steps, std::size_t index, HWND dialog) {
  // The chain stops after the last step, or once a step has destroyed the dialog, for example by
  // pressing OK.
  if (index >= steps->size() || !IsWindow(dialog)) return;
  (*steps)[index](dialog);
  RunOnUiThread([steps, index, dialog] { RunFrom(steps, index + 1, dialog); });
}

}  // namespace

void OnNextModal(std::vector<DialogStep> steps) {
  auto shared = std::make_shared<std::vector<DialogStep>>(std::move(steps));
  // The flag is shared by every copy of the hook. The first dialog clears it, so nested modal
  // dialogs opened by a step run no steps.
  auto armed = std::make_shared<bool>(true);
  testing::SetModalHook([shared, armed](HWND dialog) {
    if (!*armed) return;
    *armed = false;
    // If the dialog is still open 10000 ms after it showed, the timer ends it with -2.
    SetTimer(dialog, 0x7E57, 10000, [](HWND d, UINT, UINT_PTR, DWORD) { EndDialog(d, -2); });
    RunOnUiThread([shared, dialog] { RunFrom(shared, 0, dialog); });
  });
}

DialogStep Press(int id) {
  return [id](HWND d) {
    if (HWND button = GetDlgItem(d, id)) {
      SendMessage(button, BM_CLICK, 0, 0);
    } else {
      SendMessage(d, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);  // a menu command
    }
  };
}

DialogStep Type(int id, const std::string& text) {
  return [id, text](HWND d) {
    HWND edit = GetDlgItem(d, id);
    SetFocus(edit);
    SendMessage(edit, EM_SETSEL, 0, static_cast<LPARAM>(-1));
    InjectText(text);
  };
}

DialogStep Choose(int comboId, int index) {
  return [comboId, index](HWND d) {
    HWND combo = GetDlgItem(d, comboId);
    SendMessage(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    SendMessage(d, WM_COMMAND, MAKEWPARAM(comboId, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
  };
}

void AppDialogTest::SetUp() {
  testing::ResetWindowSystem();
  testing::SetMessageBoxHook([this](const testing::MessageBoxCall& call) {
    boxes_.push_back(call);
    return answer_ ? answer_(call) : IDOK;
  });
}

// The hooks are cleared before the window system is reset, so lambdas that capture this test or
// its locals are not called afterwards.
void AppDialogTest::TearDown() {
  testing::SetModalHook(nullptr);
  testing::SetMessageBoxHook(nullptr);
  testing::ResetWindowSystem();
}

std::vector<std::string> AppDialogTest::Captions() const {
  std::vector<std::string> captions;
  for (const auto& box : boxes_) captions.push_back(box.caption);
  return captions;
}

}  // namespace quillo::test
