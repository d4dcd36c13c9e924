/*
 * These tests cover the file layer's share modes. OpenFile takes an access, a share mode and a
 * disposition, and reports a refusal through OpenError. OpenWithRetry repeats an open refused for
 * sharing, sleeping on a doubling schedule within a budget in milliseconds. A sleep callback
 * passed in place of real sleeping lets tests record the schedule or release a holder partway
 * through the retries.
 */
#include "platform/file.h"

#include <sys/wait.h>
#include <unistd.h>

#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/temp_home.h"

namespace quillo {
namespace {

class FileTest : public ::testing::Test {
 protected:
  std::string Path(const char* name) const { return folder_.File(name); }
  test::TempFolder folder_;
};

// Sleeps go on doubling while the total slept is below the budget. For 500: 2 through 128 sum to
// 254, and 256 more makes 510. For 100: 1 through 32 sum to 63, and 64 more makes 127, after 7
// sleeps.
TEST_F(FileTest, RetriesOnAHeldFileWithTheDoublingSchedule) {
  struct Case {
    int budget;
    std::vector<int> sleeps;
  };
  const Case cases[] = {
      {500, {2, 4, 8, 16, 32, 64, 128, 256}},
      {1000, {4, 8, 16, 32, 64, 128, 256, 512}},
      {5000, {20, 40, 80, 160, 320, 640, 1280, 2560}},
      {100, {1, 2, 4, 8, 16, 32, 64}},  // a sleep of 0 would never double: small budgets start at 1 ms
  };
  const std::string path = Path("held.txt");
  test::WriteFileBytes(path, "x");
  // The holder shares nothing, so every later open is refused for sharing.
  File holder = OpenFile(path, FileAccess::kReadWrite, FileShare::kNone, FileDisposition::kOpenExisting);
  ASSERT_TRUE(holder.valid());
  for (const Case& c : cases) {
    std::vector<int> slept;
    OpenError error = OpenError::kNone;
    File file = OpenWithRetry(path, FileAccess::kRead, FileShare::kRead, FileDisposition::kOpenExisting, c.budget,
                              [&](int ms) { slept.push_back(ms); }, &error);
    EXPECT_FALSE(file.valid());
    EXPECT_EQ(error, OpenError::kSharingViolation);
    EXPECT_EQ(slept, c.sleeps) << "budget " << c.budget;
  }
}

// A missing file is not a sharing conflict, so it returns kNotFound without any sleep.
TEST_F(FileTest, MissingFileFailsAtOnceWithoutSleeping) {
  int sleeps = 0;
  OpenError error = OpenError::kNone;
  File file = OpenWithRetry(Path("missing"), FileAccess::kRead, FileShare::kRead, FileDisposition::kOpenExisting,
                            5000, [&](int) { ++sleeps; }, &error);
  EXPECT_FALSE(file.valid());
  EXPECT_EQ(error, OpenError::kNotFound);
  EXPECT_EQ(sleeps, 0);
}

TEST_F(FileTest, SucceedsOnceTheHolderLetsGo) {
  const std::string path = Path("released.txt");
  test::WriteFileBytes(path, "x");
  File holder = OpenFile(path, FileAccess::kReadWrite, FileShare::kNone, FileDisposition::kOpenExisting);
  int sleeps = 0;
  File file = OpenWithRetry(path, FileAccess::kRead, FileShare::kRead, FileDisposition::kOpenExisting, 500,
                            [&](int) {
                              // The holder is closed during the third sleep, so the next attempt
                              // succeeds and no fourth sleep happens.
                              if (++sleeps == 3) holder.Close();
                            });
  EXPECT_TRUE(file.valid());
  EXPECT_EQ(sleeps, 3);
}

// Which second open a first open allows.
TEST_F(FileTest, SharingModesMatrix) {
  struct Mode {
    FileAccess access;
    FileShare share;
  };
  const Mode readShared{FileAccess::kRead, FileShare::kRead};
  const Mode writeSharedRead{FileAccess::kReadWrite, FileShare::kRead};
  const Mode unshared{FileAccess::kReadWrite, FileShare::kNone};
  const Mode openToAll{FileAccess::kRead, FileShare::kReadWrite};
  struct Case {
    Mode first;
    Mode second;
    bool allowed;
  };
  // These rows show that an open sharing both read and write conflicts with nothing, in either
  // order, while a read share refuses any second open that writes or shares nothing.
  const Case cases[] = {
      {readShared, readShared, true},        {readShared, writeSharedRead, false},
      {writeSharedRead, readShared, false},  {writeSharedRead, writeSharedRead, false},
      {unshared, readShared, false},         {readShared, unshared, false},
      {openToAll, unshared, true},           {unshared, openToAll, true},
  };
  const std::string path = Path("shared.txt");
  test::WriteFileBytes(path, "x");
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    File first = OpenFile(path, c.first.access, c.first.share, FileDisposition::kOpenExisting);
    ASSERT_TRUE(first.valid()) << i;
    OpenError error = OpenError::kNone;
    File second = OpenFile(path, c.second.access, c.second.share, FileDisposition::kOpenExisting, &error);
    EXPECT_EQ(second.valid(), c.allowed) << "case " << i;
    if (!c.allowed) {
      EXPECT_EQ(error, OpenError::kSharingViolation) << "case " << i;
    }
  }
}

TEST_F(FileTest, SharingHoldsBetweenProcesses) {
  const std::string path = Path("between.txt");
  test::WriteFileBytes(path, "x");
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The child takes the file unshared and reports through the pipe, so the parent tries only after
  // the hold exists. _exit skips the atexit handlers and stdio flushing that the child inherited
  // from the test process.
  if (child == 0) {
    File held = OpenFile(path, FileAccess::kReadWrite, FileShare::kNone, FileDisposition::kOpenExisting);
    const char byte = held.valid() ? 'y' : 'n';
    [[maybe_unused]] ssize_t written = ::write(ready[1], &byte, 1);
    ::usleep(300 * 1000);
    ::_exit(0);
  }
  char byte = 0;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  ASSERT_EQ(byte, 'y');
  OpenError error = OpenError::kNone;
  File refused = OpenFile(path, FileAccess::kRead, FileShare::kRead, FileDisposition::kOpenExisting, &error);
  EXPECT_EQ(error, OpenError::kSharingViolation);
  // With a real budget it gets through once the other process ends.
  File waited = OpenWithRetry(path, FileAccess::kRead, FileShare::kRead, FileDisposition::kOpenExisting, 5000);
  EXPECT_TRUE(waited.valid());
  int status = 0;
  ::waitpid(child, &status, 0);
  ::close(ready[0]);
  ::close(ready[1]);
}

TEST_F(FileTest, CreateAlwaysNeverEmptiesAFileSomeoneHolds) {
  const std::string path = Path("keep.txt");
  test::WriteFileBytes(path, "precious");
  File holder = OpenFile(path, FileAccess::kRead, FileShare::kRead, FileDisposition::kOpenExisting);
  // A refused CreateAlways must not truncate first: the content survives.
  File writer = OpenFile(path, FileAccess::kWrite, FileShare::kNone, FileDisposition::kCreateAlways);
  EXPECT_FALSE(writer.valid());
  EXPECT_EQ(test::ReadFileBytes(path), "precious");
  holder.Close();
  // Once the holder closes, CreateAlways opens the file and empties it.
  writer = OpenFile(path, FileAccess::kWrite, FileShare::kNone, FileDisposition::kCreateAlways);
  ASSERT_TRUE(writer.valid());
  EXPECT_EQ(writer.Size(), 0);
}

TEST_F(FileTest, ReadWholeFile) {
  const std::string path = Path("whole.bin");
  // An embedded NUL and a 0xff byte check that reading is binary-safe. An empty file gives an
  // empty result, while a missing file gives none.
  const std::string bytes("a\0b\xff", 4);
  test::WriteFileBytes(path, bytes);
  EXPECT_EQ(ReadWholeFile(path), bytes);
  test::WriteFileBytes(path, "");
  EXPECT_EQ(ReadWholeFile(path), "");
  EXPECT_FALSE(ReadWholeFile(Path("absent")));
}

TEST_F(FileTest, WriteTextWritesEveryByte) {
  File file = OpenFile(Path("text.txt"), FileAccess::kWrite, FileShare::kNone, FileDisposition::kCreateAlways);
  ASSERT_TRUE(file.valid());
  // The UTF-8 bytes are written unchanged, with no conversion of the text or of the newline.
  EXPECT_TRUE(WriteText(file, "caf\xC3\xA9\n"));
  file.Close();
  EXPECT_EQ(test::ReadFileBytes(Path("text.txt")), "caf\xC3\xA9\n");
}

}  // namespace
}  // namespace quillo
