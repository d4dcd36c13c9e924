// The email settings dialog: what it shows from the store, its enabling
// rules, OK's checks (nothing written until all pass), the password that is
// never shown, the security choice and the test message against loopback peers.
#include "app/email_settings_dialog.h"

#include <gtest/gtest.h>

#include <map>

#include "mail/email_setting_names.h"
#include "mail/password_store.h"
#include "platform/setting_names.h"
#include "platform/settings.h"
#include "tests/app/dialog_steps.h"
#include "tests/mail/scripted_server.h"

namespace quillo {
namespace {

using namespace win;
using namespace email_dialog;
using test::Say;
using test::Hear;
using test::HearData;

// These are the Email names that EmailSection reads. Comparing two snapshots of them reveals a
// write to any one of these keys.
const char* const kEmailNames[] = {"UseMAPI", "UseSMTPHost", "MailSMTPHost", "SMTPAuthOn", "SMTPUserName", "SendDirect",
                                   "ReplyToEmail", "SetViewed", "SMTPSecurity"};

std::map<std::string, std::string> EmailSection() {
  std::map<std::string, std::string> values;
  for (const char* name : kEmailNames) values[name] = GetSetting(settings::kEmail, name);
  std::string password;
  values["password"] = GetSmtpPassword(password) ? password : "<none>";
  return values;
}

// Sets the control's text in one call, without focusing it or typing keys as test::Type does.
test::DialogStep Text(int id, const std::string& text) {
  return [id, text](HWND d) { SetDlgItemText(d, id, text); };
}

bool Enabled(HWND d, int id) { return IsWindowEnabled(GetDlgItem(d, id)); }

class EmailSettingsDialogTest : public test::AppDialogTest {
 protected:
  void SetUp() override {
    AppDialogTest::SetUp();
    // The one-time defaults have run: the desktop's own mail account stays out of these tests.
    SetSetting(settings::kEmail, settings::kDefaultsSet, "1");
  }

  // A store as a user with an SMTP server and a login leaves it.
  void StoreServerAccount() {
    // Stores the server choice: mail software off, SMTP host on, and a host with port 587.
    SetSetting(settings::kEmail, settings::kUseMapi, "0");
    SetSetting(settings::kEmail, settings::kUseSmtpHost, "1");
    SetSetting(settings::kEmail, settings::kMailSmtpHost, "smtp.example.org:587");
    SetSetting(settings::kEmail, settings::kSmtpAuthOn, "1");
    SetSetting(settings::kEmail, settings::kSmtpUserName, "ann");
    SetSetting(settings::kEmail, settings::kReplyToEmail, "ann@example.org");
    SetSetting(settings::kEmail, settings::kSmtpSecurity, "tls");
    // The stored password is checked later: it must never be shown, and an untouched OK must keep
    // it.
    SetSmtpPassword("old secret");
  }

  // Returns the dialog's result, which the tests expect to be true after OK and false after Cancel
  // or a dialog left open.
  bool Run(std::vector<test::DialogStep> steps) {
    test::OnNextModal(std::move(steps));
    return RunEmailSettingsDialog(nullptr);
  }
};

TEST_F(EmailSettingsDialogTest, ShowsTheStoredAccountButNeverThePassword) {
  StoreServerAccount();
  std::map<int, bool> checked;
  std::string server, user, reply, password;
  int security = -1;
  Run({[&](HWND d) {
         // Records whether each radio button and check box is ticked.
         for (int id : {kUseMapi, kUseServer, kDirectOnly, kAuthenticate, kTryDirect}) checked[id] = IsDlgButtonChecked(d, id) == BST_CHECKED;
         server = GetDlgItemText(d, kServer);
         user = GetDlgItemText(d, kUser);
         reply = GetDlgItemText(d, kReplyTo);
         password = GetDlgItemText(d, kPassword);
         // A stored "tls" selects list index 2.
         security = static_cast<int>(SendDlgItemMessage(d, kSecurity, CB_GETCURSEL, 0, 0));
         EXPECT_TRUE(GetWindowLong(GetDlgItem(d, kPassword), GWL_STYLE) & ES_PASSWORD);
       },
       test::Press(IDCANCEL)});
  EXPECT_EQ(checked, (std::map<int, bool>{{kUseMapi, false}, {kUseServer, true}, {kDirectOnly, false}, {kAuthenticate, true},
                                          {kTryDirect, true}}));
  EXPECT_EQ(server, "smtp.example.org:587");
  EXPECT_EQ(user, "ann");
  EXPECT_EQ(reply, "ann@example.org");
  // The box shows non-empty placeholder text, yet that text contains none of the stored password.
  EXPECT_FALSE(password.empty()) << "a placeholder says a password is stored";
  EXPECT_EQ(password.find("old"), std::string::npos);
  EXPECT_EQ(security, 2) << "TLS";
}

TEST_F(EmailSettingsDialogTest, AnEmptyStoreMeansMailSoftwareAndTheControlsFollowTheChoices) {
  struct State {
    const char* after;
    bool server, reply, user, tryDirect, security;
  };
  std::vector<std::pair<std::string, State>> seen;
  // Each call builds a step that records the enabling of five controls under the label after.
  auto look = [&](const char* after) {
    return [&seen, after](HWND d) {
      seen.push_back({after, State{after, Enabled(d, kServer), Enabled(d, kReplyTo), Enabled(d, kUser), Enabled(d, kTryDirect),
                                   Enabled(d, kSecurity)}});
    };
  };
  // Each look runs after the step before it, so it sees the enabling that the click produced.
  Run({look("open"), test::Press(kUseServer), look("server"), test::Press(kAuthenticate), look("server+auth"),
       test::Press(kDirectOnly), look("direct"), test::Press(IDCANCEL)});
  // If the dialog closed early, fewer looks ran; ASSERT stops the test before seen is indexed past
  // its end.
  ASSERT_EQ(seen.size(), 4u);
  auto expect = [&](std::size_t i, bool server, bool reply, bool user, bool tryDirect, bool security) {
    const State& s = seen[i].second;
    EXPECT_EQ(s.server, server) << seen[i].first;
    EXPECT_EQ(s.reply, reply) << seen[i].first;
    EXPECT_EQ(s.user, user) << seen[i].first;
    EXPECT_EQ(s.tryDirect, tryDirect) << seen[i].first;
    EXPECT_EQ(s.security, security) << seen[i].first;
  };
  // With an empty store the mail software is chosen, so every server control is disabled.
  expect(0, false, false, false, false, false);
  expect(1, true, true, false, true, true);
  expect(2, true, true, true, true, true);
  // Sending directly leaves only the reply address enabled.
  expect(3, false, true, false, false, false);
}

TEST_F(EmailSettingsDialogTest, EveryFailedCheckShowsItsBoxKeepsTheDialogOpenAndWritesNothing) {
  struct Case {
    const char* what;
    std::vector<test::DialogStep> form;
    const char* caption;
    const char* text;
  };
  // The "no password" case types x and then clears the field, so the placeholder is replaced by
  // empty text rather than left untouched.
  const std::vector<Case> cases = {
      {"no host", {test::Press(kUseServer), Text(kServer, "  "), Text(kReplyTo, "ann@example.org")}, kMailhostRequiredCaption,
       kMailhostRequiredText},
      {"no user", {test::Press(kUseServer), Text(kServer, "smtp.example.org"), Text(kUser, "")}, kUserRequiredCaption, kUserRequiredText},
      {"no password",
       {test::Press(kUseServer), Text(kServer, "smtp.example.org"), Text(kUser, "ann"), test::Type(kPassword, "x"),
        [](HWND d) { SetDlgItemText(d, kPassword, ""); }},
       kPasswordRequiredCaption, kPasswordRequiredText},
      {"no reply", {test::Press(kDirectOnly), Text(kReplyTo, "")}, kReplyRequiredCaption, kReplyRequiredText},
      {"bad reply", {test::Press(kUseServer), Text(kServer, "smtp.example.org"), Text(kUser, "ann"), Text(kReplyTo, "ann@example")},
       "Error", kReplyInvalidText},
  };
  for (const Case& c : cases) {
    // The store is rebuilt for each case, so each case starts from the same section.
    StoreServerAccount();
    SetSetting(settings::kEmail, settings::kUseMapi, "1");  // MAPI stored: any write of "UseMAPI" would show
    SetSetting(settings::kEmail, settings::kSendDirect, "1");
    const auto before = EmailSection();
    // Clearing here makes boxes_[0] the first box of this case.
    boxes_.clear();
    bool stillOpen = false;
    std::vector<test::DialogStep> steps = c.form;
    steps.push_back(test::Press(IDOK));
    // This runs after the first OK. A visible dialog means the failed check kept it open.
    steps.push_back([&](HWND d) { stillOpen = IsWindow(d) && IsWindowVisible(d); });
    steps.push_back(test::Press(kTryDirect));  // untick "try directly": a change OK would write as "SendDirect"
    // The second OK meets the same failing form. Cancel then closes the dialog, so Run returns
    // false.
    steps.push_back(test::Press(IDOK));
    steps.push_back(test::Press(IDCANCEL));
    EXPECT_FALSE(Run(steps)) << c.what;
    EXPECT_TRUE(stillOpen) << c.what;
    ASSERT_GE(boxes_.size(), 1u) << c.what;
    EXPECT_EQ(boxes_[0].caption, c.caption) << c.what;
    EXPECT_EQ(boxes_[0].text, c.text) << c.what;
    EXPECT_EQ(boxes_[0].type & MB_ICONMASK, MB_ICONSTOP) << c.what;
    // Every name and the password match the earlier snapshot, so neither OK wrote anything.
    EXPECT_EQ(EmailSection(), before) << c.what;
  }
}

TEST_F(EmailSettingsDialogTest, OkWritesEverythingAndKeepsAnUntouchedPassword) {
  StoreServerAccount();
  // Only the server changes; the other fields are shown from the store. OK also writes "SetViewed"
  // as "1", although the store had not set it.
  ASSERT_TRUE(Run({Text(kServer, "mail.example.net:465"), test::Press(IDOK)}));
  const auto after = EmailSection();
  EXPECT_EQ(after.at("MailSMTPHost"), "mail.example.net:465");
  EXPECT_EQ(after.at("UseMAPI"), "0");
  EXPECT_EQ(after.at("UseSMTPHost"), "1");
  EXPECT_EQ(after.at("SMTPAuthOn"), "1");
  EXPECT_EQ(after.at("SetViewed"), "1");
  EXPECT_EQ(after.at("SMTPSecurity"), "tls");
  EXPECT_EQ(after.at("password"), "old secret");

  // Typing over the placeholder replaces the password with exactly what was typed.
  ASSERT_TRUE(Run({test::Type(kPassword, "n3w pass"), test::Press(IDOK)}));
  EXPECT_EQ(EmailSection().at("password"), "n3w pass");
  // The password field is focused before typing. Type selects all first, so the typed "z" replaces
  // the whole placeholder.
  ASSERT_TRUE(Run({[](HWND d) { SetFocus(GetDlgItem(d, kPassword)); }, test::Type(kPassword, "z"), test::Press(IDOK)}));
  EXPECT_EQ(EmailSection().at("password"), "z") << "the placeholder is never part of a password";
}

TEST_F(EmailSettingsDialogTest, APasswordOverTheStoredLimitIsRefusedNotCut) {
  StoreServerAccount();
  const auto before = EmailSection();
  std::string accents;
  // Each é is 2 bytes in UTF-8, so 60 of them make 120 bytes.
  for (int i = 0; i < 60; ++i) accents += "é";  // 120 bytes
  EXPECT_FALSE(Run({test::Type(kPassword, accents), test::Press(IDOK), test::Press(IDCANCEL)}));
  // Exactly one box appears, the too-long one, and Cancel then leaves the store as it was.
  EXPECT_EQ(Captions(), std::vector<std::string>{kTooLongCaption});
  EXPECT_EQ(EmailSection(), before);

  std::string fits;
  for (int i = 0; i < 59; ++i) fits += "é";
  // 59 × 2 + 1 = 119 bytes is accepted and stored unchanged, so the limit lies between 119 and 120
  // bytes.
  fits += "e";  // 119 bytes
  EXPECT_TRUE(Run({test::Type(kPassword, fits), test::Press(IDOK)}));
  EXPECT_EQ(EmailSection().at("password"), fits);
}

TEST_F(EmailSettingsDialogTest, ChoosingNoSecurityWithALoginWarns) {
  StoreServerAccount();
  // Index 1 is chosen first, then index 3. Only the second choice makes the box appear, and "none"
  // is what gets stored.
  ASSERT_TRUE(Run({test::Choose(kSecurity, 1), test::Choose(kSecurity, 3), test::Press(IDOK)}));
  EXPECT_EQ(Captions(), std::vector<std::string>{kNoSecurityCaption}) << "STARTTLS says nothing, None warns";
  EXPECT_EQ(boxes_[0].type & MB_ICONMASK, MB_ICONWARNING);
  EXPECT_EQ(GetSetting(settings::kEmail, settings::kSmtpSecurity), "none");
  boxes_.clear();
  // Pressing the login box unticks the stored login, so choosing None shows no box.
  ASSERT_TRUE(Run({test::Press(kAuthenticate), test::Choose(kSecurity, 3), test::Press(IDOK)}));
  EXPECT_TRUE(boxes_.empty()) << "no login, nothing to expose";
}

// The test message: sent with the settings as typed, answered in a box, nothing saved.
class TestMessageTest : public EmailSettingsDialogTest {
 protected:
  // Fills the form for a server at 127.0.0.1:port (security: index in the list), presses the test button
  // and cancels the dialog once the answer is shown; answers that answer.
  std::string SendTest(std::uint16_t port, const char* user, const char* password, int security = 0) {
    // The steps end with the test button. Posting Cancel to the box's owner is what closes the
    // dialog once the answer has been shown.
    answer_ = [](const testing::MessageBoxCall& call) {
      if (call.caption == "Test Message") PostMessage(call.owner, WM_COMMAND, IDCANCEL, 0);
      return IDOK;
    };
    std::vector<test::DialogStep> steps = {test::Press(kUseServer), Text(kServer, "127.0.0.1:" + std::to_string(port)),
                                     Text(kReplyTo, "ann@example.org"), test::Press(kTryDirect)};
    // A null user leaves the login unticked and the password untyped.
    if (user) {
      steps.push_back(test::Press(kAuthenticate));
      steps.push_back(Text(kUser, user));
      steps.push_back(test::Type(kPassword, password));
    }
    steps.push_back(test::Choose(kSecurity, security));
    steps.push_back(test::Press(kTestButton));
    const auto before = EmailSection();
    // The dialog is closed by Cancel, never by OK, so Run returns false.
    EXPECT_FALSE(Run(steps));
    EXPECT_EQ(EmailSection(), before) << "the test saves nothing";
    for (const auto& box : boxes_) {
      if (box.caption == "Test Message") return box.text;
    }
    // Returned when no box with the "Test Message" caption was recorded.
    return "<no answer>";
  }
};

TEST_F(TestMessageTest, ASentMessageIsReported) {
  // The script alternates lines the server says with lines it hears. heard[0] is the client's
  // greeting, so MAIL FROM and RCPT TO follow it in slots 1 and 2.
  test::ScriptedServer server({Say("220 hi"), Hear(), Say("250 hi"), Hear(), Say("250 ok"), Hear(), Say("250 ok"), Hear(), Say("354 go"),
                               HearData(), Say("250 queued"), Hear(), Say("221 bye")});
  EXPECT_EQ(SendTest(server.port(), nullptr, nullptr), "The test message was sent to ann@example.org. Check that it arrives.");
  const auto heard = server.Heard();
  ASSERT_GE(heard.size(), 3u);
  // The reply address serves as both sender and recipient of the test message.
  EXPECT_EQ(heard[1], "MAIL FROM:<ann@example.org>");
  EXPECT_EQ(heard[2], "RCPT TO:<ann@example.org>");
  ASSERT_EQ(server.Data().size(), 1u);
  EXPECT_NE(server.Data()[0].find("Subject: Quillo test message"), std::string::npos);
}

TEST_F(TestMessageTest, ARefusedPasswordIsSaidSo) {
  // The server offers AUTH LOGIN, sends two 334 prompts, then refuses the login with 535.
  test::ScriptedServer server({Say("220 hi"), Hear(), Say("250-hi\n250 AUTH LOGIN"), Hear(), Say("334 VXNlcm5hbWU6"), Hear(),
                               Say("334 UGFzc3dvcmQ6"), Hear(), Say("535 5.7.8 bad credentials")});
  // A login over a plain connection only with security "None" (the loopback peer speaks no TLS).
  const std::string answer = SendTest(server.port(), "ann", "wrong", 3);
  // A position of 0 from rfind(text, 0) means the answer begins with that text.
  EXPECT_EQ(answer.rfind("The server refused the user name or password", 0), 0u) << answer;
}

TEST_F(TestMessageTest, AnUnreachableServerIsSaidSo) {
  // The port is one nothing listens on, so the connection fails.
  const std::string answer = SendTest(test::UnusedLoopbackPort(), nullptr, nullptr);
  EXPECT_EQ(answer.rfind("Quillo could not reach the server 127.0.0.1:", 0), 0u) << answer;
}

TEST_F(TestMessageTest, AStoppedTestSaysNothingAndTheNextOneAnswersForItself) {
  // The silent server says nothing for 3000 ms, so the first test is still running when the button
  // is pressed again.
  test::ScriptedServer silent({test::Pause(3000)});
  test::ScriptedServer good({Say("220 hi"), Hear(), Say("250 hi"), Hear(), Say("250 ok"), Hear(), Say("250 ok"), Hear(), Say("354 go"),
                             HearData(), Say("250 queued"), Hear(), Say("221 bye")});
  answer_ = [](const testing::MessageBoxCall& call) {
    if (call.caption == "Test Message") PostMessage(call.owner, WM_COMMAND, IDCANCEL, 0);
    return IDOK;
  };
  std::string statusAfterStop;
  bool runningAfterStop = true;
  EmailSettingsDialog* dialog = nullptr;
  // The first test press starts a test against the silent server and the second press stops it.
  // After the status is read, the server is switched and a third press tests against the good one.
  Run({test::Press(kUseServer), Text(kServer, "127.0.0.1:" + std::to_string(silent.port())), Text(kReplyTo, "ann@example.org"),
       test::Press(kTryDirect), test::Press(kTestButton), test::Press(kTestButton),
       [&](HWND d) {
         statusAfterStop = GetDlgItemText(d, kTestStatus);
         // Reads the dialog object from DWLP_USER to ask whether a test is still running.
         dialog = reinterpret_cast<EmailSettingsDialog*>(GetWindowLongPtr(d, DWLP_USER));
         runningAfterStop = dialog && dialog->TestRunning();
       },
       Text(kServer, "127.0.0.1:" + std::to_string(good.port())), test::Press(kTestButton)});
  EXPECT_EQ(statusAfterStop, "Test stopped.");
  EXPECT_FALSE(runningAfterStop);
  // The stopped test shows no box, so the single answer belongs to the second test.
  ASSERT_EQ(Captions(), std::vector<std::string>{"Test Message"}) << "one answer, for the second test";
  EXPECT_EQ(boxes_[0].text, "The test message was sent to ann@example.org. Check that it arrives.");
}

TEST(TestResultTextTest, EachFailureInOneSentence) {
  SmtpRequest request;
  request.server = "smtp.example.org";
  request.to = request.replyTo = "ann@example.org";
  struct Case {
    int result;
    SendFailure failure;
    const char* begins;
  };
  // Result 0 is described as sent, 1 as stopped and 2 as failed. For a failure the text depends on
  // the stage named in the failure and on its reply code and text.
  const Case cases[] = {
      {0, {}, "The test message was sent to ann@example.org."},
      {1, {}, "The test was stopped"},
      {2, {"connect", 0, ""}, "Quillo could not reach the server smtp.example.org."},
      {2, {"TLS", 0, "certificate verify failed"}, "The certificate of the server smtp.example.org is not trusted"},
      {2, {"TLS", 0, "wrong version number"}, "A secure connection to the server smtp.example.org could not be made"},
      {2, {"AUTH LOGIN", 535, "535 bad"}, "The server refused the user name or password"},
      {2, {"MAIL FROM", 553, "553 not yours"}, "The server refused the reply address ann@example.org as sender"},
      {2, {"RCPT TO", 550, "550 no relay"}, "The server refused the address ann@example.org"},
      {2, {"DATA", 451, "451 later"}, "The test message could not be sent: DATA was answered 451 (451 later)."},
  };
  for (const Case& c : cases) {
    const std::string text = DescribeTestResult(c.result, c.failure, request);
    EXPECT_EQ(text.rfind(c.begins, 0), 0u) << text;
    // Every description is a single sentence ending in a period.
    EXPECT_EQ(text.back(), '.') << text;
  }
}

}  // namespace
}  // namespace quillo
