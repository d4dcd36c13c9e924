/*
 * Tests sending through the local mail system and the way SMTP settings become a request. Scripted
 * sendmail programs record their arguments and input, ignore SIGTERM, or exit cleanly when
 * stopped, so tests can check the piped message, how the exit status is read, the signal state the
 * child starts with, and how a stop request ends the child. Without any sendmail the message is
 * written as a .eml file into an outbox instead. `SendMail` tests use a temporary home for
 * settings and a scripted SMTP server, and check that bad input stops a send before any program
 * runs or any connection is made.
 */
#include "mail/local_mail.h"

#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <thread>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "mail/password_store.h"
#include "mail/send_mail.h"
#include "platform/event.h"
#include "platform/folders.h"
#include "platform/setting_names.h"
#include "platform/settings.h"
#include "tests/mail/scripted_server.h"
#include "tests/support/temp_home.h"

namespace quillo {
namespace {

using testing::HasSubstr;
using testing::Not;

// A stand-in sendmail first on PATH that records its arguments and its input.
class StandInSendmail {
 public:
  // The script writes each argument on its own line to "args" and its whole input to "input", then
  // exits with the given status.
  explicit StandInSendmail(int exitStatus = 0) {
    const std::string script = folder_.File("sendmail");
    test::WriteFileBytes(script, "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + folder_.File("args") + "'\ncat > '" +
                                     folder_.File("input") + "'\nexit " + std::to_string(exitStatus) + "\n");
    ::chmod(script.c_str(), 0755);
    // Puts the script's folder first on PATH, so a lookup by name finds it before any sendmail
    // installed on the machine.
    if (const char* path = std::getenv("PATH")) oldPath_ = path;
    ::setenv("PATH", (folder_.path() + ":" + oldPath_).c_str(), 1);
  }
  ~StandInSendmail() { ::setenv("PATH", oldPath_.c_str(), 1); }
  StandInSendmail(const StandInSendmail&) = delete;
  StandInSendmail& operator=(const StandInSendmail&) = delete;

  std::string path() const { return folder_.File("sendmail"); }
  std::string args() const { return test::ReadFileBytes(folder_.File("args")); }
  std::string input() const { return test::ReadFileBytes(folder_.File("input")); }
  // The args file appears only once the script has run, so its existence shows whether sendmail
  // was started.
  bool ran() const { return std::filesystem::exists(folder_.File("args")); }

 private:
  test::TempFolder folder_;
  std::string oldPath_;
};

// No sendmail anywhere: PATH holds only an empty folder, and the program is given as missing.
LocalMailOptions WithoutSendmail(const std::string& outbox) {
  LocalMailOptions options;
  options.sendmail = "";
  options.outbox = outbox;
  return options;
}

MailRequest Request(const std::string& attachment = {}) {
  // The body has a line holding only a dot, which checks that the message is passed on unchanged.
  MailRequest request{"bob@example.org", "Quillo Voice Message", "Hi\n.\nthere", {}, "me@example.net"};
  if (!attachment.empty()) request.attachments.push_back(attachment);
  return request;
}

TEST(LocalMailTest, PipesTheMessageToSendmailWithoutDotStuffing) {
  StandInSendmail sendmail;
  EXPECT_EQ(FindSendmail(), sendmail.path());
  test::TempFolder files;
  test::WriteFileBytes(files.File("a.wav"), "RIFF....WAVE");
  SendFailure failure;
  ASSERT_TRUE(MapiSend(Request(files.File("a.wav")), nullptr, {}, &failure)) << failure.detail;
  // "-i" keeps a line of a single dot from ending the input, and "--" ends the options before the
  // recipient.
  EXPECT_EQ(sendmail.args(), "-i\n--\nbob@example.org\n");
  const std::string input = sendmail.input();
  EXPECT_THAT(input, HasSubstr("From: me@example.net\nTo: bob@example.org\nSubject: Quillo Voice Message\n"));
  // The body is passed through as is, with LF line ends and the lone dot kept, followed by the
  // MIME boundary.
  EXPECT_THAT(input, HasSubstr("\n\nHi\n.\nthere\n--gc0p4Jq0M2Yt08jU534c0\n"));
  // The attachment's bytes appear base64-encoded on a line of their own.
  EXPECT_THAT(input, HasSubstr("UklGRi4uLi5XQVZF\n"));
  EXPECT_THAT(input, Not(HasSubstr("\r")));
}

TEST(LocalMailTest, SendmailsExitStatusDecides) {
  StandInSendmail sendmail(75);
  SendFailure failure;
  EXPECT_FALSE(MapiSend(Request(), nullptr, {}, &failure));
  EXPECT_TRUE(sendmail.ran());
  // The failure detail includes the exit status sendmail returned.
  EXPECT_THAT(failure.detail, HasSubstr("75"));
}

TEST(LocalMailTest, WithoutSendmailTheMessageGoesIntoTheOutbox) {
  test::TempFolder outbox;
  // FindSendmail may find the machine's own; the test makes sure none is used.
  LocalMailOptions options = WithoutSendmail(outbox.File("Outbox"));
  const char* path = std::getenv("PATH");
  const std::string oldPath = path ? path : "";
  ::setenv("PATH", outbox.path().c_str(), 1);
  const bool systemSendmail = !FindSendmail().empty();
  bool sent = false;
  if (!systemSendmail) sent = MapiSend(Request(), nullptr, options);
  ::setenv("PATH", oldPath.c_str(), 1);
  if (systemSendmail) GTEST_SKIP() << "this machine has a sendmail of its own";
  ASSERT_TRUE(sent);
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(outbox.File("Outbox"))) files.push_back(entry.path());
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].extension(), ".eml");
  const std::string message = test::ReadFileBytes(files[0]);
  // The outbox file uses CRLF line ends, unlike the piped form.
  EXPECT_THAT(message, HasSubstr("\r\nFrom: me@example.net\r\nTo: bob@example.org\r\n"));
  // The message ends right after the body, with no line end added.
  EXPECT_TRUE(message.ends_with("\r\n\r\nHi\r\n.\r\nthere"));
}

// A sendmail of our own script, run by path.
class ScriptSendmail {
 public:
  // The script is run by its full path, not found on PATH.
  explicit ScriptSendmail(const std::string& body) {
    test::WriteFileBytes(path(), "#!/bin/sh\n" + body);
    ::chmod(path().c_str(), 0755);
  }
  std::string path() const { return folder_.File("sendmail"); }
  std::string File(const char* name) const { return folder_.File(name); }

 private:
  test::TempFolder folder_;
};

TEST(LocalMailTest, SendmailStartsWithNoBlockedOrIgnoredSignals) {
  // The shell itself blocks signals while it waits for a child: look at the state it was started
  // with, from a program that replaces it.
  ScriptSendmail sendmail("cat > /dev/null\nexec grep -E '^Sig(Blk|Ign)' /proc/self/status > \"${0%/*}/signals\"\n");
  // The delivery worker blocks SIGINT and SIGTERM; an ignored signal would be inherited as well.
  sigset_t blocked;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGINT);
  sigaddset(&blocked, SIGTERM);
  sigset_t old;
  ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, &blocked, &old), 0);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction oldUsr1 {};
  ::sigaction(SIGUSR1, &ignore, &oldUsr1);
  LocalMailOptions options;
  options.sendmail = sendmail.path();
  SendFailure failure;
  const bool sent = MapiSend(Request(), nullptr, options, &failure);
  ::sigaction(SIGUSR1, &oldUsr1, nullptr);
  ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
  ASSERT_TRUE(sent) << failure.detail;
  const std::string signals = test::ReadFileBytes(sendmail.File("signals"));
  EXPECT_THAT(signals, HasSubstr("SigBlk:\t0000000000000000\n"));
  const std::size_t ign = signals.find("SigIgn:\t");
  ASSERT_NE(ign, std::string::npos);
  // "SigIgn:\t" is 8 characters long and the mask after it has 16 hex digits; signal n is bit n−1
  // of it.
  const unsigned long long ignored = std::stoull(signals.substr(ign + 8, 16), nullptr, 16);
  EXPECT_EQ(ignored & (1ull << (SIGUSR1 - 1)), 0u) << signals;
}

// Sets the event after `ms` on a thread of its own.
class LateStop {
 public:
  // `event` is declared before `thread_` and so exists before the thread starts.
  explicit LateStop(int ms) : thread_([this, ms] {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    event.Set();
  }) {}
  // The destructor waits for the thread, so it never outlives `event`.
  ~LateStop() { thread_.join(); }
  Event event;

 private:
  std::thread thread_;
};

TEST(LocalMailTest, ASendmailThatIgnoresSigtermIsKilledAfterTheGrace) {
  // A disposition set to ignore survives exec, so the sleep also ignores SIGTERM and only a kill
  // after the grace period ends it.
  ScriptSendmail sendmail("trap '' TERM\ncat > /dev/null\nexec sleep 30\n");
  LocalMailOptions options;
  options.sendmail = sendmail.path();
  options.graceMs = 300;
  SendFailure failure;
  const auto started = std::chrono::steady_clock::now();
  LateStop stop(300);
  EXPECT_FALSE(MapiSend(Request(), &stop.event, options, &failure));
  // Stop at 300 ms plus a 300 ms grace must end the send well before the script's 30-second sleep.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3));
  EXPECT_EQ(failure.detail, "stopped");
}

TEST(LocalMailTest, AStopAfterSendmailTookTheMessageCountsAsDelivered) {
  // This sendmail has the message and, told to end, says it has taken it.
  ScriptSendmail sendmail("cat > /dev/null\ntrap 'exit 0' TERM\nsleep 20 &\nwait\n");
  LocalMailOptions options;
  options.sendmail = sendmail.path();
  options.graceMs = 2000;
  SendFailure failure;
  LateStop stop(300);
  // The zero exit status after the stop is taken as delivery.
  EXPECT_TRUE(MapiSend(Request(), &stop.event, options, &failure)) << failure.detail;
}

TEST(LocalMailTest, RecipientsBecomeArgumentsAfterTheEndOfOptions) {
  StandInSendmail sendmail;
  MailRequest request = Request();
  request.to = "Anna <anna@example.org>; bo@example.org";
  ASSERT_TRUE(MapiSend(request, nullptr, {}));
  // Display names are dropped from the arguments, and each address becomes its own argument after
  // "--".
  EXPECT_EQ(sendmail.args(), "-i\n--\nanna@example.org\nbo@example.org\n");
  // In the To header the list is rewritten with commas, keeping the display name.
  EXPECT_THAT(sendmail.input(), HasSubstr("\nTo: Anna <anna@example.org>, bo@example.org\n"));
  // A second scripted sendmail goes first on PATH, so its `ran()` shows whether the refused
  // request reached it.
  StandInSendmail refused;
  request.to = "-oQ/tmp/x@example.org";
  SendFailure failure;
  // An address starting with '-' is refused at the recipient step, before sendmail is started.
  EXPECT_FALSE(MapiSend(request, nullptr, {}, &failure));
  EXPECT_FALSE(refused.ran());
  EXPECT_EQ(failure.step, "recipient");
}

class SendMailTest : public testing::Test {
 protected:
  test::TempHome home_;
};

TEST_F(SendMailTest, WithoutUseMapiTheLocalMailSystemIsUsed) {
  StandInSendmail sendmail;
  EXPECT_EQ(SendMail(Request(), nullptr), 0);
  EXPECT_THAT(sendmail.input(), HasSubstr("To: bob@example.org"));

  // Both the unset setting and "yes" lead to the local mail system here.
  SetSetting(settings::kEmail, settings::kUseMapi, "yes");
  StandInSendmail again;
  EXPECT_EQ(SendMail(Request(), nullptr), 0);
  EXPECT_TRUE(again.ran());
}

TEST_F(SendMailTest, SmtpSettingsReachTheServer) {
  // The server alternates its scripted replies with the lines it hears; the data is recorded as
  // the single line "<message>".
  test::ScriptedServer server({test::Say("220 hi"), test::Hear(), test::Say("250 hi"), test::Hear(),
                               test::Say("334 VXNlcm5hbWU6"), test::Hear(), test::Say("334 UGFzc3dvcmQ6"),
                               test::Hear(), test::Say("235 ok"), test::Hear(), test::Say("250 ok"), test::Hear(),
                               test::Say("250 ok"), test::Hear(), test::Say("354 go"), test::HearData(),
                               test::Say("250 ok"), test::Hear(), test::Say("221 bye")});
  SetSetting(settings::kEmail, settings::kUseMapi, "0");
  SetSetting(settings::kEmail, settings::kMailSmtpHost, server.address());
  SetSetting(settings::kEmail, settings::kSmtpAuthOn, "1");
  SetSetting(settings::kEmail, settings::kSmtpUserName, "alice");
  // Security "none" keeps the exchange in plain text, so the scripted replies match it line by
  // line.
  SetSetting(settings::kEmail, "SMTPSecurity", "none");
  SetSmtpPassword("pw");
  MailOptions options;
  options.smtp.localName = "client.test";
  EXPECT_EQ(SendMail(Request(), nullptr, options), 0);
  // After AUTH LOGIN the user name and password are each sent as an encoded line of their own.
  EXPECT_THAT(server.Heard(), testing::ElementsAre("EHLO client.test", "AUTH LOGIN", "YWxpY2U=", "cHc=",
                                                   "MAIL FROM:<me@example.net>", "RCPT TO:<bob@example.org>", "DATA",
                                                   "<message>", "QUIT"));
}

TEST_F(SendMailTest, SettingsMakeTheSmtpRequest) {
  const auto email = [](const char* name, const char* value) { SetSetting(settings::kEmail, name, value); };
  email(settings::kMailSmtpHost, "mail.isp.com:587");
  email(settings::kSmtpUserName, "alice");
  SetSmtpPassword("pw");
  SmtpRequest request = SmtpRequestFromSettings(Request());
  EXPECT_EQ(request.server, "mail.isp.com:587");
  // Without "SMTPAuthOn" the stored user and password are not put into the request.
  EXPECT_EQ(request.user, "");  // "SMTPAuthOn" missing: off
  EXPECT_EQ(request.password, "");
  EXPECT_TRUE(request.sendDirect);
  EXPECT_EQ(request.security, SmtpSecurity::kAuto);
  EXPECT_EQ(request.replyTo, "me@example.net");

  email(settings::kSmtpAuthOn, "1");
  email(settings::kSendDirect, "0");
  email("SMTPSecurity", "starttls");
  email("SMTPCAFile", "/etc/ca.pem");
  request = SmtpRequestFromSettings(Request());
  EXPECT_EQ(request.user, "alice");
  EXPECT_EQ(request.password, "pw");
  EXPECT_FALSE(request.sendDirect);
  EXPECT_EQ(request.security, SmtpSecurity::kStartTls);
  EXPECT_EQ(request.caFile, "/etc/ca.pem");
  // "~/" is the user's home, as in a shell; nothing else is changed.
  const char* savedHome = std::getenv("HOME");
  const std::string restoreHome = savedHome ? savedHome : "";
  ::setenv("HOME", "/home/alice/", 1);
  for (const auto& [stored, used] : std::vector<std::pair<std::string, std::string>>{
           {"~/certs/ca.pem", "/home/alice/certs/ca.pem"},
           {"~", "/home/alice/"},
           {"~bob/ca.pem", "~bob/ca.pem"},
           {"/srv/~/ca.pem", "/srv/~/ca.pem"}}) {
    email("SMTPCAFile", stored.c_str());
    EXPECT_EQ(SmtpRequestFromSettings(Request()).caFile, used) << stored;
  }
  if (savedHome) {
    ::setenv("HOME", restoreHome.c_str(), 1);
  } else {
    ::unsetenv("HOME");
  }

  // No server: direct sending only, whatever "SendDirect" says.
  email(settings::kUseSmtpHost, "0");
  request = SmtpRequestFromSettings(Request());
  EXPECT_EQ(request.server, "");
  EXPECT_TRUE(request.sendDirect);
}

TEST_F(SendMailTest, ControlCharactersStopTheSendBeforeAnythingGoesOut) {
  StandInSendmail sendmail;
  // The scripted server waits for a client; a send that got past the check would connect to it.
  test::ScriptedServer server({test::Say("220 hi"), test::Hear()});
  test::TempFolder files;
  const std::string badName = files.File("a\nb.wav");
  test::WriteFileBytes(badName, "x");
  // Every bad request is tried on the local path and then on the SMTP path.
  for (const bool smtp : {false, true}) {
    SetSetting(settings::kEmail, settings::kUseMapi, smtp ? "0" : "1");
    SetSetting(settings::kEmail, settings::kMailSmtpHost, server.address());
    std::vector<MailRequest> requests(5, Request());
    // Control characters in the recipients, subject, reply address or an attachment's name each
    // fail the send at the check step with result 2.
    requests[0].to = "bob@example.org>\r\nRCPT TO:<eve@evil.example";
    requests[1].subject = "Hi\r\nBcc: eve@evil.example";
    requests[2].replyTo = "me@example.net\nX: y";
    requests[3].to = "bob@example.org\x01";
    requests[4].attachments = {badName};
    for (const MailRequest& request : requests) {
      SendFailure failure;
      EXPECT_EQ(SendMail(request, nullptr, {}, &failure), 2);
      EXPECT_EQ(failure.step, "check");
    }
  }
  EXPECT_FALSE(sendmail.ran());
  // Nothing was piped and no connection was made, so the check runs before either way of sending.
  EXPECT_EQ(server.connections(), 0);
}

TEST_F(SendMailTest, AMissingAttachmentFailsBeforeSending) {
  StandInSendmail sendmail;
  MailRequest request = Request();
  request.attachments = {home_.path() + "/missing.wav"};
  SendFailure failure;
  // A missing attachment fails with result 2 at the attachment step, and sendmail is never
  // started.
  EXPECT_EQ(SendMail(request, nullptr, {}, &failure), 2);
  EXPECT_EQ(failure.step, "attachment");
  EXPECT_FALSE(sendmail.ran());
}

}  // namespace
}  // namespace quillo
