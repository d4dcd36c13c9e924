/*
 * These tests cover ActivityLog, which appends lines stamped with HH:MM:SS to one UTF-16LE text
 * file per local day in a given folder, and also forwards each entry to a linked status listener.
 * The fixture pins TZ to UTC so file names and timestamps are predictable. It injects a clock
 * lambda that reads now_, so a test moves time by changing now_. Files are read back as raw bytes
 * and compared with Utf16Le of the expected text.
 */
#include "platform/activity_log.h"

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/folders.h"
#include "platform/text.h"
#include "tests/support/temp_home.h"

namespace quillo {
namespace {

// UTF-8 text is converted to UTF-16 units, and each unit is written low byte first with no
// byte-order mark. A character outside the BMP becomes two surrogate units, four bytes.
std::string Utf16Le(std::string_view text) {
  std::string bytes;
  for (char16_t unit : Utf8ToUtf16(text)) {
    bytes.push_back(static_cast<char>(unit & 0xFF));
    bytes.push_back(static_cast<char>(unit >> 8));
  }
  return bytes;
}

struct Entry {
  std::string time;
  std::string message;
  bool highlight;
};

class RecordingListener : public StatusListener {
 public:
  // Each view is copied into an owned string, so recorded entries stay valid after the call
  // returns.
  void AddStatusEntry(std::string_view time, std::string_view message, bool highlight) override {
    entries.push_back({std::string(time), std::string(message), highlight});
  }
  std::vector<Entry> entries;
};

class ActivityLogTest : public ::testing::Test {
 protected:
  // TZ is set to UTC0 and the zone reloaded so local time equals UTC. TearDown unsets TZ and
  // reloads again so later tests see the system zone.
  void SetUp() override {
    ::setenv("TZ", "UTC0", 1);
    ReloadSystemZone();
  }
  void TearDown() override {
    ::unsetenv("TZ");
    ReloadSystemZone();
  }

  // 2007-02-09 09:14:05 UTC.
  static constexpr Seconds kMorning = 1171012445;

  std::string FileOf(const char* date) const { return test::ReadFileBytes(folder_.File(std::string(date) + " Quillo Log.txt")); }

  test::TempFolder folder_;
  Seconds now_ = kMorning;
  // log_ is declared after folder_ and now_, so both exist when it is built. The lambda reads now_
  // on every call.
  ActivityLog log_{folder_.path(), [this] { return now_; }};
};

TEST_F(ActivityLogTest, WritesUtf16LeLinesWithoutByteOrderMark) {
  log_.Log("Quillo ready.");
  log_.Log("Caf\xC3\xA9 \xF0\x9F\x8E\xA4");
  EXPECT_EQ(FileOf("2007-02-09"), Utf16Le("09:14:05 Quillo ready.\r\n09:14:05 Caf\xC3\xA9 \xF0\x9F\x8E\xA4\r\n"));
  EXPECT_EQ(log_.CurrentFilePath(), folder_.File("2007-02-09 Quillo Log.txt"));
}

TEST_F(ActivityLogTest, FirstLineAfterMidnightStartsANewFile) {
  // 09:14:05 plus 14 h 45 min 54 s is 23:59:59. One more second crosses midnight, so "early" goes
  // to the next day's file.
  now_ = kMorning + 14 * 3600 + 45 * 60 + 54;  // 23:59:59
  log_.Log("late");
  now_ += 1;
  log_.Log("early");
  EXPECT_EQ(FileOf("2007-02-09"), Utf16Le("23:59:59 late\r\n"));
  EXPECT_EQ(FileOf("2007-02-10"), Utf16Le("00:00:00 early\r\n"));
}

TEST_F(ActivityLogTest, LinesOver240CharactersReachOnlyTheStatusList) {
  RecordingListener listener;
  log_.SetStatusLink(&listener);
  // "HH:MM:SS " is 9 characters and CR LF 2: a 229-character message makes exactly 240.
  const std::string fits(229, 'a');
  // 9 + 230 + 2 = 241 units, one over the limit. The line is kept out of the file but still
  // reaches the listener with its time and highlight.
  const std::string tooLong(230, 'b');
  log_.Log(fits);
  log_.Log(tooLong, true);
  EXPECT_EQ(FileOf("2007-02-09"), Utf16Le("09:14:05 " + fits + "\r\n"));
  ASSERT_EQ(listener.entries.size(), 2u);
  EXPECT_EQ(listener.entries[1].message, tooLong);
  EXPECT_TRUE(listener.entries[1].highlight);
  EXPECT_EQ(listener.entries[1].time, "09:14:05");
}

TEST_F(ActivityLogTest, EntryPointsFormatAndHighlight) {
  RecordingListener listener;
  log_.SetStatusLink(&listener);
  log_.LogPair("Email successfully sent to : ", "a@example.org");
  log_.LogFormat(true, "Cannot send the Recording to email %s", "b@example.org");
  log_.LogCompressionFailed();
  log_.LogPair(std::string(100, 'p'), std::string(100, 't'));
  ASSERT_EQ(listener.entries.size(), 4u);
  EXPECT_EQ(listener.entries[0].message, "Email successfully sent to : a@example.org");
  EXPECT_FALSE(listener.entries[0].highlight);
  EXPECT_EQ(listener.entries[1].message, "Cannot send the Recording to email b@example.org");
  EXPECT_TRUE(listener.entries[1].highlight);
  EXPECT_EQ(listener.entries[2].message, "Sound compression failed. Please check your format and codec settings!");
  EXPECT_TRUE(listener.entries[2].highlight);
  // 100 + 100 = 200 characters are cut to 119 before forwarding.
  EXPECT_EQ(listener.entries[3].message.size(), 119u);  // a pair is cut to 119 characters

  // Unlinking with nullptr stops forwarding, but file writes go on.
  log_.SetStatusLink(nullptr);
  log_.Log("file only");
  EXPECT_EQ(listener.entries.size(), 4u);
  EXPECT_NE(FileOf("2007-02-09").find(Utf16Le("09:14:05 file only\r\n")), std::string::npos);
}

TEST_F(ActivityLogTest, HighlightedLinesAreMarkedBesideTheFileByOffset) {
  // "09:14:05 Quillo ready.\r\n" is 9 + 13 + 2 = 24 units, so the next line begins at byte 48. The
  // .marks file lists, in decimal, one per line, the byte offset of each highlighted line that was
  // written.
  log_.Log("Quillo ready.");                             // 24 units = 48 bytes
  log_.Log("Cannot send the Recording", true);           // starts at byte 48
  log_.Log("Email successfully sent to : a@example.org");
  log_.Log(std::string(230, 'x'), true);                 // too long for the file: no mark either
  log_.LogCompressionFailed();
  const std::string file = FileOf("2007-02-09");
  const std::string compression = "09:14:05 " + std::string(kCompressionFailedMessage) + "\r\n";
  // The compression message is highlighted and written last, so its offset is the file size minus
  // its own encoded length.
  const std::size_t last = file.size() - Utf16Le(compression).size();
  EXPECT_EQ(test::ReadFileBytes(folder_.File("2007-02-09 Quillo Log.marks")), "48\n" + std::to_string(last) + "\n");
  EXPECT_EQ(file.substr(48, Utf16Le("09:14:05 Cannot").size()), Utf16Le("09:14:05 Cannot"));
  EXPECT_EQ(LogMarksPath("/x/2007-02-09 Quillo Log.txt"), "/x/2007-02-09 Quillo Log.marks");
}

TEST_F(ActivityLogTest, ManyThreadsNeverTearALine) {
  constexpr int kThreads = 4;
  constexpr int kLines = 50;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // 4 threads write 50 lines each. Every decoded line must start with the timestamp and "thread
    // ", and there must be exactly 200, so no write was interleaved with another.
    threads.emplace_back([this, t] {
      for (int i = 0; i < kLines; ++i) log_.Log("thread " + std::to_string(t) + " line " + std::to_string(i));
    });
  }
  for (auto& thread : threads) thread.join();
  const std::string bytes = FileOf("2007-02-09");
  std::u16string wide;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    // Byte pairs are joined little-endian back into units. An odd trailing byte would be dropped
    // by the i + 1 bound.
    wide.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8)));
  }
  const std::string text = Utf16ToUtf8(wide);
  int lines = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find("\r\n", start);
    ASSERT_NE(end, std::string::npos);
    EXPECT_EQ(text.compare(start, 16, "09:14:05 thread "), 0);
    ++lines;
    start = end + 2;
  }
  EXPECT_EQ(lines, kThreads * kLines);
}

// AppLog writes into the logs folder of the home set up by TempHome. The prefix check with rfind
// at 0 expects the file name to start with a year beginning "20".
TEST(AppLogTest, WritesIntoTheLogsFolderOfTheCurrentHome) {
  test::TempHome home;
  AppLog().Log("hello");
  const std::string path = AppLog().CurrentFilePath();
  EXPECT_EQ(path.rfind(LogsFolder() + "/20", 0), 0u) << path;
  const std::string bytes = test::ReadFileBytes(path);
  // "HH:MM:SS hello\r\n" is 16 units, 32 bytes. Skipping the 9-unit prefix, 18 bytes, leaves the
  // message and CRLF.
  ASSERT_EQ(bytes.size(), 2u * 16);  // "HH:MM:SS hello\r\n"
  EXPECT_EQ(bytes.substr(18), Utf16Le("hello\r\n"));
}

}  // namespace
}  // namespace quillo
