// The email settings dialog, LEmailSettings (landscape LEmailSettings00):
// the device's mail software or an SMTP server of Quillo's own, with its
// security, authentication, direct sending and the reply address, and a
// button that sends a test message with the settings as typed.
//
// OK checks everything first and writes only when every check passes. The
// stored password is never shown: the edit holds a placeholder, and the
// password is written only when the user typed a new one.
#pragma once

#include <memory>
#include <string>
#include <thread>

#include "mail/email_settings_check.h"
#include "mail/smtp_session.h"
#include "platform/win/messages.h"
#include "platform/win/types.h"
#include "ui/dialog.h"

namespace quillo {

namespace email_dialog {
inline constexpr int kUseMapi = 101;
inline constexpr int kUseServer = 102;
inline constexpr int kServer = 103;
inline constexpr int kServerLabel = 104;
inline constexpr int kReplyTo = 105;
inline constexpr int kReplyToLabel = 106;
inline constexpr int kAuthenticate = 107;
inline constexpr int kUser = 108;
inline constexpr int kUserLabel = 109;
inline constexpr int kPassword = 110;
inline constexpr int kPasswordLabel = 111;
inline constexpr int kSecurityLabel = 112;
inline constexpr int kTryDirect = 113;
inline constexpr int kSecurity = 114;
inline constexpr int kTestButton = 115;
inline constexpr int kTestStatus = 116;
inline constexpr int kDirectOnly = 117;
inline constexpr const char* kServerPrompt = "eg. mail.isp.com";
inline constexpr const char* kReplyToPrompt = "eg. robin@example.org";
inline constexpr const char* kTooLongCaption = "Password Too Long";
inline constexpr const char* kNoSecurityCaption = "No Security";
// Posted to the dialog when the test message's worker ends.
inline constexpr win::UINT kTestDoneMessage = win::WM_APP + 13;
}  // namespace email_dialog

// "auto", "starttls", "tls", "none": the stored "SMTPSecurity" values in the
// order of the dialog's list ("Automatic", "STARTTLS", "TLS", "None").
int SecurityIndex(std::string_view stored);
const char* SecurityValue(int index);

// The one sentence a person reads after a test message: sent, or what went wrong.
std::string DescribeTestResult(int result, const SendFailure& failure, const SmtpRequest& request);

class EmailSettingsDialog : public Dialog {
 public:
  EmailSettingsDialog() = default;
  ~EmailSettingsDialog() override;

  void OnInit(win::UINT message, win::WPARAM wParam) override;
  void OnDestroy() override;
  bool OnOK() override;
  bool OnCancel() override;
  void OnHelp() override;
  void UpdateControls() override;
  void OnCommand(int id, int code) override;
  win::LRESULT DialogProc(win::UINT message, win::WPARAM wParam, win::LPARAM lParam) override;

  // Test support: the server dialogue's limits and peers for the test message.
  void set_smtp_options(const SmtpOptions& options) { smtpOptions_ = options; }
  bool TestRunning() const { return test_ != nullptr; }
  // The sentence the last test message ended with (also shown in a box).
  const std::string& last_test_result() const { return lastTestResult_; }

 private:
  struct TestJob;

  EmailSettingsForm ReadForm() const;
  // The password the form stands for: the typed one, or the stored one while unchanged.
  std::string PasswordForChecks() const;
  bool PasswordTooLong();
  void StartTest();
  void CancelTest();
  void FinishTest(win::WPARAM serial);

  bool passwordChanged_ = false;
  bool initialising_ = false;
  std::string storedPassword_;
  SmtpOptions smtpOptions_;
  std::shared_ptr<TestJob> test_;
  std::thread worker_;
  unsigned testSerial_ = 0;
  std::string lastTestResult_;
};

void RegisterEmailSettingsResources();
// Runs the dialog modally over `parent`; true when it closed with OK.
bool RunEmailSettingsDialog(win::HWND parent);

}  // namespace quillo
