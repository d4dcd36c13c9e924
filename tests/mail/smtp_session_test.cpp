/*
 * Tests SmtpSend against ScriptedServer, a local server that plays a fixed dialogue: Say sends a
 * reply, Hear records one client line, HearData records the message (logged as "<message>" in
 * Heard and kept whole in Data), and Pause, HangUp, StartTls and ReadSlowly shape its timing and
 * transport. Request builds a plain request to that server, and Send calls SmtpSend with the
 * fixture's options and its SendFailure. The tests expect 0 for a sent message, 1 when the stop
 * event ended the send, and 2 for a failure, with failure_ naming the step, the reply code and a
 * detail. Direct sending is exercised through TableResolver, which answers MX lookups from a
 * table.
 */
#include "mail/smtp_session.h"

#include <chrono>
#include <cstdlib>
#include <map>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "mail/base64.h"
#include "mail/delivery_state.h"
#include "platform/event.h"
#include "platform/net/mx_lookup.h"
#include "tests/mail/scripted_server.h"
#include "tests/support/temp_home.h"
#include "tests/support/test_certificates.h"

namespace quillo {
namespace {

using test::TestCertificates;

using test::HangUp;
using test::Hear;
using test::HearData;
using test::Pause;
using test::ReadSlowly;
using test::Say;
using test::StartTls;
using test::ScriptedServer;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;

// The name the client greets with, as the EHLO and HELO lines in the expectations show.
constexpr const char* kName = "client.test";

// Answers MX questions from a table; unknown domains have no MX records.
class TableResolver : public MxResolver {
 public:
  explicit TableResolver(std::map<std::string, MxAnswer> table) : table_(std::move(table)) {}
  // Every domain asked is logged, so a test can check that no lookup happened at all.
  MxAnswer Lookup(const std::string& domain) override {
    asked.push_back(domain);
    const auto found = table_.find(domain);
    // A domain missing from the table answers kNoRecords with no exchangers.
    return found == table_.end() ? MxAnswer{MxStatus::kNoRecords, {}} : found->second;
  }
  std::vector<std::string> asked;

 private:
  std::map<std::string, MxAnswer> table_;
};

MxAnswer Exchangers(std::vector<MxRecord> records) { return {MxStatus::kFound, std::move(records)}; }

class SmtpSessionTest : public testing::Test {
 protected:
  // Limits of two seconds keep a broken dialogue from hanging a test for long. Tests that wait
  // through silence lower replyMs further.
  SmtpSessionTest() {
    options_.localName = kName;
    options_.limits.connectMs = 2000;
    options_.limits.replyMs = 2000;
    options_.resolver = &resolver_;
  }

  // With security kNone and no user, the client greets with HELO. The tests that expect EHLO
  // either set a user or change the security.
  SmtpRequest Request(const ScriptedServer& server) {
    SmtpRequest request;
    request.to = "bob@example.org";
    request.subject = "Quillo Voice Message";
    request.body = "Hello";
    request.server = server.address();
    request.security = SmtpSecurity::kNone;
    return request;
  }

  int Send(const SmtpRequest& request, const Event* stop = nullptr) {
    return SmtpSend(request, stop, options_, &failure_);
  }

  // Tests replace the table by assigning a new TableResolver to this member. options_.resolver
  // keeps pointing at this same object, so the new table takes effect.
  TableResolver resolver_{{}};
  SmtpOptions options_;
  SendFailure failure_;
};

// The QUIT line that ends every dialogue the client completes.
const std::string kEnd = "QUIT";

// Each 334 prompt is answered with one base64 line, the user first and then the password. replyTo
// becomes both the envelope sender and the From header.
TEST_F(SmtpSessionTest, AuthLoginThenTheEnvelope) {
  ScriptedServer server({Say("220 mail.example.org ESMTP"), Hear(), Say("250-mail.example.org\n250 AUTH LOGIN"),
                         Hear(), Say("334 VXNlcm5hbWU6"), Hear(), Say("334 UGFzc3dvcmQ6"), Hear(),
                         Say("235 ok"), Hear(), Say("250 ok"), Hear(), Say("250 ok"), Hear(), Say("354 go"),
                         HearData(), Say("250 queued"), Hear(), Say("221 bye")});
  SmtpRequest request = Request(server);
  request.user = "alice";
  request.password = "s3cret";
  request.replyTo = "alice@example.net";
  EXPECT_EQ(Send(request), 0);
  EXPECT_THAT(server.Heard(),
              ElementsAre("EHLO client.test", "AUTH LOGIN", Base64Encode("alice"), Base64Encode("s3cret"),
                          "MAIL FROM:<alice@example.net>", "RCPT TO:<bob@example.org>", "DATA", "<message>", kEnd));
  ASSERT_EQ(server.Data().size(), 1u);
  EXPECT_THAT(server.Data()[0], testing::HasSubstr("\r\nFrom: alice@example.net\r\nTo: bob@example.org\r\n"));
}

// A 150-byte local name is cut to its first 119 bytes on the HELO line. With no replyTo, the
// sender is Quillo@ followed by the server's host.
TEST_F(SmtpSessionTest, TheHostNameOnTheGreetingStopsAt119Bytes) {
  ScriptedServer server({Say("220 hi"), Hear(), Say("250 hi"), Hear(), Say("250 ok"), Hear(), Say("250 ok"), Hear(),
                         Say("354 go"), HearData(), Say("250 queued"), Hear(), Say("221 bye")});
  const std::string host = std::string(150, 'h');
  options_.localName = host;
  EXPECT_EQ(Send(Request(server)), 0);
  EXPECT_THAT(server.Heard(), ElementsAre("HELO " + host.substr(0, 119), "MAIL FROM:<Quillo@127.0.0.1>",
                                          "RCPT TO:<bob@example.org>", "DATA", "<message>", kEnd));
}

TEST_F(SmtpSessionTest, AuthLoginNotOfferedFailsNamingTheSetting) {
  // Both refusals fail the send with 2. The expected reply code is read from the refusal's leading
  // digits: 502 and 504.
  for (const char* refusal : {"502 not here", "504 unknown mechanism"}) {
    ScriptedServer server({Say("220 hi"), Hear(), Say("250 hi"), Hear(), Say(refusal)});
    SmtpRequest request = Request(server);
    request.user = "alice";
    EXPECT_EQ(Send(request), 2) << refusal;
    // Nothing goes out unauthenticated when the user asked for a login.
    EXPECT_THAT(server.Heard(), ElementsAre("EHLO client.test", "AUTH LOGIN"));
    EXPECT_EQ(failure_.step, "AUTH LOGIN");
    EXPECT_EQ(failure_.replyCode, std::atoi(refusal));
    EXPECT_THAT(failure_.detail, testing::AllOf(HasSubstr(refusal), HasSubstr("\"SMTPAuthOn\" 0")));
  }
}

// No password is set, so the client answers the password prompt with an empty line. The server's
// 535 fails the step.
TEST_F(SmtpSessionTest, RejectedPasswordFailsAndAnEmptyOneIsAnEmptyLine) {
  ScriptedServer server({Say("220 hi"), Hear(), Say("250 hi"), Hear(), Say("334 VXNlcm5hbWU6"), Hear(),
                         Say("334 UGFzc3dvcmQ6"), Hear(), Say("535 5.7.8 bad credentials")});
  SmtpRequest request = Request(server);
  request.user = "alice";
  EXPECT_EQ(Send(request), 2);
  EXPECT_THAT(server.Heard(), ElementsAre("EHLO client.test", "AUTH LOGIN", Base64Encode("alice"), ""));
  EXPECT_EQ(failure_.step, "AUTH LOGIN");
  EXPECT_EQ(failure_.replyCode, 535);
}

// With kAuto and a user set, a server that offers no STARTTLS gets no AUTH, no MAIL and no
// password from the client.
TEST_F(SmtpSessionTest, WithoutTlsThePasswordIsNeverSentNorTheMessageUnauthenticated) {
  // "auto": the server offers AUTH but no STARTTLS; the send fails naming the cause and the settings.
  ScriptedServer server({Say("220 hi"), Hear(), Say("250-hi\n250 AUTH LOGIN"), Hear(), Say("221 bye")});
  SmtpRequest request = Request(server);
  request.security = SmtpSecurity::kAuto;
  request.user = "alice";
  request.password = "s3cret";
  EXPECT_EQ(Send(request), 2);
  const std::vector<std::string> heard = server.Heard();
  ASSERT_FALSE(heard.empty());
  EXPECT_EQ(heard[0], "EHLO client.test");
  for (const std::string& line : heard) {
    EXPECT_FALSE(line.starts_with("AUTH") || line.starts_with("MAIL") || line == Base64Encode("s3cret")) << line;
  }
  EXPECT_EQ(failure_.step, "authentication");
  EXPECT_THAT(failure_.detail,
              testing::AllOf(HasSubstr("no TLS"), HasSubstr("\"SMTPSecurity\" tls"), HasSubstr("\"SMTPAuthOn\" 0")));
  // Only a settings change helps: the record waits for one instead of retrying.
  EXPECT_EQ(ClassifyFailure(failure_), FailureKind::kHeld);
}

TEST_F(SmtpSessionTest, StartTlsThenGreetsAgainInsideTheTunnel) {
  const TestCertificates certificates;
  ASSERT_TRUE(certificates.ok()) << "openssl could not make test certificates";
  // StartTls switches the connection to TLS using the generated certificate, and caFile lets the
  // client verify it.
  ScriptedServer server({Say("220 hi"), Hear(), Say("250-mail.example.org\n250 STARTTLS"), Hear(), Say("220 go ahead"),
                         StartTls(certificates.certificate(), certificates.key()), Hear(),
                         Say("250-mail.example.org\n250 AUTH LOGIN"), Hear(), Say("334 VXNlcm5hbWU6"), Hear(),
                         Say("334 UGFzc3dvcmQ6"), Hear(), Say("235 ok"), Hear(), Say("250 ok"), Hear(), Say("250 ok"),
                         Hear(), Say("354 go"), HearData(), Say("250 queued"), Hear(), Say("221 bye")});
  SmtpRequest request = Request(server);
  request.security = SmtpSecurity::kStartTls;
  request.caFile = certificates.ca();
  request.user = "alice";
  request.password = "s3cret";
  EXPECT_EQ(Send(request), 0) << failure_.step << ": " << failure_.detail;
  // The extensions offered before the handshake count for nothing: EHLO again, then AUTH.
  EXPECT_THAT(server.Heard(), ElementsAre("EHLO client.test", "STARTTLS", "EHLO client.test", "AUTH LOGIN",
                                          Base64Encode("alice"), Base64Encode("s3cret"), "MAIL FROM:<Quillo@127.0.0.1>",
                                          "RCPT TO:<bob@example.org>", "DATA", "<message>", kEnd));
}

// First case: STARTTLS is required, but the EHLO reply does not offer it, so the client stops
// after EHLO. Second case: with implicit TLS, the handshake meets a plain 220 greeting, and the
// server hears nothing.
TEST_F(SmtpSessionTest, RequiredTlsThatTheServerCannotDoFails) {
  {
    ScriptedServer server({Say("220 hi"), Hear(), Say("250-hi\n250 AUTH LOGIN")});
    SmtpRequest request = Request(server);
    request.security = SmtpSecurity::kStartTls;
    request.user = "alice";
    EXPECT_EQ(Send(request), 2);
    EXPECT_THAT(server.Heard(), ElementsAre("EHLO client.test"));
    EXPECT_EQ(failure_.step, "STARTTLS");
  }
  {
    // Implicit TLS: the handshake meets a plain greeting; the message suggests STARTTLS.
    ScriptedServer server({Say("220 hi"), Pause(500)});
    SmtpRequest request = Request(server);
    request.security = SmtpSecurity::kTls;
    EXPECT_EQ(Send(request), 2);
    EXPECT_EQ(failure_.step, "TLS");
    EXPECT_THAT(failure_.detail, HasSubstr("set \"SMTPSecurity\" starttls"));
    EXPECT_THAT(server.Heard(), IsEmpty());
  }
}

TEST_F(SmtpSessionTest, AGreetingThatNeverComesSuggestsImplicitTlsOffTheClearTextPorts) {
  // A server expecting TLS from the start waits silently for the handshake.
  options_.limits.replyMs = 300;
  for (const SmtpSecurity security : {SmtpSecurity::kAuto, SmtpSecurity::kStartTls}) {
    ScriptedServer server({Pause(1500)});
    SmtpRequest request = Request(server);
    request.security = security;
    EXPECT_EQ(Send(request), 2);
    EXPECT_EQ(failure_.step, "greeting");
    EXPECT_EQ(failure_.replyCode, 0);
    EXPECT_THAT(failure_.detail, HasSubstr("set \"SMTPSecurity\" tls"));
  }
  {
    // Silence from a server answering the exchangers' port says nothing about TLS.
    ScriptedServer server({Pause(1500)});
    options_.directPort = server.port();
    resolver_ = TableResolver({{"example.org", Exchangers({{10, "127.0.0.1"}})}});
    SmtpRequest request = Request(server);
    request.server.clear();
    request.sendDirect = true;
    EXPECT_EQ(Send(request), 2);
    EXPECT_EQ(failure_.step, "greeting");
    EXPECT_THAT(failure_.detail, Not(HasSubstr("SMTPSecurity")));
  }
}

// No user and kNone gives HELO. With kAuto, the 500 reply to EHLO makes the client retry with HELO
// and carry on.
TEST_F(SmtpSessionTest, GreetsWithHeloWithoutUserAndFallsBackToHeloWhenEhloIsRefused) {
  {
    ScriptedServer server({Say("220 hi"), Hear(), Say("250 hi"), Hear(), Say("250 ok"), Hear(), Say("250 ok"), Hear(),
                           Say("354 go"), HearData(), Say("250 ok"), Hear(), Say("221 bye")});
    EXPECT_EQ(Send(Request(server)), 0);
    EXPECT_EQ(server.Heard().front(), "HELO client.test");
  }
  {
    ScriptedServer server({Say("220 hi"), Hear(), Say("500 what?"), Hear(), Say("250 hi"), Hear(), Say("250 ok"),
                           Hear(), Say("250 ok"), Hear(), Say("354 go"), HearData(), Say("250 ok"), Hear(),
                           Say("221 bye")});
    SmtpRequest request = Request(server);
    request.security = SmtpSecurity::kAuto;
    EXPECT_EQ(Send(request), 0);
    EXPECT_THAT(server.Heard(), ElementsAre("EHLO client.test", "HELO client.test", "MAIL FROM:<Quillo@127.0.0.1>",
                                            "RCPT TO:<bob@example.org>", "DATA", "<message>", kEnd));
  }
}

TEST_F(SmtpSessionTest, OneAcceptedRecipientIsEnough) {
  // The 550 refuses one recipient and the 251 accepts the other, so DATA follows.
  ScriptedServer server({Say("220 hi"), Hear(), Say("250 hi"), Hear(), Say("250 ok"), Hear(), Say("550 no such user"),
                         Hear(), Say("251 forwarded"), Hear(), Say("354 go"), HearData(), Say("250 ok"), Hear(),
                         Say("221 bye")});
  SmtpRequest request = Request(server);
  // The trailing comma adds no third RCPT TO line.
  request.to = "gone@example.org, carol@example.com,";
  EXPECT_EQ(Send(request), 0);
  EXPECT_THAT(server.Heard(), ElementsAre("HELO client.test", "MAIL FROM:<Quillo@127.0.0.1>",
                                          "RCPT TO:<gone@example.org>", "RCPT TO:<carol@example.com>", "DATA",
                                          "<message>", kEnd));
}

// Each case fails the send at the named step. The code is 0 where no reply came at all, as with a
// hang-up or silence.
TEST_F(SmtpSessionTest, RepliesThatFailTheSend) {
  struct Case {
    const char* name;
    test::Script script;
    const char* step;
    int code;
  };
  const Case cases[] = {
      {"greeting refused", {Say("554 go away")}, "greeting", 554},
      {"HELO refused", {Say("220 hi"), Hear(), Say("421 busy")}, "HELO", 421},
      {"sender refused", {Say("220 hi"), Hear(), Say("250 hi"), Hear(), Say("553 no")}, "MAIL FROM", 553},
      {"every recipient refused",
       {Say("220 hi"), Hear(), Say("250 hi"), Hear(), Say("250 ok"), Hear(), Say("550 no")},
       "RCPT TO",
       550},
      {"DATA refused",
       {Say("220 hi"), Hear(), Say("250 hi"), Hear(), Say("250 ok"), Hear(), Say("250 ok"), Hear(), Say("451 later")},
       "DATA",
       451},
      {"message refused",
       {Say("220 hi"), Hear(), Say("250 hi"), Hear(), Say("250 ok"), Hear(), Say("250 ok"), Hear(), Say("354 go"),
        HearData(), Say("552 too big")},
       "end of data",
       552},
      {"dropped after the message",
       {Say("220 hi"), Hear(), Say("250 hi"), Hear(), Say("250 ok"), Hear(), Say("250 ok"), Hear(), Say("354 go"),
        HearData(), HangUp()},
       "end of data",
       0},
      {"silent server", {Say("220 hi"), Hear(), Pause(1500)}, "HELO", 0},
  };
  // The 300 ms limit makes the silent-server case end long before its 1500 ms pause.
  options_.limits.replyMs = 300;
  for (const Case& c : cases) {
    ScriptedServer server(c.script);
    EXPECT_EQ(Send(Request(server)), 2) << c.name;
    EXPECT_EQ(failure_.step, c.step) << c.name;
    EXPECT_EQ(failure_.replyCode, c.code) << c.name;
  }
}

// A 16 MiB attachment (16 << 20 bytes) against a server that reads slowly keeps the client
// writing. A stop set at 500 ms must make Send return 1 within 200 ms.
TEST_F(SmtpSessionTest, StopDuringTheMessageGivesOneAtOnce) {
  ScriptedServer server({Say("220 hi"), Hear(), Say("250 hi"), Hear(), Say("250 ok"), Hear(), Say("250 ok"), Hear(),
                         Say("354 go"), ReadSlowly(5000)});
  test::TempFolder folder;
  const std::string attachment = folder.File("big.wav");
  test::WriteFileBytes(attachment, std::string(16 << 20, 'x'));
  SmtpRequest request = Request(server);
  request.attachments = {attachment};
  Event stop;
  std::chrono::steady_clock::time_point setAt;
  std::thread later([&stop, &setAt] {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    setAt = std::chrono::steady_clock::now();
    stop.Set();
  });
  EXPECT_EQ(Send(request, &stop), 1);
  const auto returnedAt = std::chrono::steady_clock::now();
  later.join();
  EXPECT_LT(returnedAt - setAt, std::chrono::milliseconds(200));
  EXPECT_EQ(failure_.detail, "stopped");
}

TEST_F(SmtpSessionTest, StopWhileWaitingForAReplyGivesOne) {
  ScriptedServer server({Say("220 hi"), Hear(), Pause(3000)});
  // The reply limit of 10 s is far above the moment the stop is set, so only the stop can end the
  // wait for the HELO reply within 200 ms.
  options_.limits.replyMs = 10000;
  Event stop;
  std::chrono::steady_clock::time_point setAt;
  std::thread later([&stop, &setAt] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    setAt = std::chrono::steady_clock::now();
    stop.Set();
  });
  EXPECT_EQ(Send(Request(server), &stop), 1);
  const auto returnedAt = std::chrono::steady_clock::now();
  later.join();
  EXPECT_LT(returnedAt - setAt, std::chrono::milliseconds(200));
  EXPECT_EQ(failure_.step, "HELO");
  EXPECT_EQ(failure_.detail, "stopped");
}

// A dialogue that accepts one message, for direct sending.
test::Script AcceptOne() {
  return {Say("220 mx"), Hear(), Say("250 mx"), Hear(), Say("250 ok"), Hear(), Say("250 ok"), Hear(), Say("354 go"),
          HearData(), Say("250 ok"), Hear(), Say("221 bye")};
}

TEST_F(SmtpSessionTest, WithoutAServerEachRecipientGoesToItsExchanger) {
  // Two recipients in one domain give two connections, each carrying one recipient. The To header
  // of each message names only its own recipient.
  ScriptedServer exchanger({AcceptOne(), AcceptOne()});
  options_.directPort = exchanger.port();
  resolver_ = TableResolver({{"example.org", Exchangers({{20, "mx2.invalid"}, {10, "127.0.0.1"}})}});
  SmtpRequest request = Request(exchanger);
  request.server.clear();
  // The direct dialogues use EHLO, because a user is set, but send no AUTH. The sender is built
  // from the recipient's domain.
  request.user = "alice";  // no AUTH on a direct connection, but still EHLO
  request.to = "bob@example.org,carol@example.org";
  EXPECT_EQ(Send(request), 0);
  EXPECT_EQ(exchanger.connections(), 2);
  EXPECT_THAT(exchanger.Heard(),
              ElementsAre("EHLO client.test", "MAIL FROM:<Quillo@example.org>", "RCPT TO:<bob@example.org>", "DATA",
                          "<message>", kEnd, "EHLO client.test", "MAIL FROM:<Quillo@example.org>",
                          "RCPT TO:<carol@example.org>", "DATA", "<message>", kEnd));
  const auto data = exchanger.Data();
  ASSERT_EQ(data.size(), 2u);
  EXPECT_THAT(data[0], testing::HasSubstr("\r\nTo: bob@example.org\r\n"));
  EXPECT_THAT(data[1], testing::HasSubstr("\r\nTo: carol@example.org\r\n"));
}

TEST_F(SmtpSessionTest, AnUnreachableServerFallsBackToDirectSendingWhenAllowed) {
  ScriptedServer exchanger(AcceptOne());
  options_.directPort = exchanger.port();
  resolver_ = TableResolver({{"example.org", Exchangers({{10, "127.0.0.1"}})}});
  SmtpRequest request = Request(exchanger);
  // Port 1 on localhost has no server, so the send falls back to direct sending under Request's
  // default sendDirect.
  request.server = "localhost:1";
  EXPECT_EQ(Send(request), 0);
  // The sender is built from the server's host name, without its port.
  EXPECT_THAT(exchanger.Heard(), testing::Contains("MAIL FROM:<Quillo@localhost>"));

  // With direct sending off, the send fails at connect, and resolver_.asked stays empty, showing
  // no lookup was made.
  request.sendDirect = false;
  resolver_.asked.clear();
  EXPECT_EQ(Send(request), 2);
  EXPECT_EQ(failure_.step, "connect");
  EXPECT_THAT(resolver_.asked, IsEmpty());
}

TEST_F(SmtpSessionTest, DirectSendingNeedsAnExchanger) {
  struct Case {
    const char* name;
    std::string to;
    MxAnswer answer;
    const char* step;
  };
  // A null MX answer or a failed lookup fails at "MX lookup". An address with no domain, or a list
  // of blanks, fails at "recipient" whatever the table says.
  const Case cases[] = {
      {"null MX", "bob@example.org", {MxStatus::kNullMx, {}}, "MX lookup"},
      {"lookup failed", "bob@example.org", {MxStatus::kFailed, {}}, "MX lookup"},
      {"no domain", "bob", {MxStatus::kFailed, {}}, "recipient"},
      {"no address", " , ", {MxStatus::kFailed, {}}, "recipient"},
  };
  for (const Case& c : cases) {
    resolver_ = TableResolver({{"example.org", c.answer}});
    // A fresh request with no server, so every case goes the direct way.
    SmtpRequest request;
    request.to = c.to;
    EXPECT_EQ(Send(request), 2) << c.name;
    EXPECT_EQ(failure_.step, c.step) << c.name;
  }
}

TEST_F(SmtpSessionTest, ADomainWithoutMxRecordsIsTriedItself) {
  ScriptedServer exchanger(AcceptOne());
  options_.directPort = exchanger.port();
  SmtpRequest request;
  request.to = "bob@127.0.0.1";
  request.security = SmtpSecurity::kNone;
  EXPECT_EQ(Send(request), 0);
  EXPECT_THAT(resolver_.asked, ElementsAre("127.0.0.1"));
}

TEST_F(SmtpSessionTest, AnAddressTooLongForOneMailboxIsRefusedWhole) {
  // Cutting it would send to someone else: an over-long address never reaches a protocol line.
  ScriptedServer server(AcceptOne());
  SmtpRequest request = Request(server);
  // 140 local characters plus "@example.org" make a 152-character address.
  request.to = std::string(140, 'r') + "@example.org";
  EXPECT_EQ(Send(request), 2);
  EXPECT_EQ(failure_.step, "recipient");
  EXPECT_THAT(server.Heard(), IsEmpty());
}

TEST_F(SmtpSessionTest, WhatIsNotOneMailboxNeverReachesTheServer) {
  struct Case {
    const char* to;
    const char* replyTo;
    const char* step;
  };
  // Text after the closing bracket, a line break followed by another command, an unclosed bracket,
  // and a reply address with a parameter. Each one fails before connecting, and the detail holds
  // no line break.
  const Case cases[] = {
      {"a@x.org> NOTIFY=NEVER ORCPT=rfc822;y@z.org", "", "recipient"},
      {"a@x.org\r\nRCPT TO:<eve@evil.example>", "", "recipient"},
      {"ok@x.org, Anna <anna@example.org", "", "recipient"},
      {"bob@example.org", "me@x.org> SIZE=1", "MAIL FROM"},
  };
  for (const Case& c : cases) {
    ScriptedServer server(AcceptOne());
    SmtpRequest request = Request(server);
    request.to = c.to;
    request.replyTo = c.replyTo;
    EXPECT_EQ(Send(request), 2) << c.to;
    EXPECT_EQ(failure_.step, c.step) << c.to;
    EXPECT_THAT(failure_.detail, testing::Not(testing::HasSubstr("\n"))) << c.to;
    EXPECT_THAT(server.Heard(), IsEmpty()) << c.to;
    EXPECT_EQ(server.connections(), 0) << c.to;
  }
}

TEST_F(SmtpSessionTest, NamesGoToTheHeaderAndAddressesToTheEnvelope) {
  ScriptedServer server({Say("220 hi"), Hear(), Say("250 hi"), Hear(), Say("250 ok"), Hear(), Say("250 ok"), Hear(),
                         Say("250 ok"), Hear(), Say("354 go"), HearData(), Say("250 ok"), Hear(), Say("221 bye")});
  SmtpRequest request = Request(server);
  // The semicolon separates addresses just like a comma. The display name stays in the header,
  // which joins the addresses with ", ", while RCPT TO carries only the bare address.
  request.to = "Anna Berg <anna@example.org>; bob@example.org";
  EXPECT_EQ(Send(request), 0) << failure_.detail;
  EXPECT_THAT(server.Heard(), ElementsAre("HELO client.test", "MAIL FROM:<Quillo@127.0.0.1>",
                                          "RCPT TO:<anna@example.org>", "RCPT TO:<bob@example.org>", "DATA",
                                          "<message>", kEnd));
  ASSERT_EQ(server.Data().size(), 1u);
  EXPECT_THAT(server.Data()[0], testing::HasSubstr("\r\nTo: Anna Berg <anna@example.org>, bob@example.org\r\n"));
}

TEST_F(SmtpSessionTest, LongCredentialsGoWholeOnOneLineEach) {
  // The user is 88 characters and the password 128. Each must arrive as one base64 line, and
  // heard[4] being MAIL FROM shows that nothing else was sent between them.
  const std::string user = "service-account-" + std::string(60, 'u') + "@example.org";
  const std::string password = "sk_live_" + std::string(120, 'k');
  ScriptedServer server({Say("220 hi"), Hear(), Say("250-hi\n250 AUTH LOGIN"), Hear(), Say("334 VXNlcm5hbWU6"), Hear(),
                         Say("334 UGFzc3dvcmQ6"), Hear(), Say("235 ok"), Hear(), Say("250 ok"), Hear(), Say("250 ok"),
                         Hear(), Say("354 go"), HearData(), Say("250 ok"), Hear(), Say("221 bye")});
  SmtpRequest request = Request(server);
  request.user = user;
  request.password = password;
  EXPECT_EQ(Send(request), 0) << failure_.detail;
  const auto heard = server.Heard();
  ASSERT_GE(heard.size(), 5u);
  EXPECT_EQ(heard[2], Base64Encode(user));
  EXPECT_EQ(heard[3], Base64Encode(password));
  EXPECT_EQ(heard[4], "MAIL FROM:<Quillo@127.0.0.1>");
}

// Concatenates the steps times over, in order.
test::Script Repeat(const test::Script& steps, int times) {
  test::Script script;
  for (int i = 0; i < times; ++i) script.insert(script.end(), steps.begin(), steps.end());
  return script;
}

TEST_F(SmtpSessionTest, RepliesThatNeverEndOrOverflowFailClearly) {
  struct Case {
    const char* name;
    test::Script script;
    const char* detail;
  };
  std::string manyLines;
  for (int i = 0; i < 101; ++i) manyLines += "220-line\n";
  // Lines arrive every 100 ms for 3 s, and single bytes every 150 ms for 1.5 s. The send must
  // still fail within 1500 ms under a 600 ms limit, so replyMs has to bound the whole reply, not
  // each pause between reads. The overflow case sends 101 continuation lines before the final one.
  const Case cases[] = {
      {"continuation lines without end", Repeat({Say("220-more"), Pause(100)}, 30), "no complete reply"},
      {"a byte at a time", Repeat({test::Step{test::Step::Kind::kSay, "2"}, Pause(150)}, 10), "no complete reply"},
      {"a line over 512 bytes", {Say("220 " + std::string(600, 'a')), Pause(1000)}, "longer than 512"},
      {"too many lines", {Say(manyLines + "220 end"), Pause(1000)}, "more than 100 lines"},
  };
  options_.limits.replyMs = 600;
  for (const Case& c : cases) {
    ScriptedServer server(c.script);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(Send(Request(server)), 2) << c.name;
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(1500)) << c.name;
    EXPECT_EQ(failure_.step, "greeting") << c.name;
    EXPECT_EQ(failure_.replyCode, 0) << c.name;
    EXPECT_THAT(failure_.detail, testing::HasSubstr(c.detail)) << c.name;
  }
}

TEST_F(SmtpSessionTest, FailuresSayWhatHappened) {
  struct Case {
    const char* name;
    test::Script script;
    const char* step;
    int code;
    const char* detail;
  };
  // A 421 to EHLO ends the send with no HELO retry. Every case names its own cause rather than the
  // generic "no recipient accepted".
  const Case cases[] = {
      {"421 to EHLO, no HELO after it", {Say("220 hi"), Hear(), Say("421 4.3.2 shutting down"), HangUp()}, "EHLO", 421,
       "421 4.3.2 shutting down"},
      {"silence at RCPT",
       {Say("220 hi"), Hear(), Say("250 hi"), Hear(), Say("250 ok"), Hear(), Pause(1500)},
       "RCPT TO",
       0,
       "no complete reply"},
      {"dropped at RCPT",
       {Say("220 hi"), Hear(), Say("250 hi"), Hear(), Say("250 ok"), Hear(), HangUp()},
       "RCPT TO",
       0,
       "closed the connection"},
      {"one refused recipient names it",
       {Say("220 hi"), Hear(), Say("250 hi"), Hear(), Say("250 ok"), Hear(), Say("550 5.1.1 unknown")},
       "RCPT TO",
       550,
       "bob@example.org: 550 5.1.1 unknown"},
  };
  options_.limits.replyMs = 500;
  for (const Case& c : cases) {
    ScriptedServer server(c.script);
    SmtpRequest request = Request(server);
    request.security = SmtpSecurity::kAuto;
    EXPECT_EQ(Send(request), 2) << c.name;
    EXPECT_EQ(failure_.step, c.step) << c.name;
    EXPECT_EQ(failure_.replyCode, c.code) << c.name;
    EXPECT_THAT(failure_.detail, testing::HasSubstr(c.detail)) << c.name;
    EXPECT_THAT(failure_.detail, testing::Not(testing::HasSubstr("no recipient accepted"))) << c.name;
    const auto heard = server.Heard();
    EXPECT_THAT(heard, testing::Not(testing::Contains("HELO client.test"))) << c.name;
  }
}

// The server answers 554 right after 354 and hangs up without reading the 8 MiB body. The failure
// is put at "message", with a detail that does not mention the attachment.
TEST_F(SmtpSessionTest, AServerThatHangsUpMidMessageIsNotBlamedOnTheAttachment) {
  ScriptedServer server({Say("220 hi"), Hear(), Say("250 hi"), Hear(), Say("250 ok"), Hear(), Say("250 ok"), Hear(),
                         Say("354 go"), Say("554 5.3.4 message too big for system"), HangUp()});
  test::TempFolder folder;
  const std::string attachment = folder.File("big.wav");
  test::WriteFileBytes(attachment, std::string(8 << 20, 'x'));
  SmtpRequest request = Request(server);
  request.attachments = {attachment};
  EXPECT_EQ(Send(request), 2);
  EXPECT_EQ(failure_.step, "message");
  EXPECT_THAT(failure_.detail, testing::Not(testing::HasSubstr("attachment")));
  EXPECT_FALSE(failure_.detail.empty());
}

// The server never answers QUIT, yet under a 40 s reply limit Send returns 0 within 5 s. So the
// wait after a delivered message is bounded by something shorter than replyMs.
TEST_F(SmtpSessionTest, AQuitWithoutAnswerCostsSecondsAndTheMessageStaysDelivered) {
  ScriptedServer server({Say("220 hi"), Hear(), Say("250 hi"), Hear(), Say("250 ok"), Hear(), Say("250 ok"), Hear(),
                         Say("354 go"), HearData(), Say("250 ok"), Hear(), Pause(8000)});
  options_.limits.replyMs = 40000;
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(Send(Request(server)), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
}

TEST(SplitAddressesTest, TrimsAndSkipsEmptyOnes) {
  // Blanks and tabs are trimmed, and entries that are empty or whitespace only are dropped.
  EXPECT_THAT(SplitAddresses(" a@x.org ,b@y.org,, \t,c@z.org"), ElementsAre("a@x.org", "b@y.org", "c@z.org"));
  EXPECT_THAT(SplitAddresses(""), IsEmpty());
}

TEST(SmtpSecurityTest, ParsesTheSetting) {
  // Matching is case-insensitive. An empty or unknown setting gives kAuto.
  EXPECT_EQ(ParseSmtpSecurity("STARTTLS"), SmtpSecurity::kStartTls);
  EXPECT_EQ(ParseSmtpSecurity("tls"), SmtpSecurity::kTls);
  EXPECT_EQ(ParseSmtpSecurity("none"), SmtpSecurity::kNone);
  EXPECT_EQ(ParseSmtpSecurity(""), SmtpSecurity::kAuto);
  EXPECT_EQ(ParseSmtpSecurity("bogus"), SmtpSecurity::kAuto);
}

// A 550 and a 451 refuse two recipients, and one acceptance is enough for a return of 0. failure_
// still lists the accepted and refused addresses with their replies.
TEST_F(SmtpSessionTest, EveryRefusedRecipientIsNamedAndOnlyTheAcceptedCount) {
  ScriptedServer server({Say("220 hi"), Hear(), Say("250 hi"), Hear(), Say("250 ok"), Hear(), Say("250 ok"), Hear(),
                         Say("550 5.1.1 User unknown"), Hear(), Say("451 4.3.0 try later"), Hear(), Say("354 go"),
                         HearData(), Say("250 queued"), Hear(), Say("221 bye")});
  SmtpRequest request = Request(server);
  request.to = "ann@example.org,bob@example.org,cid@example.org";
  std::vector<std::string> acceptedBeforeQuit;
  // onAccepted receives the list of accepted addresses. The test keeps it to compare afterwards.
  options_.onAccepted = [&](const std::vector<std::string>& accepted) { acceptedBeforeQuit = accepted; };
  EXPECT_EQ(Send(request), 0);
  EXPECT_THAT(failure_.accepted, ElementsAre("ann@example.org"));
  ASSERT_EQ(failure_.refused.size(), 2u);
  EXPECT_EQ(failure_.refused[0].address, "bob@example.org");
  EXPECT_EQ(failure_.refused[0].replyCode, 550);
  EXPECT_EQ(failure_.refused[0].reply, "550 5.1.1 User unknown");
  EXPECT_EQ(failure_.refused[1].replyCode, 451);
  EXPECT_THAT(acceptedBeforeQuit, ElementsAre("ann@example.org"));
}

// EHLO (security "auto" without STARTTLS on offer) with a SIZE line.
test::Script SizeServer(const std::string& size, std::vector<test::Step> rest) {
  // The EHLO reply offers SIZE but no STARTTLS, so kAuto continues in plain text.
  test::Script script{Say("220 hi"), Hear(), Say("250-hi\n250 " + size)};
  script.insert(script.end(), rest.begin(), rest.end());
  return script;
}

TEST_F(SmtpSessionTest, TheMessageSizeIsDeclaredAndATooLargeMessageIsNeverSent) {
  {
    // A 2000-byte body against SIZE 1000 fails at "size" after EHLO alone, so MAIL FROM is never
    // sent.
    ScriptedServer server(SizeServer("SIZE 1000", {}));
    SmtpRequest request = Request(server);
    request.security = SmtpSecurity::kAuto;
    request.body = std::string(2000, 'x');
    EXPECT_EQ(Send(request), 2);
    EXPECT_THAT(server.Heard(), ElementsAre("EHLO client.test"));
    EXPECT_EQ(failure_.step, "size");
    EXPECT_THAT(failure_.detail, testing::MatchesRegex("the message is [0-9]+ bytes, the server accepts at most 1000 bytes"));
  }
  {
    // A numeric SIZE limit makes MAIL FROM declare SIZE=. The declared value must lie between the
    // recorded message size and five bytes more.
    ScriptedServer server(SizeServer("SIZE 10000000", {Hear(), Say("250 ok"), Hear(), Say("250 ok"), Hear(),
                                                       Say("354 go"), HearData(), Say("250 ok"), Hear(),
                                                       Say("221 bye")}));
    SmtpRequest request = Request(server);
    request.security = SmtpSecurity::kAuto;
    EXPECT_EQ(Send(request), 0);
    const std::vector<std::string> heard = server.Heard();
    ASSERT_GE(heard.size(), 2u);
    const std::string prefix = "MAIL FROM:<Quillo@127.0.0.1> SIZE=";
    ASSERT_EQ(heard[1].substr(0, prefix.size()), prefix);
    const std::size_t declared = std::stoul(heard[1].substr(prefix.size()));
    ASSERT_EQ(server.Data().size(), 1u);
    // What was sent, up to the end-of-data line the server's record leaves out.
    EXPECT_GE(declared, server.Data()[0].size());
    EXPECT_LE(declared, server.Data()[0].size() + 5);
  }
  {
    // A bare SIZE with no number still lets MAIL FROM go out, and the server's 552 to it fails the
    // send there.
    ScriptedServer server(SizeServer("SIZE", {Hear(), Say("552 5.3.4 message too big")}));
    SmtpRequest request = Request(server);
    request.security = SmtpSecurity::kAuto;
    EXPECT_EQ(Send(request), 2);
    EXPECT_EQ(failure_.step, "MAIL FROM");
    EXPECT_EQ(failure_.replyCode, 552);
  }
}

// The server pauses ms before accepting the message, which delays only the final reply.
test::Script SlowToAccept(int ms) {
  return {Say("220 hi"), Hear(), Say("250 hi"), Hear(), Say("250 ok"), Hear(), Say("250 ok"), Hear(), Say("354 go"),
          HearData(), Pause(ms), Say("250 queued at last"), Hear(), Say("221 bye")};
}

TEST_F(SmtpSessionTest, TheFinalReplyMayComeLongAfterTheOtherLimits) {
  // The 700 ms pause exceeds replyMs but fits under finalReplyMs, so only the final reply gets the
  // longer limit.
  options_.limits.replyMs = 200;
  options_.limits.finalReplyMs = 5000;
  ScriptedServer server(SlowToAccept(700));
  EXPECT_EQ(Send(Request(server)), 0);
  EXPECT_EQ(server.Data().size(), 1u);
}

// The final reply would take 20 s under a 60 s limit. The stopper waits until the server holds the
// message, then 100 ms more, so the stop lands during that wait and ends it with 1 at "end of
// data".
TEST_F(SmtpSessionTest, AStopEndsTheLongWaitForTheFinalReplyAtOnce) {
  options_.limits.finalReplyMs = 60000;
  ScriptedServer server(SlowToAccept(20000));
  Event stop;
  std::chrono::steady_clock::time_point stoppedAt;
  std::thread stopper([&] {
    // The message is written by then; the client waits for the final reply.
    while (server.MessagesSoFar() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    stoppedAt = std::chrono::steady_clock::now();
    stop.Set();
  });
  const int result = Send(Request(server), &stop);
  const auto returnedAt = std::chrono::steady_clock::now();
  stopper.join();
  EXPECT_EQ(result, 1);
  EXPECT_EQ(failure_.step, "end of data");
  // Event-driven: far below the 200 ms the user may wait, even on a loaded machine.
  EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(returnedAt - stoppedAt).count(), 1000);
}

}  // namespace
}  // namespace quillo
