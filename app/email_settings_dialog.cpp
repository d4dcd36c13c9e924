/*
 * Runs the modal email settings dialog. It registers portrait and landscape templates, loads the
 * stored email settings into the controls, and on OK checks the form with CheckEmailSettings
 * before StoreEmailSettings writes anything. A test message is sent on a worker thread that shares
 * a TestJob with the dialog; the worker posts kTestDoneMessage with a serial number, and
 * FinishTest accepts only the serial of the running test. CancelTest sets the job's stop event and
 * joins the worker; OK, Cancel, destroy and the destructor all call it, so the worker is joined
 * before the dialog ends. The stored password never enters the edit: a placeholder stands for it
 * until the user types.
 */
#include "app/email_settings_dialog.h"

#include <algorithm>

#include "app/help.h"
#include "mail/email_defaults.h"
#include "mail/email_setting_names.h"
#include "mail/password_store.h"
#include "platform/event.h"
#include "platform/setting_names.h"
#include "platform/settings.h"
#include "platform/text.h"
#include "platform/win/win.h"
#include "ui/prompt_edit.h"

namespace quillo {

using namespace win;
using namespace email_dialog;

namespace {

constexpr const char* kTemplate = "LEmailSettings";
// Stands in the password edit for a stored password; never a password itself.
constexpr const char* kPasswordPlaceholder = "\x7F\x7F\x7F\x7F\x7F\x7F\x7F\x7F";
// The two arrays run in parallel: list index i shows kSecurityNames[i] and stores
// kSecurityValues[i], so index 3 is None.
constexpr const char* kSecurityNames[] = {"Automatic", "STARTTLS", "TLS", "None"};
constexpr const char* kSecurityValues[] = {"auto", "starttls", "tls", "none"};
constexpr int kNoSecurity = 3;
constexpr const char* kTestSubject = "Quillo test message";
constexpr const char* kTestBody =
    "This message was sent by Quillo to check its email settings. If you can read it, voice messages will arrive too.\n";
constexpr const char* kTestingText = "Sending a test message...";
constexpr const char* kTestButtonText = "Send &test message";
constexpr const char* kCancelTestText = "S&top test";
constexpr const char* kTooLongText =
    "The password is too long: Quillo can store at most 119 bytes (letters with accents take two or more). Nothing was saved.";
constexpr const char* kNoSecurityText =
    "Without security the user name and password cross the network readable by anyone on the way. Choose None only for a "
    "server on your own computer or network.";

bool Checked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }

struct Place {
  short x, y, cx, cy;
};

// Both layouts hold the same controls in the same order with the same ids; only the chosen Place
// differs.
DialogTemplate Template(bool landscape) {
  DialogTemplate t;
  t.style = WS_POPUP | WS_VISIBLE;
  t.title = "Email Settings";
  t.cx = landscape ? 213 : 160;
  t.cy = landscape ? 131 : 180;
  // Portrait: one column. Landscape: the way of sending, the server and the
  // reply address on the left; the login and the fallback on the right.
  auto at = [landscape](Place portrait, Place wide) { return landscape ? wide : portrait; };
  const Place mapi = at({4, 2, 152, 11}, {4, 2, 120, 11});
  const Place server = at({4, 13, 152, 11}, {4, 13, 120, 11});
  const Place direct = at({4, 24, 152, 11}, {4, 24, 120, 11});
  const Place hostLabel = at({4, 39, 68, 10}, {4, 38, 116, 10});
  const Place host = at({74, 37, 82, 12}, {4, 48, 116, 12});
  const Place securityLabel = at({4, 53, 68, 10}, {4, 65, 36, 10});
  // The combo box's 60-unit height includes its dropped-down list.
  const Place security = at({74, 51, 82, 60}, {42, 63, 78, 60});
  const Place auth = at({4, 66, 152, 11}, {126, 2, 83, 20});
  const Place userLabel = at({4, 81, 68, 10}, {126, 24, 83, 10});
  const Place user = at({74, 79, 82, 12}, {126, 34, 83, 12});
  const Place passwordLabel = at({4, 95, 68, 10}, {126, 48, 83, 10});
  const Place password = at({74, 93, 82, 12}, {126, 58, 83, 12});
  const Place tryDirect = at({4, 108, 152, 11}, {126, 73, 83, 20});
  const Place replyLabel = at({4, 121, 152, 10}, {4, 79, 116, 10});
  const Place reply = at({4, 131, 152, 12}, {4, 89, 116, 12});
  const Place status = at({4, 147, 152, 10}, {4, 104, 205, 10});
  const Place test = at({4, 162, 72, 14}, {4, 115, 80, 14});
  const Place ok = at({78, 162, 38, 14}, {127, 115, 40, 14});
  const Place cancel = at({118, 162, 38, 14}, {169, 115, 40, 14});
  auto radio = [](const char* text, int id, Place p, DWORD style) { return AutoRadioButton(text, id, p.x, p.y, p.cx, p.cy, style); };
  auto check = [](const char* text, int id, Place p) { return AutoCheckBox(text, id, p.x, p.y, p.cx, p.cy, WS_TABSTOP | WS_GROUP); };
  auto label = [](const char* text, int id, Place p) { return LText(text, id, p.x, p.y, p.cx, p.cy); };
  // Every edit scrolls horizontally, so text longer than the box can still be typed.
  auto edit = [](int id, Place p, DWORD style) { return EditText(id, p.x, p.y, p.cx, p.cy, style | ES_AUTOHSCROLL | WS_TABSTOP | WS_BORDER); };
  t.items = {
      radio("Use MAPI (email so&ftware)", kUseMapi, mapi, WS_TABSTOP | WS_GROUP),
      radio("Send using a SMTP Se&rver", kUseServer, server, 0),
      radio("Send &directly to other side", kDirectOnly, direct, 0),
      label("SMTP mail &host:", kServerLabel, hostLabel),
      edit(kServer, host, WS_GROUP),
      label("Securit&y:", kSecurityLabel, securityLabel),
      ComboBox(kSecurity, security.x, security.y, security.cx, security.cy, CBS_DROPDOWNLIST | WS_TABSTOP | WS_VSCROLL | WS_GROUP),
      check("Server requires &authentication", kAuthenticate, auth),
      label("&User Name:", kUserLabel, userLabel),
      edit(kUser, user, 0),
      label("&Password:", kPasswordLabel, passwordLabel),
      edit(kPassword, password, ES_PASSWORD),
      check("&If server down, try to send directly", kTryDirect, tryDirect),
      label("Default reply &email:", kReplyToLabel, replyLabel),
      edit(kReplyTo, reply, WS_GROUP),
      LText("", kTestStatus, status.x, status.y, status.cx, status.cy, SS_NOPREFIX),
      PushButton(kTestButtonText, kTestButton, test.x, test.y, test.cx, test.cy, WS_TABSTOP | WS_GROUP),
      DefPushButton("OK", IDOK, ok.x, ok.y, ok.cx, ok.cy),
      PushButton("Cancel", IDCANCEL, cancel.x, cancel.y, cancel.cx, cancel.cy),
  };
  return t;
}

}  // namespace

// Maps the stored text to a list index; automatic, and any value the switch does not list, gives
// 0.
int SecurityIndex(std::string_view stored) {
  switch (ParseSmtpSecurity(stored)) {
    case SmtpSecurity::kStartTls: return 1;
    case SmtpSecurity::kTls: return 2;
    case SmtpSecurity::kNone: return 3;
    case SmtpSecurity::kAuto: break;
  }
  return 0;
}

// Indices out of range clamp to 0 or 3, e.g. CB_ERR (-1), when nothing is selected, stores "auto".
const char* SecurityValue(int index) { return kSecurityValues[std::clamp(index, 0, 3)]; }

std::string DescribeTestResult(int result, const SendFailure& failure, const SmtpRequest& request) {
  // Result 0 means sent and 1 means stopped; any other result is a failure explained by
  // failure.step.
  if (result == 0) return "The test message was sent to " + request.to + ". Check that it arrives.";
  if (result == 1) return "The test was stopped before the message was sent.";
  const std::string& step = failure.step;
  // An empty server means direct sending, so the sentence names the recipient's mail server
  // instead.
  const std::string server = request.server.empty() ? std::string("the recipient's mail server") : "the server " + request.server;
  if (step == "connect" || step == "MX lookup") {
    return "Quillo could not reach " + server + ". Check its name and port, and that this computer is online.";
  }
  if (step == "TLS") {
    // A certificate problem is told apart from other TLS failures only by words in the detail
    // text.
    if (failure.detail.find("certificate") != std::string::npos || failure.detail.find("verify") != std::string::npos) {
      return "The certificate of " + server + " is not trusted, so Quillo did not send anything to it (" + failure.detail + ").";
    }
    return "A secure connection to " + server + " could not be made (" + failure.detail + ").";
  }
  if (step == "STARTTLS") {
    return "The server " + request.server + " offers no secure connection; choose another Security setting only if you trust the network.";
  }
  if (step == "AUTH LOGIN") return "The server refused the user name or password (" + failure.detail + ").";
  if (step == "MAIL FROM") return "The server refused the reply address " + request.replyTo + " as sender (" + failure.detail + ").";
  if (step == "RCPT TO" || step == "recipient") return "The server refused the address " + request.to + " (" + failure.detail + ").";
  if (step == "greeting" || step == "EHLO" || step == "HELO") {
    return "The server " + request.server + " did not accept a connection from Quillo (" + failure.detail + ").";
  }
  // Unknown steps get a generic sentence, e.g. step "DATA", reply code 554 and detail "rejected"
  // give "The test message could not be sent: DATA was answered 554 (rejected).".
  std::string sentence = "The test message could not be sent: " + step;
  if (failure.replyCode) sentence += " was answered " + std::to_string(failure.replyCode);
  if (!failure.detail.empty()) sentence += " (" + failure.detail + ")";
  return sentence + ".";
}

// What the worker and the dialog share; the worker writes `result` and
// `failure` before it posts, the dialog reads them after the message.
struct EmailSettingsDialog::TestJob {
  // Set by CancelTest; SmtpSend receives its address so it can end early.
  Event stop;
  SmtpRequest request;
  SmtpOptions options;
  // It starts at 2, a failure code, so a result the worker never set reads as a failure.
  int result = 2;
  SendFailure failure;
};

void RegisterEmailSettingsResources() {
  RegisterDialogTemplate(kTemplate, Template(false));
  RegisterDialogTemplate(std::string(kTemplate) + "00", Template(true));
}

EmailSettingsDialog::~EmailSettingsDialog() { CancelTest(); }

void EmailSettingsDialog::OnInit(UINT, WPARAM) {
  // initialising_ keeps the EN_CHANGE raised by filling the password edit from counting as a typed
  // change.
  initialising_ = true;
  ShowWindow(hwnd_, SW_SHOW);
  ApplyEmailDefaults();
  // MAPI is off only when the stored value starts with '0'; an empty or any other value keeps MAPI
  // on.
  const bool smtp = GetSetting(settings::kEmail, settings::kUseMapi).rfind('0', 0) == 0;
  const bool useServer = SwitchDefaultOff(GetSetting(settings::kEmail, settings::kUseSmtpHost));
  // Only one of the three radio buttons is checked: MAPI, or else server or direct according to
  // kUseSmtpHost.
  CheckDlgButton(hwnd_, kUseMapi, smtp ? BST_UNCHECKED : BST_CHECKED);
  CheckDlgButton(hwnd_, kUseServer, smtp && useServer ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(hwnd_, kDirectOnly, smtp && !useServer ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(hwnd_, kTryDirect, SwitchDefaultOn(GetSetting(settings::kEmail, settings::kSendDirect)) ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(hwnd_, kAuthenticate, SwitchDefaultOff(GetSetting(settings::kEmail, settings::kSmtpAuthOn)) ? BST_CHECKED : BST_UNCHECKED);

  HWND security = GetDlgItem(hwnd_, kSecurity);
  for (const char* name : kSecurityNames) SendMessage(security, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
  SendMessage(security, CB_SETCURSEL, static_cast<WPARAM>(SecurityIndex(GetSetting(settings::kEmail, settings::kSmtpSecurity))), 0);

  SetPromptText(*this, kServer, kServerPrompt);
  SetPromptText(*this, kReplyTo, kReplyToPrompt);
  SetItemText(kServer, GetSetting(settings::kEmail, settings::kMailSmtpHost));
  SetItemText(kReplyTo, GetSetting(settings::kEmail, settings::kReplyToEmail));
  SetItemText(kUser, GetSetting(settings::kEmail, settings::kSmtpUserName));
  storedPassword_.clear();
  // An empty stored password counts as none, so the edit stays empty.
  const bool stored = GetSmtpPassword(storedPassword_) && !storedPassword_.empty();
  // The placeholder only shows that a password is stored; the password itself is kept in
  // storedPassword_.
  SetItemText(kPassword, stored ? kPasswordPlaceholder : "");
  // Cleared after the edit is filled, so the stored password stays in use until the user types.
  passwordChanged_ = false;
  initialising_ = false;
}

void EmailSettingsDialog::OnDestroy() { CancelTest(); }

void EmailSettingsDialog::UpdateControls() {
  const bool smtp = Checked(hwnd_, kUseServer);
  const bool direct = Checked(hwnd_, kDirectOnly);
  const bool auth = Checked(hwnd_, kAuthenticate);
  EnableItems(kServer, kServerLabel, smtp);
  EnableItems(kReplyTo, kReplyToLabel, smtp || direct);
  EnableItems(kUser, kPasswordLabel, smtp && auth);
  EnableItems(kSecurityLabel, kSecurity, smtp);  // the label, "try directly" and the list
  // While a test runs, the test button stays enabled so it can stop the test, even when the
  // choices above rule out sending.
  EnableItem(kTestButton, TestRunning() || smtp || direct);
}

void EmailSettingsDialog::OnCommand(int id, int code) {
  if (id == kPassword && code == EN_CHANGE && !initialising_) {
    std::string typed = GetDlgItemText(hwnd_, kPassword);
    passwordChanged_ = true;
    // A key typed over the placeholder leaves the placeholder's characters around it; removing
    // them all keeps only the new text, with the caret at its end. SetItemText raises EN_CHANGE
    // again, but then no placeholder character is left.
    if (typed.find('\x7F') != std::string::npos) {
      // The first key typed over the placeholder starts a new password.
      typed.erase(std::remove(typed.begin(), typed.end(), '\x7F'), typed.end());
      SetItemText(kPassword, typed);
      SendDlgItemMessage(hwnd_, kPassword, EM_SETSEL, typed.size(), typed.size());
    }
  } else if (id == kSecurity && code == CBN_SELCHANGE) {
    const auto chosen = static_cast<int>(SendDlgItemMessage(hwnd_, kSecurity, CB_GETCURSEL, 0, 0));
    // The choice stands; the box only warns, and only when authentication is on, since then a user
    // name and password would be sent.
    if (chosen == kNoSecurity && Checked(hwnd_, kAuthenticate)) {
      MessageBox(hwnd_, kNoSecurityText, kNoSecurityCaption, MB_OK | MB_ICONWARNING);
    }
  } else if (id == kTestButton) {
    if (TestRunning()) {
      CancelTest();
      SetItemText(kTestStatus, "Test stopped.");
      SetItemText(kTestButton, kTestButtonText);
    } else {
      StartTest();
    }
  }
}

EmailSettingsForm EmailSettingsDialog::ReadForm() const {
  EmailSettingsForm form;
  form.useMapi = Checked(hwnd_, kUseMapi);
  form.useServer = Checked(hwnd_, kUseServer);
  form.directOnly = Checked(hwnd_, kDirectOnly);
  form.authenticate = Checked(hwnd_, kAuthenticate);
  form.tryDirect = Checked(hwnd_, kTryDirect);
  form.server = GetItemText(kServer);
  form.user = GetItemText(kUser);
  form.password = PasswordForChecks();
  form.replyTo = GetItemText(kReplyTo);
  return form;
}

std::string EmailSettingsDialog::PasswordForChecks() const {
  // Until the user types, the checks and the test use the stored password, so the placeholder
  // never reaches them.
  return passwordChanged_ ? GetDlgItemText(hwnd_, kPassword) : storedPassword_;
}

bool EmailSettingsDialog::PasswordTooLong() {
  // Only a newly typed password is measured, in bytes; going over kPasswordByteLimit shows the
  // message and stops OK or the test.
  if (!passwordChanged_ || GetDlgItemText(hwnd_, kPassword).size() <= kPasswordByteLimit) return false;
  MessageBox(hwnd_, kTooLongText, kTooLongCaption, MB_OK | MB_ICONSTOP);
  return true;
}

bool EmailSettingsDialog::OnOK() {
  if (PasswordTooLong()) return false;
  EmailSettingsDecision decision = CheckEmailSettings(ReadForm());
  if (!decision.confirmed) {
    // Nothing is written until every check passes.
    if (decision.message) MessageBox(hwnd_, decision.message->text, decision.message->caption, decision.message->icon);
    return false;
  }
  // When the user did not type a password, the decision carries none, so StoreEmailSettings gets
  // no password to store.
  if (!passwordChanged_) decision.password.reset();
  // Security is taken from the combo box, not the form, and joins the writes only after the checks
  // pass.
  decision.writes.emplace_back(settings::kSmtpSecurity,
                               SecurityValue(static_cast<int>(SendDlgItemMessage(hwnd_, kSecurity, CB_GETCURSEL, 0, 0))));
  // Any running test is stopped before the settings are stored.
  CancelTest();
  StoreEmailSettings(decision);
  return true;
}

bool EmailSettingsDialog::OnCancel() {
  CancelTest();
  return true;
}

void EmailSettingsDialog::OnHelp() { OpenHelp("Email_Settings"); }

void EmailSettingsDialog::StartTest() {
  if (PasswordTooLong()) return;
  const EmailSettingsForm form = ReadForm();
  const EmailSettingsDecision decision = CheckEmailSettings(form);
  if (!decision.confirmed) {
    if (decision.message) MessageBox(hwnd_, decision.message->text, decision.message->caption, decision.message->icon);
    return;
  }
  auto job = std::make_shared<TestJob>();
  SmtpRequest& request = job->request;
  request.replyTo = Trim(form.replyTo);
  // The test goes to the reply address itself, so the user receives the message.
  request.to = request.replyTo;
  request.subject = kTestSubject;
  request.body = kTestBody;
  if (form.useServer) {
    request.server = Trim(form.server);
    request.sendDirect = form.tryDirect;
    if (form.authenticate) {
      request.user = form.user;
      request.password = form.password;
    }
  } else {
    // Any choice other than the server sends directly, with no server and no login.
    request.sendDirect = true;
  }
  request.security = ParseSmtpSecurity(SecurityValue(static_cast<int>(SendDlgItemMessage(hwnd_, kSecurity, CB_GETCURSEL, 0, 0))));
  request.caFile = GetSetting(settings::kEmail, settings::kSmtpCaFile);
  job->options = smtpOptions_;

  // test_ is the dialog's share of the job and the worker holds its own, so the job lives until
  // both are done with it.
  test_ = job;
  SetItemText(kTestStatus, kTestingText);
  SetItemText(kTestButton, kCancelTestText);
  const HWND window = hwnd_;
  // Each test gets a new serial, passed back in wParam, so a late message from a stopped test is
  // recognised.
  const auto serial = static_cast<WPARAM>(++testSerial_);
  // The lambda captures the window handle, not this, so the worker only touches the shared job and
  // posts a message.
  worker_ = std::thread([job, window, serial] {
    job->result = SmtpSend(job->request, &job->stop, job->options, &job->failure);
    PostMessage(window, kTestDoneMessage, serial, 0);
  });
}

void EmailSettingsDialog::CancelTest() {
  if (!test_) return;
  // Setting the stop event asks SmtpSend to end, and join then blocks the dialog until the worker
  // returns.
  test_->stop.Set();
  if (worker_.joinable()) worker_.join();
  // The stopped worker's message still arrives, but FinishTest ignores it because test_ is empty.
  test_.reset();
}

void EmailSettingsDialog::FinishTest(WPARAM serial) {
  // A test stopped meanwhile still posts its end; only the running one's counts.
  if (!test_ || serial != static_cast<WPARAM>(testSerial_)) return;
  // The worker has already posted, so join only waits for its thread to return.
  if (worker_.joinable()) worker_.join();
  // Moving out of test_ empties it before the modal message box, so a repeated message for this
  // serial is ignored.
  const std::shared_ptr<TestJob> job = std::move(test_);
  lastTestResult_ = DescribeTestResult(job->result, job->failure, job->request);
  SetItemText(kTestStatus, job->result == 0 ? "Test message sent." : "Test message not sent.");
  SetItemText(kTestButton, kTestButtonText);
  UpdateControls();
  MessageBox(hwnd_, lastTestResult_, "Test Message", MB_OK | (job->result == 0 ? MB_ICONINFORMATION : MB_ICONSTOP));
}

LRESULT EmailSettingsDialog::DialogProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kTestDoneMessage) {
    FinishTest(wParam);
    // The private message is handled here and not passed on to the base procedure.
    return 1;
  }
  if (message == WM_SIZE) Relayout(message, wParam);
  return Dialog::DialogProc(message, wParam, lParam);
}

bool RunEmailSettingsDialog(HWND parent) {
  RegisterEmailSettingsResources();
  EmailSettingsDialog dialog;
  const bool ok = RunModal(dialog, parent, kTemplate);
  // Handlers are freed after the modal run while the dialog object still exists; its destructor
  // then cancels any test left.
  dialog.FreeMessageHandlers();
  return ok;
}

}  // namespace quillo
