#include "mail/delivery_job.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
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
#include "platform/activity_log.h"
#include "platform/clock.h"
#include "platform/event.h"
#include "platform/folders.h"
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

constexpr std::time_t kRecordedAt = 1171012445;  // 2007-02-09 09:14:05 UTC
constexpr const char* kAttachmentName = "quillo12 2007-02-09 09-14-05.wav";

// A 16-bit PCM WAV file: half a second of a 440 Hz tone at a quarter of full scale.
std::string ToneWave(int rate = 8000) {
  const int frames = rate / 2;
  std::string data;
  for (int i = 0; i < frames; ++i) {
    const auto sample = static_cast<std::int16_t>(8192 * std::sin(2 * M_PI * 440.0 * i / rate));
    data.push_back(static_cast<char>(sample & 0xFF));
    data.push_back(static_cast<char>((sample >> 8) & 0xFF));
  }
  const auto u32 = [](std::uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
  const auto u16 = [](std::uint16_t v) { return std::string{char(v), char(v >> 8)}; };
  const std::string fmt = u16(1) + u16(1) + u32(rate) + u32(rate * 2) + u16(2) + u16(16);
  const std::string chunks = "fmt " + u32(16) + fmt + "data" + u32(data.size()) + data;
  return "RIFF" + u32(chunks.size() + 4) + "WAVE" + chunks;
}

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
  const std::size_t start = message.find("\r\n\r\n", message.find("Content-Disposition: attachment"));
  const std::size_t end = message.find("\r\n--", start);
  return Base64Decode(message.substr(start, end - start));
}

Script Accepting(int recipients = 1) {
  Script script{Say("220 hi"), Hear(), Say("250 hi"), Hear(), Say("250 ok")};
  for (int i = 0; i < recipients; ++i) script.insert(script.end(), {Hear(), Say("250 ok")});
  script.insert(script.end(), {Hear(), Say("354 go"), HearData(), Say("250 queued"), Hear(), Say("221 bye")});
  return script;
}

Script RejectingTheRecipient() {
  return {Say("220 hi"), Hear(), Say("250 hi"), Hear(), Say("250 ok"), Hear(), Say("550 no such user"), Hear(),
          Say("221 bye")};
}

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

TEST_F(DeliveryJobTest, AGroupGetsOneMessagePerMemberLineAndEveryFailureIsLogged) {
  ScriptedServer server({Accepting(), RejectingTheRecipient(), Accepting(2)});
  UseServer(server);
  WriteDataFile("Groups.txt", "Family\r\nTeam\r\n");
  WriteDataFile("Team-Emails.txt", "a@x.org\r\n\"b@y.org\"\r\n\r\nc@z.org, d@z.org\r\n");
  ASSERT_EQ(Run("team"), 0);  // the last message was delivered
  EXPECT_EQ(server.connections(), 3);
  const std::vector<std::string> heard = server.Heard();
  EXPECT_EQ(std::count(heard.begin(), heard.end(), "RCPT TO:<b@y.org>"), 1);
  EXPECT_EQ(std::count(heard.begin(), heard.end(), "RCPT TO:<d@z.org>"), 1);
  EXPECT_EQ(server.Data().size(), 2u);
  EXPECT_EQ(report_.messages, 3);
  EXPECT_EQ(report_.failed, 1);
  EXPECT_THAT(log_.entries(),
              ElementsAre(Pair("Compressing audio with gain control...", false), Pair("Sending file to : team", false),
                          Pair(Format(kCannotSendFormat, "b@y.org"), true),
                          Pair("Bulk e-mail successfully sent to group : team", false)));
}

TEST_F(DeliveryJobTest, AGroupWithoutAddressesSendsNothingAndSucceeds) {
  WriteDataFile("Groups.txt", "Empty\n");
  WriteDataFile("Empty-Emails.txt", "\r\n  \r\n");
  EXPECT_EQ(Run("Empty"), 0);
  EXPECT_EQ(report_.messages, 0);
  EXPECT_THAT(log_.entries().back(), Pair(std::string("Bulk e-mail successfully sent to group : Empty"), false));
  EXPECT_FALSE(test::PathExists(recording_));
}

TEST_F(DeliveryJobTest, AFailingServerIsLoggedHighlightedAndTheRecordingGoes) {
  SetSetting(settings::kEmail, settings::kMailSmtpHost, "127.0.0.1:" + std::to_string(test::UnusedLoopbackPort()));
  EXPECT_EQ(Run("bob@example.org"), 2);
  EXPECT_EQ(report_.lastFailure.step, "connect");
  EXPECT_THAT(log_.entries().back(), Pair(Format(kCannotSendFormat, "bob@example.org"), true));
  EXPECT_FALSE(test::PathExists(recording_));
  EXPECT_THAT(FilesIn(TempFolder()), IsEmpty());
}

TEST_F(DeliveryJobTest, NothingToDoFailsWithoutALineAndKeepsTheRecording) {
  EXPECT_EQ(Run(""), 2);
  EXPECT_EQ(DeliveryJob({"", "bob@example.org"}, nullptr, options_), 2);
  EXPECT_THAT(log_.entries(), IsEmpty());
  EXPECT_TRUE(test::PathExists(recording_));
}

TEST_F(DeliveryJobTest, AnUnusableRecordingIsACompressionFailureAndIsNotSent) {
  recording_ = WriteRecording("quillo3.wav", "RIFF....WAVEjunk");
  EXPECT_EQ(Run("bob@example.org"), 2);
  EXPECT_EQ(report_.messages, 0);
  EXPECT_THAT(log_.entries(), ElementsAre(Pair("Compressing audio with gain control...", false),
                                          Pair(kCompressionFailedMessage, true)));
  EXPECT_FALSE(test::PathExists(recording_));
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
  EXPECT_THAT(FilesIn(TempFolder()), IsEmpty());

  // A little missing at the end (a disk that filled up) still sends what is there.
  std::string cut = ToneWave();
  cut.resize(cut.size() - 100);
  recording_ = WriteRecording("quillo5.wav", cut);
  ScriptedServer server(Accepting());
  UseServer(server);
  EXPECT_EQ(Run("bob@example.org"), 0);
}

TEST_F(DeliveryJobTest, AStopKeepsTheRecordingAndLogsNoOutcome) {
  Event stop(true);
  EXPECT_EQ(Run("bob@example.org", &stop), 1);
  EXPECT_THAT(log_.entries(), ElementsAre(Pair("Compressing audio with gain control...", false)));
  EXPECT_TRUE(test::PathExists(recording_));
  EXPECT_THAT(FilesIn(TempFolder()), IsEmpty());
}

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

TEST(DeliveryNamesTest, TimeStampAndAttachmentPath) {
  test::TempHome home;
  ::setenv("TZ", "UTC0", 1);
  ::tzset();
  SetZone(ZoneInfo{});
  const std::string memo = AppendPath(SpoolFolder(), "memo");  // no extension: the whole name is the title
  test::WriteFileBytes(memo, "x");
  const timespec times[2] = {{kRecordedAt, 0}, {kRecordedAt, 0}};
  ::utimensat(AT_FDCWD, memo.c_str(), times, 0);
  EXPECT_EQ(RecordingTimeStamp(memo), "2007-02-09 09-14-05");
  EXPECT_EQ(AttachmentPathFor(memo, "2007-02-09 09-14-05"), AppendPath(TempFolder(), "memo 2007-02-09 09-14-05.wav"));

  // No file: the current time.
  const DateTimeText before = DateTimeTexts(Now());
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
  const std::string explanation = ExplanationText();
  EXPECT_THAT(explanation, testing::StartsWith("Attached is a voice email message (a \"quillo\")."));
  EXPECT_THAT(explanation, testing::EndsWith("please visit https://www.tessaly.com/quillo/.\n\n"));
  EXPECT_EQ(MessageText(), explanation);
  test::WriteFileBytes(AppendPath(DataFolder(), "EmailText.txt"), "");
  EXPECT_EQ(MessageText(), "\n---\n" + explanation);  // an empty file still gives the separator
  test::WriteFileBytes(AppendPath(DataFolder(), "EmailText.txt"), "Gr\xc3\xbc\xc3\x9f\x65 \xff");
  EXPECT_EQ(MessageText(), "Gr\xc3\xbc\xc3\x9f\x65 \xef\xbf\xbd\n---\n" + explanation);
}

}  // namespace
}  // namespace quillo
