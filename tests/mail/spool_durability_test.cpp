// The order of the spool's durable rewrite, seen at the system calls: the
// test program is linked with fsync and rename wrapped (-Wl,--wrap), so every
// call the spool code makes is recorded with the path it concerns.
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <unistd.h>

#include <mutex>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "mail/spool_file.h"
#include "mail/spool_record.h"
#include "tests/support/temp_home.h"

namespace {

std::mutex g_mutex;
std::vector<std::string> g_calls;

std::string PathOf(int fd) {
  char target[PATH_MAX];
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t size = ::readlink(link.c_str(), target, sizeof target - 1);
  return size > 0 ? std::string(target, static_cast<std::size_t>(size)) : "?";
}

void Record(std::string call) {
  std::lock_guard lock(g_mutex);
  g_calls.push_back(std::move(call));
}

}  // namespace

extern "C" {
int __real_fsync(int fd);
int __real_rename(const char* from, const char* to);

int __wrap_fsync(int fd) {
  Record("fsync " + PathOf(fd));
  return __real_fsync(fd);
}

int __wrap_rename(const char* from, const char* to) {
  Record(std::string("rename ") + from + " " + to);
  return __real_rename(from, to);
}
}

namespace quillo {
namespace {

using testing::ElementsAre;

class SpoolDurabilityTest : public testing::Test {
 protected:
  SpoolDurabilityTest() : spool_(folder_.File(kSpoolFileName)) {
    char real[PATH_MAX];
    folderPath_ = ::realpath(folder_.path().c_str(), real) ? real : folder_.path();
  }

  static std::vector<std::string> Calls() {
    std::lock_guard lock(g_mutex);
    std::vector<std::string> calls;
    calls.swap(g_calls);
    return calls;
  }

  test::TempFolder folder_;
  std::string folderPath_;
  SpoolFile spool_;
};

TEST_F(SpoolDurabilityTest, EveryChangeWritesANewFileSyncsItRenamesItAndSyncsTheFolder) {
  // spool_.path() is the folder's own spelling; renames name it so.
  const std::string spool = spool_.path();
  Calls();
  ASSERT_EQ(spool_.Append({"/tmp/quillo1.wav", "bob@example.org"}), SpoolFile::AppendResult::kAppended);
  // Write the new file, sync it, rename it over the spool, sync the folder: in that order.
  const std::vector<std::string> expected = {"fsync " + folderPath_ + "/" + kSpoolFileName + ".new",
                                       "rename " + spool + ".new " + spool, "fsync " + folderPath_};
  EXPECT_EQ(Calls(), expected) << "appending to a new spool";
  ASSERT_EQ(spool_.Append({"/tmp/quillo2.wav", "carol@example.org"}), SpoolFile::AppendResult::kAppended);
  EXPECT_EQ(Calls(), expected) << "appending to an existing spool";

  EXPECT_EQ(spool_.StartupCheck().outcome, SpoolFile::Startup::kKept);
  EXPECT_EQ(Calls(), expected) << "raising the start counter";

  const std::optional<std::string> bytes = spool_.ReadBytes();
  ASSERT_TRUE(bytes);
  const SpoolContents contents = ParseSpool(*bytes);
  ASSERT_EQ(contents.records.size(), 2u);
  EXPECT_EQ(spool_.RemoveRecord(contents.records[0]), SpoolFile::Removal::kRemoved);
  EXPECT_EQ(Calls(), expected) << "removing the head";
}

}  // namespace
}  // namespace quillo
