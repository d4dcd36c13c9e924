/*
 * Runs DeliveryJob against ScriptedServer instances that replay scripted SMTP replies. Each test
 * checks the commands heard, the message received, the DeliveryReport, the status lines logged and
 * whether the recording file survives. The fixture pins local time to UTC and turns off MAPI,
 * direct sending and transport security. It also writes a half-second tone recording with a fixed
 * file time into the spool folder and routes the application log into LogCapture. Helpers build
 * the WAV, decode the base64 attachment and compose accepting or rejecting scripts, and the last
 * test wraps the job in the send spool on a fake clock.
 */
#include "mail/delivery_job.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "mail/email_setting_names.h"
#include "mail/failed_folder.h"
#include "mail/send_spool.h"
#include "platform/activity_log.h"
#include "platform/clock.h"
#include "platform/event.h"
#include "platform/folders.h"
#include "platform/net/mx_lookup.h"
#include "platform/path.h"
#include "platform/setting_names.h"
#include "platform/settings.h"
#include "platform/text.h"
#include "tests/mail/scripted_server.h"
#include "tests/mail/spool_test_support.h"
#include "tests/support/temp_home.h"

namespace quillo {
namespace {

using test::Hear;
using test::HearData;
using test::Pause;
using test::Say;
using test::Script;
using test::ScriptedServer;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Pair;

// RecordingTimeStamp turns this file time into the stamp inside kAttachmentName, so the two must
// agree while TZ is UTC.
constexpr std::time_t kRecordedAt = 1171012445;  // 2007-02-09 09:14:05 UTC
constexpr const char* kAttachmentName = "quillo12 2007-02-09 09-14-05.wav";

// A 16-bit PCM WAV file: half a second of a 440 Hz tone at a quarter of full scale.
std::string ToneWave(int rate = 8000) {
  // At the default rate of 8000 this gives 4000 frames, or 8000 data bytes, each sample written
  // low byte first; 8192 is a quarter of the 16-bit full scale 32768.
  const int frames = rate / 2;
  std::string data;
  for (int i = 0; i < frames; ++i) {
    const auto sample = static_cast<std::int16_t>(8192 * std::sin(2 * M_PI * 440.0 * i / rate));
    data.push_back(static_cast<char>(sample & 0xFF));
    data.push_back(static_cast<char>((sample >> 8) & 0xFF));
  }
  const auto u32 = [](std::uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
  const auto u16 = [](std::uint16_t v) { return std::string{char(v), char(v >> 8)}; };
  // The format body: format 1, one channel, the rate, rate * 2 bytes per second, block align 2 and
  // 16 bits per sample, 16 bytes in all, which matches the size written before it.
  const std::string fmt = u16(1) + u16(1) + u32(rate) + u32(rate * 2) + u16(2) + u16(16);
  const std::string chunks = "fmt " + u32(16) + fmt + "data" + u32(data.size()) + data;
  // The RIFF size counts "WAVE" plus both chunks. With 8000 data bytes the chunks take 8032 bytes,
  // the size field holds 8036, the file is 8044 bytes long, the data size field sits at offset 40
  // and the audio starts at offset 44.
  return "RIFF" + u32(chunks.size() + 4) + "WAVE" + chunks;
}

// Skips every character outside the alphabet, including line breaks and '=' padding, and emits a
// byte whenever 8 bits have built up; fewer than 8 bits left over at the end are dropped.
std::string Base64Decode(const std::string& text) {
  static const std::string kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  int bits = 0, value = 0;
  for (const char c : text) {
    const std::size_t index = kAlphabet.find(c);
    if (index == std::string::npos) continue;
    value = (value << 6) | static_cast<int>(index);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<char>((value >> bits) & 0xFF));
    }
  }
  return out;
}

// The base64 part after the attachment's headers, decoded.
std::string AttachmentOf(const std::string& message) {
  // Starts at the blank line that ends the attachment part's headers and stops at the next
  // boundary line; the leading CR LF left in the slice is skipped by the decoder.
  const std::size_t start = message.find("\r\n\r\n", message.find("Content-Disposition: attachment"));
  const std::size_t end = message.find("\r\n--", start);
  return Base64Decode(message.substr(start, end - start));
}

// Greeting, HELO, MAIL FROM, then one RCPT exchange per recipient, DATA with the body, and QUIT. A
// message to n addresses on one connection needs Accepting(n).
Script Accepting(int recipients = 1) {
  Script script{Say("220 hi"), Hear(), Say("250 hi"), Hear(), Say("250 ok")};
  for (int i = 0; i < recipients; ++i) script.insert(script.end(), {Hear(), Say("250 ok")});
  script.insert(script.end(), {Hear(), Say("354 go"), HearData(), Say("250 queued"), Hear(), Say("221 bye")});
  return script;
}

// After the 550 to the only RCPT the script hears one more command and answers 221, so no DATA is
// ever taken on this connection.
Script RejectingTheRecipient() {
  return {Say("220 hi"), Hear(), Say("250 hi"), Hear(), Say("250 ok"), Hear(), Say("550 no such user"), Hear(),
          Say("221 bye")};
}

// The mutex guards entries_ because the spool test logs from its worker thread while the test
// reads; entries() hands back a copy taken under the lock.
class LogCapture : public StatusListener {
 public:
  void AddStatusEntry(std::string_view, std::string_view message, bool highlight) override {
    std::lock_guard lock(mutex_);
    entries_.emplace_back(std::string(message), highlight);
  }
  std::vector<std::pair<std::string, bool>> entries() {
    std::lock_guard lock(mutex_);
    return entries_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::pair<std::string, bool>> entries_;
};

// Entries starting with a dot are skipped, which covers "." and "..". A folder that cannot be
// opened gives an empty list.
std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (const dirent* entry = ::readdir(dir)) {
      if (entry->d_name[0] != '.') names.push_back(entry->d_name);
    }
    ::closedir(dir);
  }
  return names;
}

class DeliveryJobTest : public testing::Test {
 protected:
  // TZ is saved first so the destructor can restore it; setting it and calling tzset before
  // SetZone makes local time UTC. The 2000 ms connect and reply limits keep the failing cases
  // short.
  DeliveryJobTest() {
    if (const char* tz = std::getenv("TZ")) savedTz_ = tz;
    ::setenv("TZ", "UTC0", 1);
    ::tzset();
    SetZone(ZoneInfo{});
    SetSetting(settings::kEmail, settings::kUseMapi, "0");
    SetSetting(settings::kEmail, settings::kSendDirect, "0");
    SetSetting(settings::kEmail, settings::kDefaultsSet, "1");
    SetSetting(settings::kEmail, settings::kSmtpSecurity, "none");
    options_.mail.smtp.localName = "client.test";
    options_.mail.smtp.limits.connectMs = 2000;
    options_.mail.smtp.limits.replyMs = 2000;
    AppLog().SetStatusLink(&log_);
    recording_ = WriteRecording("quillo12.wav");
  }

  // Unlinks the log before log_ is destroyed, restores the saved TZ or unsets it when there was
  // none, and reloads the system zone.
  ~DeliveryJobTest() override {
    AppLog().SetStatusLink(nullptr);
    if (savedTz_.empty()) {
      ::unsetenv("TZ");
    } else {
      ::setenv("TZ", savedTz_.c_str(), 1);
    }
    ::tzset();
    ReloadSystemZone();
  }

  // Sets both access and modification time to kRecordedAt, so the attachment name does not depend
  // on when the test runs.
  std::string WriteRecording(const std::string& name, const std::string& bytes = ToneWave()) {
    const std::string path = AppendPath(SpoolFolder(), name);
    test::WriteFileBytes(path, bytes);
    const timespec times[2] = {{kRecordedAt, 0}, {kRecordedAt, 0}};
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
    return path;
  }

  void UseServer(const ScriptedServer& server) {
    SetSetting(settings::kEmail, settings::kMailSmtpHost, server.address());
  }

  void WriteDataFile(const std::string& name, const std::string& bytes) {
    test::WriteFileBytes(AppendPath(DataFolder(), name), bytes);
  }

  // Without a stop event the job runs to its end; its outcome lands in report_ and the return
  // value is 0 delivered, 1 stopped or 2 failed, as the tests below use it.
  int Run(const std::string& recipients, const Event* stop = nullptr) {
    return DeliveryJob({recording_, recipients}, stop, options_, &report_);
  }

  test::TempHome home_;
  std::string savedTz_;
  DeliveryOptions options_;
  DeliveryReport report_;
  LogCapture log_;
  std::string recording_;
};

// The decoded attachment is no longer the PCM tone: bytes 20 to 27 hold the new format fields. A
// successful send deletes the recording and leaves no attachment file in the temp folder.
TEST_F(DeliveryJobTest, OneRecipientGetsTheLevelledGsmAttachmentAndTheText) {
  ScriptedServer server(Accepting());
  UseServer(server);
  WriteDataFile("EmailText.txt", "Call me back.");
  ASSERT_EQ(Run("bob@example.org"), 0);

  EXPECT_THAT(server.Heard(), ElementsAre("HELO client.test", "MAIL FROM:<Quillo@127.0.0.1>",
                                          "RCPT TO:<bob@example.org>", "DATA", "<message>", "QUIT"));
  ASSERT_EQ(server.Data().size(), 1u);
  const std::string message = server.Data()[0];
  EXPECT_THAT(message, HasSubstr("Subject: Quillo Voice Message\r\n"));
  EXPECT_THAT(message, HasSubstr("\r\n\r\nCall me back.\r\n---\r\nAttached is a voice email message"));
  EXPECT_THAT(message, HasSubstr("filename=\"" + std::string(kAttachmentName) + "\""));
  const std::string wave = AttachmentOf(message);
  ASSERT_GT(wave.size(), 60u);
  EXPECT_EQ(wave.substr(0, 4), "RIFF");
  EXPECT_EQ(wave.substr(20, 8), std::string("\x31\x00\x01\x00\x40\x1f\x00\x00", 8));  // GSM 6.10, mono, 8000 Hz

  EXPECT_THAT(log_.entries(), ElementsAre(Pair("Compressing audio with gain control...", false),
                                          Pair("Sending file to : bob@example.org", false),
                                          Pair("Email successfully sent to : bob@example.org", false)));
  EXPECT_FALSE(test::PathExists(recording_));
  EXPECT_THAT(FilesIn(TempFolder()), IsEmpty());
}

// Each attempt rewrites the recording because a delivered one is deleted. The regex demands the
// record id, a dot, eight hex digits and the domain of the reply-to address, and the second
// attempt must repeat the first id exactly.
TEST_F(DeliveryJobTest, EveryAttemptAtARecordCarriesTheSameMessageIdInTheSendersDomain) {
  // A copy that reaches someone twice (an attempt cut after the server took it) is recognisable.
  SetSetting(settings::kEmail, settings::kReplyToEmail, "me@voice.example.net");
  RecordState state;
  state.id = "20261213070000-1a2b3c";
  options_.state = &state;
  std::vector<std::string> ids;
  for (int attempt = 0; attempt < 2; ++attempt) {
    ScriptedServer server(Accepting());
    UseServer(server);
    recording_ = WriteRecording("quillo12.wav");
    ASSERT_EQ(Run("bob@example.org"), 0);
    ASSERT_EQ(server.Data().size(), 1u);
    const std::string message = server.Data()[0];
    const std::size_t at = message.find("Message-ID: ");
    ASSERT_NE(at, std::string::npos);
    ids.push_back(message.substr(at, message.find("\r\n", at) - at));
  }
  EXPECT_THAT(ids[0], testing::MatchesRegex("Message-ID: <20261213070000-1a2b3c\\.[0-9a-f]{8}@voice\\.example\\.net>"));
  EXPECT_EQ(ids[1], ids[0]);
}

TEST_F(DeliveryJobTest, AGroupGetsOneMessagePerMemberLineAndARefusedMemberIsNamed) {
  ScriptedServer server({Accepting(), RejectingTheRecipient(), Accepting(2)});
  UseServer(server);
  WriteDataFile("Groups.txt", "Family\r\nTeam\r\n");
  WriteDataFile("Team-Emails.txt", "a@x.org\r\n\"b@y.org\"\r\n\r\nc@z.org, d@z.org\r\n");
  std::vector<std::string> acceptedAsItHappened;
  options_.onAccepted = [&](const std::vector<std::string>& accepted) {
    acceptedAsItHappened.insert(acceptedAsItHappened.end(), accepted.begin(), accepted.end());
  };
  // Every member is tried; the group is not delivered while one member lacks the message.
  ASSERT_EQ(Run("team"), 2);
  EXPECT_EQ(server.connections(), 3);
  const std::vector<std::string> heard = server.Heard();
  EXPECT_EQ(std::count(heard.begin(), heard.end(), "RCPT TO:<b@y.org>"), 1);
  EXPECT_EQ(std::count(heard.begin(), heard.end(), "RCPT TO:<d@z.org>"), 1);
  EXPECT_EQ(server.Data().size(), 2u);
  EXPECT_EQ(report_.messages, 3);
  EXPECT_EQ(report_.failed, 1);
  EXPECT_EQ(report_.kind, FailureKind::kPermanent);
  EXPECT_THAT(report_.refusedForGood, ElementsAre("b@y.org"));
  EXPECT_THAT(report_.accepted, ElementsAre("a@x.org", "c@z.org", "d@z.org"));
  EXPECT_EQ(acceptedAsItHappened, report_.accepted);
  EXPECT_EQ(report_.reply, "550 no such user");
  EXPECT_THAT(log_.entries(),
              ElementsAre(Pair("Compressing audio with gain control...", false), Pair("Sending file to : team", false),
                          Pair("The server refused b@y.org: 550 no such user", true),
                          Pair(Format(kCannotSendFormat, "team"), true)));
  // The spool decides where an undelivered recording goes.
  EXPECT_TRUE(test::PathExists(recording_));
}

TEST_F(DeliveryJobTest, MembersAlreadyDeliveredAreNotSentToAgain) {
  ScriptedServer server(Accepting(1));
  UseServer(server);
  WriteDataFile("Groups.txt", "Team\n");
  WriteDataFile("Team-Emails.txt", "a@x.org\nb@y.org\nc@z.org, d@z.org\n");
  RecordState state;
  state.done = {"a@x.org", "c@z.org"};
  state.refused = {"b@y.org"};
  options_.state = &state;
  ASSERT_EQ(Run("Team"), 0);
  EXPECT_EQ(server.connections(), 1);
  EXPECT_THAT(server.Heard(), testing::Contains("RCPT TO:<d@z.org>"));
  EXPECT_THAT(report_.accepted, ElementsAre("d@z.org"));
}

// The member line is read whole, so both 66-byte addresses get an RCPT in one message rather than
// the second being lost at the 119-byte cut.
TEST_F(DeliveryJobTest, AMemberLineLongerThan119BytesReachesEveryAddressOnIt) {
  ScriptedServer server(Accepting(2));
  UseServer(server);
  const std::string first = std::string(60, 'a') + "@x.org";
  const std::string second = std::string(60, 'b') + "@y.org";
  const std::string line = first + ", " + second;  // 134 bytes
  WriteDataFile("Groups.txt", "Team\n");
  WriteDataFile("Team-Emails.txt", line + "\n");
  ASSERT_EQ(Run("Team"), 0);
  EXPECT_THAT(server.Heard(), testing::IsSupersetOf({"RCPT TO:<" + first + ">", "RCPT TO:<" + second + ">"}));
  EXPECT_THAT(report_.accepted, ElementsAre(first, second));
}

// A member file of blank lines and a listed group with no member file fail the same way: nothing
// is sent, the reason names the group, the cannot-send line is highlighted and the recording
// stays.
TEST_F(DeliveryJobTest, AGroupWithoutAddressesFailsForGoodAndKeepsTheRecording) {
  WriteDataFile("Groups.txt", "Empty\nNoFile\n");
  WriteDataFile("Empty-Emails.txt", "\r\n  \r\n");
  for (const char* group : {"Empty", "NoFile"}) {
    EXPECT_EQ(Run(group), 2) << group;
    EXPECT_EQ(report_.messages, 0);
    EXPECT_EQ(report_.kind, FailureKind::kPermanent);
    EXPECT_EQ(report_.reason, Format("the group %s has no member addresses", group));
    EXPECT_THAT(log_.entries().back(), Pair(Format(kCannotSendFormat, group), true));
    EXPECT_TRUE(test::PathExists(recording_));
  }
}

// Nothing listens on UnusedLoopbackPort, so the connect step fails; the failure is transient and
// the address stays in pending.
TEST_F(DeliveryJobTest, AnUnreachableServerIsTransientAndTheRecordingStays) {
  const std::string server = "127.0.0.1:" + std::to_string(test::UnusedLoopbackPort());
  SetSetting(settings::kEmail, settings::kMailSmtpHost, server);
  EXPECT_EQ(Run("bob@example.org"), 2);
  EXPECT_EQ(report_.lastFailure.step, "connect");
  EXPECT_EQ(report_.kind, FailureKind::kTransient);
  EXPECT_THAT(report_.pending, ElementsAre("bob@example.org"));
  // The log names the server it could not reach; the spool logs when it tries again, so no
  // "retry recording" line for a message that is not lost.
  ASSERT_GE(log_.entries().size(), 2u);
  // The second-to-last line must still be the sending line, so no other line is logged between it
  // and the unreachable message.
  EXPECT_THAT(log_.entries()[log_.entries().size() - 2], Pair(std::string("Sending file to : bob@example.org"), false));
  EXPECT_THAT(log_.entries().back(),
              Pair("The mail server is unreachable: cannot connect to " + server + ". Check \"MailSMTPHost\" and the network.",
                   false));
  EXPECT_TRUE(test::PathExists(recording_));
  EXPECT_THAT(FilesIn(TempFolder()), IsEmpty());
}

// Every exchanger of every domain is the loopback peer.
class LoopbackExchangers : public MxResolver {
 public:
  // Every lookup gets one found exchanger at preference 10 on the loopback address; directPort
  // then decides which ScriptedServer that reaches.
  MxAnswer Lookup(const std::string&) override { return {MxStatus::kFound, {{10, "127.0.0.1"}}}; }
};

// The configured server is an unused port, so each send falls back to direct delivery through
// LoopbackExchangers. The highlighted line says "went" when the exchanger accepts and "was tried"
// when it refuses. linesSince restricts the check to lines logged by the current case.
TEST_F(DeliveryJobTest, EveryDirectDeliverySaysSoInTheLog) {
  LoopbackExchangers exchangers;
  options_.mail.smtp.resolver = &exchangers;
  SetSetting(settings::kEmail, settings::kSendDirect, "");  // empty: on, as by default
  const std::string server = "127.0.0.1:" + std::to_string(test::UnusedLoopbackPort());
  struct Case {
    const char* name;
    Script script;
    int result;
    const char* verb;
  } cases[] = {
      {"delivered", Accepting(), 0, "went"},
      {"refused there too", RejectingTheRecipient(), 2, "was tried"},
  };
  const auto linesSince = [this](std::size_t first) {
    const auto all = log_.entries();
    return std::vector<std::pair<std::string, bool>>(all.begin() + static_cast<std::ptrdiff_t>(first), all.end());
  };
  for (Case& c : cases) {
    const std::size_t first = log_.entries().size();
    // report_ is cleared so values from the previous case cannot satisfy this one.
    report_ = {};
    recording_ = WriteRecording("quillo12.wav");
    ScriptedServer exchanger(c.script);
    options_.mail.smtp.directPort = exchanger.port();
    SetSetting(settings::kEmail, settings::kMailSmtpHost, server);
    EXPECT_EQ(Run("bob@example.org"), c.result) << c.name;
    const std::string expected = "The mail server " + server + " could not be reached: the message to bob@example.org " +
                                 c.verb + " directly to the recipient's mail server (\"SendDirect\" 0 turns this off).";
    EXPECT_THAT(linesSince(first), testing::Contains(Pair(expected, true))) << c.name;
  }
  // Without any server the mail always goes directly: said as well.
  const std::size_t first = log_.entries().size();
  report_ = {};
  recording_ = WriteRecording("quillo12.wav");
  ScriptedServer exchanger(Accepting());
  options_.mail.smtp.directPort = exchanger.port();
  // With UseSMTPHost 0 no server is tried at all, and the highlighted line names that setting
  // instead of a server.
  SetSetting(settings::kEmail, settings::kUseSmtpHost, "0");
  EXPECT_EQ(Run("bob@example.org"), 0);
  EXPECT_THAT(linesSince(first),
              testing::Contains(Pair("No mail server is set (\"UseSMTPHost\" 0): the message to bob@example.org went "
                                     "directly to the recipient's mail server.",
                                     true)));
}

// An empty recipient list and an empty recording path both return 2 without logging; the second
// call passes no report.
TEST_F(DeliveryJobTest, NothingToDoFailsWithoutALineAndKeepsTheRecording) {
  EXPECT_EQ(Run(""), 2);
  EXPECT_EQ(DeliveryJob({"", "bob@example.org"}, nullptr, options_), 2);
  EXPECT_THAT(log_.entries(), IsEmpty());
  EXPECT_TRUE(test::PathExists(recording_));
}

// A RIFF header with no usable chunks fails at compression: no message is counted, the failure is
// permanent and the recording stays.
TEST_F(DeliveryJobTest, AnUnusableRecordingIsACompressionFailureAndIsNotSent) {
  recording_ = WriteRecording("quillo3.wav", "RIFF....WAVEjunk");
  EXPECT_EQ(Run("bob@example.org"), 2);
  EXPECT_EQ(report_.messages, 0);
  EXPECT_THAT(log_.entries(), ElementsAre(Pair("Compressing audio with gain control...", false),
                                          Pair(kCompressionFailedMessage, true)));
  EXPECT_EQ(report_.kind, FailureKind::kPermanent);
  EXPECT_TRUE(test::PathExists(recording_));
}

TEST_F(DeliveryJobTest, ARecordingFarShorterThanItsHeaderIsACompressionFailureNotAHugeAttachment) {
  // 200 bytes of audio under a data chunk that claims 2 GB.
  std::string wave = ToneWave().substr(0, 244);
  const std::uint32_t claimed = 0x80000000u;
  for (int i = 0; i < 4; ++i) wave[40 + i] = static_cast<char>(claimed >> (8 * i));
  recording_ = WriteRecording("quillo4.wav", wave);
  EXPECT_EQ(Run("bob@example.org"), 2);
  EXPECT_EQ(report_.messages, 0);
  EXPECT_THAT(log_.entries(),
              ElementsAre(Pair("Compressing audio with gain control...", false),
                          Pair("The recording holds 200 of the 2147483648 bytes of audio its header announces: it is "
                               "damaged.",
                               true),
                          Pair(kCompressionFailedMessage, true)));
  // Even the failed compression leaves no file behind in the temp folder.
  EXPECT_THAT(FilesIn(TempFolder()), IsEmpty());

  // A little missing at the end (a disk that filled up) still sends what is there.
  std::string cut = ToneWave();
  // Dropping the last 100 bytes leaves 7900 of the 8000 announced audio bytes, which is still
  // sent.
  cut.resize(cut.size() - 100);
  recording_ = WriteRecording("quillo5.wav", cut);
  ScriptedServer server(Accepting());
  UseServer(server);
  EXPECT_EQ(Run("bob@example.org"), 0);
}

// A stop that is already set makes the job return 1 right after the compression line, with no
// outcome logged and no temp attachment left.
TEST_F(DeliveryJobTest, AStopKeepsTheRecordingAndLogsNoOutcome) {
  Event stop(true);
  EXPECT_EQ(Run("bob@example.org", &stop), 1);
  EXPECT_THAT(log_.entries(), ElementsAre(Pair("Compressing audio with gain control...", false)));
  EXPECT_TRUE(test::PathExists(recording_));
  EXPECT_THAT(FilesIn(TempFolder()), IsEmpty());
}

// The server falls silent for 3 s after the second command. The stop set after 300 ms must end the
// job with 1 within 2.5 s, and the last line logged is still the sending line.
TEST_F(DeliveryJobTest, AStopDuringTheTransferKeepsTheRecording) {
  ScriptedServer server({Say("220 hi"), Hear(), Say("250 hi"), Hear(), Pause(3000)});
  UseServer(server);
  Event stop;
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    stop.Set();
  });
  const auto began = std::chrono::steady_clock::now();
  const int result = Run("bob@example.org", &stop);
  stopper.join();
  EXPECT_EQ(result, 1);
  EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::milliseconds(2500));
  EXPECT_THAT(log_.entries().back(), Pair(std::string("Sending file to : bob@example.org"), false));
  EXPECT_TRUE(test::PathExists(recording_));
}

// With SaveRecordings on, a copy named like the attachment goes to DefaultRecordFolder. When that
// folder is empty the copy goes to the current folder, so the test switches folders for the second
// run and switches back before checking.
TEST_F(DeliveryJobTest, SaveRecordingsKeepsACopyInTheRecordFolderOrUnderTheBareName) {
  SetSetting(settings::kSettings, settings::kSaveRecordings, "1");
  test::TempFolder keep;
  SetSetting(settings::kFindPlay, settings::kDefaultRecordFolder, keep.path());
  {
    ScriptedServer server(Accepting());
    UseServer(server);
    ASSERT_EQ(Run("bob@example.org"), 0);
  }
  EXPECT_THAT(FilesIn(keep.path()), ElementsAre(kAttachmentName));
  EXPECT_EQ(test::ReadFileBytes(AppendPath(keep.path(), kAttachmentName)).substr(0, 4), "RIFF");

  // Without a folder the copy goes to the bare name, in the current folder.
  SetSetting(settings::kFindPlay, settings::kDefaultRecordFolder, "");
  test::TempFolder current;
  char previous[4096];
  ASSERT_NE(::getcwd(previous, sizeof previous), nullptr);
  ASSERT_EQ(::chdir(current.path().c_str()), 0);
  recording_ = WriteRecording("quillo12.wav");
  {
    ScriptedServer server(Accepting());
    UseServer(server);
    EXPECT_EQ(Run("bob@example.org"), 0);
  }
  ASSERT_EQ(::chdir(previous), 0);
  EXPECT_THAT(FilesIn(current.path()), ElementsAre(kAttachmentName));
}

// The spool and the job together against scripted servers: what each kind of
// answer leaves after a first pass, and what a second pass (a minute later on
// a fake clock) delivers.
TEST_F(DeliveryJobTest, ServerAnswersDecideBetweenRetryHoldAndTheFailedFolder) {
  // Both scripts end right after the 4xx answer to RCPT, with no reply to anything the client
  // sends next.
  const Script retryRcpt451 = {Say("220 hi"), Hear(), Say("250 hi"), Hear(), Say("250 ok"), Hear(),
                               Say("451 4.7.1 try later")};
  const Script retryRcpt452 = {Say("220 hi"), Hear(), Say("250 hi"), Hear(), Say("250 ok"), Hear(),
                               Say("452 4.2.2 mailbox full")};
  // Inserting three steps before the end puts the 800 ms pause just before "250 queued". That is
  // longer than replyMs 400 but within finalReplyMs 5000, so the job must wait out the final
  // reply.
  Script slowFinal = Accepting();
  slowFinal.insert(slowFinal.end() - 3, Pause(800));
  const struct {
    const char* name;
    std::vector<Script> connections;  // in turn, over both passes
    bool downFirst = false;           // the first pass finds no server at all
    bool login = false;
    bool sizeOffered = false;
    std::string to = "bob@example.org";
    std::string afterFirst;           // "waiting", "held", "failed" or "delivered"
    std::string logged;               // a line the first pass logs
    std::size_t messages = 0;         // received after both passes
    std::string failedTo = "";        // recipients named in "Failed"
  } cases[] = {
      {"down, then up", {Accepting()}, true, false, false, "bob@example.org", "waiting",
       "Could not send to bob@example.org: the mail server could not be reached. Trying again at", 1},
      {"421 greeting", {{Say("421 4.3.2 busy")}, Accepting()}, false, false, false, "bob@example.org", "waiting",
       "Could not send to bob@example.org: the server refused the connection at greeting", 1},
      {"451 recipient", {retryRcpt451, Accepting()}, false, false, false, "bob@example.org", "waiting",
       "! The server refused bob@example.org: 451 4.7.1 try later", 1},
      {"452 recipient", {retryRcpt452, Accepting()}, false, false, false, "bob@example.org", "waiting",
       "Could not send to bob@example.org: the server refused the recipient. Trying again at", 1},
      {"550 for one member", {Accepting(), RejectingTheRecipient(), Accepting()}, false, false, false, "Team",
       "failed", "! The server refused b@y.org: 550 no such user", 2, "b@y.org"},
      {"SIZE too small", {{Say("220 hi"), Hear(), Say("250-hi\n250 SIZE 1000")}}, false, false, true,
       "bob@example.org", "failed", "the server accepts at most 1000 bytes. It is kept in the Failed folder", 0,
       "bob@example.org"},
      {"535 login", {{Say("220 hi"), Hear(), Say("250 hi"), Hear(), Say("334 VXNlcm5hbWU6"), Hear(),
                      Say("334 UGFzc3dvcmQ6"), Hear(), Say("535 5.7.8 bad credentials")}},
       false, true, false, "bob@example.org", "held",
       "! Sending to bob@example.org is held: the server refused the user name or password", 0},
      {"slow final reply", {slowFinal}, false, false, false, "bob@example.org", "delivered",
       "Email successfully sent to : bob@example.org", 1},
  };
  // The "550 for one member" case expands "Team" into three one-address lines: three connections,
  // b refused, and two messages in all after both passes with b named in Failed.
  WriteDataFile("Groups.txt", "Team\n");
  WriteDataFile("Team-Emails.txt", "a@x.org\nb@y.org\nc@z.org\n");
  options_.mail.smtp.limits.replyMs = 400;
  options_.mail.smtp.limits.finalReplyMs = 5000;
  // Each case queues one record for a fresh recording and runs a first pass against the case's
  // server, or an unused port when downFirst is set. It then points at the server, moves the fake
  // clock on a minute and runs a second pass.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedServer server(c.connections);
    SetSetting(settings::kEmail, settings::kSmtpSecurity, c.sizeOffered ? "auto" : "none");
    SetSetting(settings::kEmail, settings::kSmtpAuthOn, c.login ? "1" : "0");
    SetSetting(settings::kEmail, settings::kSmtpUserName, "alice");
    if (c.downFirst) {
      SetSetting(settings::kEmail, settings::kMailSmtpHost,
                 "127.0.0.1:" + std::to_string(test::UnusedLoopbackPort()));
    } else {
      UseServer(server);
    }
    recording_ = WriteRecording("quillo12.wav");
    const SpoolRecord record{recording_, c.to};
    // The record must be in the spool file before the spool starts, or the passes find nothing to
    // send.
    ASSERT_EQ(SpoolFile(SpoolFilePath()).Append(record), SpoolFile::AppendResult::kAppended);

    // The clock moves only when the test adds to it, so every retry time the spool computes comes
    // from this value.
    std::atomic<EpochMs> now{1'800'000'000'000};
    SendSpool spool;
    RetryPolicy policy;
    policy.now = [&] { return now.load(); };
    spool.SetRetryPolicy(policy);
    spool.SetKeepWaiting(false);
    // The given options are copied but their mail part is replaced with the fixture's, so the
    // shortened limits and local name apply inside the spool.
    spool.SetFullJob([&](const SpoolRecord& r, const Event* stop, const DeliveryOptions& given, DeliveryReport& report) {
      DeliveryOptions options = given;
      options.mail = options_.mail;
      return DeliveryJob(r, stop, options, &report);
    });
    const auto pass = [&] {
      spool.Start(kSpoolWorkerPriority);
      // Polls up to 3000 times at 5 ms, about 15 s, for the worker to finish, then stops it.
      for (int i = 0; i < 3000 && spool.IsRunning(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      spool.Stop(-1);
    };
    const auto logged = [&] {
      std::vector<std::string> lines;
      for (const auto& [text, highlight] : log_.entries()) lines.push_back((highlight ? "! " : "") + text);
      return lines;
    };

    pass();
    const auto state = DeliveryState(SpoolFilePath()).Find(record);
    const bool queued = SpoolFile(SpoolFilePath()).NamesRecording(recording_);
    // A record still queued is "held" or "waiting" according to its saved state. One no longer
    // queued is "failed" if the failed folder has its recording, otherwise "delivered".
    std::string after = queued ? (state && state->held ? "held" : "waiting")
                               : (FindFailed("quillo12.wav") ? "failed" : "delivered");
    EXPECT_EQ(after, c.afterFirst);
    EXPECT_THAT(logged(), testing::Contains(HasSubstr(c.logged)));
    EXPECT_EQ(test::PathExists(recording_), queued);  // never deleted while it waits

    // The second pass always uses the scripted server, so in "down, then up" its only accepting
    // script now serves the retry.
    UseServer(server);
    now += 60'000;
    pass();
    EXPECT_EQ(server.Data().size(), c.messages);
    // A waiting record must be delivered on the second pass: gone from the spool file and its
    // recording deleted.
    if (c.afterFirst == "waiting") {
      EXPECT_FALSE(SpoolFile(SpoolFilePath()).NamesRecording(recording_));
      EXPECT_FALSE(test::PathExists(recording_));
    }
    // failedTo defaults to empty, so a case with nothing in Failed must also find no failed entry.
    const auto failed = FindFailed("quillo12.wav");
    EXPECT_EQ(failed ? failed->recipients : "", c.failedTo);
    // Clean slate for the next case.
    test::RemoveTree(FailedFolder());
    ::unlink(SpoolFilePath().c_str());
    ::unlink(DeliveryState::PathFor(SpoolFilePath()).c_str());
    ::unlink(recording_.c_str());
  }
}

TEST(DeliveryNamesTest, TimeStampAndAttachmentPath) {
  test::TempHome home;
  ::setenv("TZ", "UTC0", 1);
  ::tzset();
  SetZone(ZoneInfo{});
  // The file time is fixed, so the stamp follows from kRecordedAt in UTC, with '-' in place of ':'
  // in the time.
  const std::string memo = AppendPath(SpoolFolder(), "memo");  // no extension: the whole name is the title
  test::WriteFileBytes(memo, "x");
  const timespec times[2] = {{kRecordedAt, 0}, {kRecordedAt, 0}};
  ::utimensat(AT_FDCWD, memo.c_str(), times, 0);
  EXPECT_EQ(RecordingTimeStamp(memo), "2007-02-09 09-14-05");
  // The attachment path is in the temp folder: the title, a space, the stamp and ".wav".
  EXPECT_EQ(AttachmentPathFor(memo, "2007-02-09 09-14-05"), AppendPath(TempFolder(), "memo 2007-02-09 09-14-05.wav"));

  // No file: the current time.
  const DateTimeText before = DateTimeTexts(Now());
  // before and after bracket the call, so the stamp may equal either one if the clock crosses a
  // second meanwhile.
  const std::string stamp = RecordingTimeStamp(AppendPath(SpoolFolder(), "gone.wav"));
  const DateTimeText after = DateTimeTexts(Now());
  const auto text = [](const DateTimeText& t) {
    std::string s = t.date + " " + t.time;
    std::replace(s.begin(), s.end(), ':', '-');
    return s;
  };
  EXPECT_TRUE(stamp == text(before) || stamp == text(after)) << stamp;
  ::unsetenv("TZ");
  ::tzset();
  ReloadSystemZone();
}

TEST(DeliveryNamesTest, MessageTextWithAndWithoutTheUsersText) {
  test::TempHome home;
  // Without EmailText.txt the message is the explanation alone.
  const std::string explanation = ExplanationText();
  EXPECT_THAT(explanation, testing::StartsWith("Attached is a voice email message (a \"quillo\")."));
  EXPECT_THAT(explanation, testing::EndsWith("please visit https://www.tessaly.com/quillo/.\n\n"));
  EXPECT_EQ(MessageText(), explanation);
  test::WriteFileBytes(AppendPath(DataFolder(), "EmailText.txt"), "");
  EXPECT_EQ(MessageText(), "\n---\n" + explanation);  // an empty file still gives the separator
  test::WriteFileBytes(AppendPath(DataFolder(), "EmailText.txt"), "Gr\xc3\xbc\xc3\x9f\x65 \xff");
  // Valid UTF-8 passes through unchanged, and the lone "\xff" byte becomes the three bytes shown
  // before the separator.
  EXPECT_EQ(MessageText(), "Gr\xc3\xbc\xc3\x9f\x65 \xef\xbf\xbd\n---\n" + explanation);
}

}  // namespace
}  // namespace quillo
