// Driving the program's modal dialogs in tests: steps run one after another
// inside the next modal dialog that opens, each after the messages the one
// before it queued; message boxes are answered and recorded.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/win/testing.h"
#include "platform/win/win.h"
#include "tests/support/temp_home.h"

namespace quillo::test {

using DialogStep = std::function<void(win::HWND dialog)>;

// Arms the next modal dialog (nested ones are left alone). A dialog still
// open 10 s after it showed ends with -2, so a broken step cannot hang a test.
void OnNextModal(std::vector<DialogStep> steps);

// Steps for the usual moves.
DialogStep Press(int id);          // clicks button `id` (BM_CLICK), or sends command `id` when there is no such control
DialogStep Type(int id, const std::string& text);  // focus the edit, select all, type the text as keys
DialogStep Choose(int comboId, int index);         // select an entry and notify CBN_SELCHANGE

// A test with its own QUILLO_HOME, a fresh window system and recorded message boxes.
class AppDialogTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // The captions of the message boxes shown so far.
  std::vector<std::string> Captions() const;

  TempHome home_;
  std::vector<win::testing::MessageBoxCall> boxes_;
  // Called for each box after it is recorded; answers IDOK when empty.
  std::function<int(const win::testing::MessageBoxCall&)> answer_;
};

}  // namespace quillo::test
