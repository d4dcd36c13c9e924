#include "platform/folders.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "platform/settings.h"
#include "tests/support/temp_home.h"

namespace quillo {
namespace {

bool IsFolder(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

TEST(FoldersTest, EverythingLivesUnderTheHome) {
  test::TempHome home;
  const std::string& root = home.path();
  EXPECT_EQ(DataFolder(), root + "/Documents/Quillo");
  EXPECT_EQ(LogsFolder(), root + "/Documents/Quillo/Logs");
  EXPECT_EQ(SpoolFolder(), root + "/Documents/Quillo/Send Spool");
  EXPECT_EQ(SettingsStorePath(), root + "/config/registry.db");
  EXPECT_EQ(ProgramFolder(), root + "/program");
  EXPECT_EQ(TempFolder(), root + "/tmp");
  EXPECT_EQ(RuntimeFolder(), root + "/run");
  for (const std::string& folder : {LogsFolder(), SpoolFolder(), ProgramFolder(), TempFolder(), RuntimeFolder()}) {
    EXPECT_TRUE(IsFolder(folder)) << folder;
  }
  struct stat st {};
  ASSERT_EQ(::stat(TempFolder().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST(FoldersTest, TempFolderOpenToOthersIsMadePrivate) {
  test::TempHome home;
  ASSERT_EQ(::mkdir((home.path() + "/tmp").c_str(), 0777), 0);
  ::chmod((home.path() + "/tmp").c_str(), 0777);
  struct stat st {};
  ASSERT_EQ(::stat(TempFolder().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST(FoldersTest, ProgramFilesDirOverridesTheProgramFolder) {
  test::TempHome home;
  const std::string programFiles = home.path() + "/Program Files";
  SetString(Hive::LocalMachine, kWindowsVersionKey, "ProgramFilesDir", programFiles);
  EXPECT_EQ(ProgramFolder(), programFiles + "/Tessaly/Quillo");
  EXPECT_TRUE(IsFolder(programFiles + "/Tessaly/Quillo"));
}

}  // namespace
}  // namespace quillo
