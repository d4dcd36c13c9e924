// Opens the email settings dialog headless in the QUILLO_HOME of its
// environment, fills it from its arguments, presses "Send test message" and
// prints the answer the dialog shows, for the script test that runs real
// TLS servers:
//   email_dialog_probe SERVER REPLY SECURITY-INDEX [USER PASSWORD]
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/email_settings_dialog.h"
#include "platform/settings.h"
#include "tests/app/dialog_steps.h"

using namespace quillo;
using namespace quillo::win;
using namespace quillo::email_dialog;

int main(int argc, char** argv) {
  if (argc != 4 && argc != 6) {
    std::fprintf(stderr, "usage: email_dialog_probe SERVER REPLY SECURITY-INDEX [USER PASSWORD]\n");
    return 2;
  }
  SetSetting("Email", "DefaultsSet", "1");
  std::string answer;
  win::testing::SetMessageBoxHook([&answer](const win::testing::MessageBoxCall& call) {
    if (call.caption == "Test Message") {
      answer = call.text;
      PostMessage(call.owner, WM_COMMAND, IDCANCEL, 0);
    }
    return IDOK;
  });
  const std::string server = argv[1], reply = argv[2];
  const int security = std::atoi(argv[3]);
  std::vector<test::DialogStep> steps = {test::Press(kUseServer), [=](HWND d) { SetDlgItemText(d, kServer, server); },
                                         [=](HWND d) { SetDlgItemText(d, kReplyTo, reply); }, test::Press(kTryDirect)};
  if (argc == 6) {
    const std::string user = argv[4];
    steps.push_back(test::Press(kAuthenticate));
    steps.push_back([=](HWND d) { SetDlgItemText(d, kUser, user); });
    steps.push_back(test::Type(kPassword, argv[5]));
  }
  steps.push_back(test::Choose(kSecurity, security));
  steps.push_back(test::Press(kTestButton));
  test::OnNextModal(std::move(steps));
  RunEmailSettingsDialog(nullptr);
  std::printf("%s\n", answer.c_str());
  return answer.empty() ? 1 : 0;
}
