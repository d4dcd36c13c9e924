/*
 * Checks where the platform layer puts its folders under a fresh test::TempHome, and that it
 * creates them. The security tests plant an unsafe entry where the runtime or temp folder would
 * go: a world- or group-writable directory, a symlink, or a folder owned by another user. Each
 * then expects the lookup to return a different path that is a real directory, owned by the
 * effective user, with mode 0700. SetFolderOwnerForTests fakes the owner the lookups see, and the
 * test sets it back to uid -1 right after the one lookup it is meant for.
 */
#include "platform/folders.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "platform/settings.h"
#include "tests/support/temp_home.h"

namespace quillo {
namespace {

// stat follows links, so a symlink to a directory also counts here; the result is false when stat
// itself fails.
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
  // Only these five are checked on disk; the data folder and the settings store path are compared
  // as strings only.
  for (const std::string& folder : {LogsFolder(), SpoolFolder(), ProgramFolder(), TempFolder(), RuntimeFolder()}) {
    EXPECT_TRUE(IsFolder(folder)) << folder;
  }
  struct stat st {};
  ASSERT_EQ(::stat(TempFolder().c_str(), &st), 0);
  // Only the permission bits are compared: 0700 leaves the temp folder to its owner alone.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

// Unlike IsFolder, lstat does not follow a link, so a symlink fails S_ISDIR even when its target
// is a private directory of ours.
bool IsPrivateFolderOfOurs(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
         (st.st_mode & 0777) == 0700;
}

TEST(FoldersTest, AFolderOthersCouldWriteToOrALinkIsNeverUsed) {
  struct Case {
    const char* name;
    void (*make)(const std::string& path, const std::string& spare);
  };
  // Each maker plants something unsafe at the path; chmod follows mkdir because the umask can
  // clear bits asked for in mkdir, so the exact mode needs a second call.
  const Case cases[] = {
      {"open to all", [](const std::string& path, const std::string&) {
         ASSERT_EQ(::mkdir(path.c_str(), 0700), 0);
         ::chmod(path.c_str(), 0777);
       }},
      {"group-writable", [](const std::string& path, const std::string&) {
         ASSERT_EQ(::mkdir(path.c_str(), 0700), 0);
         ::chmod(path.c_str(), 0770);
       }},
      {"a link to a private folder", [](const std::string& path, const std::string& spare) {
         // The link's target is itself private and ours, so only the link makes this case unsafe.
         ASSERT_EQ(::mkdir(spare.c_str(), 0700), 0);
         ASSERT_EQ(::symlink(spare.c_str(), path.c_str()), 0);
       }},
  };
  for (const Case& c : cases) {
    // Every case runs for both folders with a fresh home, so the entry planted in one pass never
    // meets the next.
    for (const char* which : {"run", "tmp"}) {
      test::TempHome home;
      const std::string path = home.path() + "/" + which;
      c.make(path, home.path() + "/spare");
      const std::string chosen = std::string(which) == "run" ? RuntimeFolder() : TempFolder();
      // Even a folder we own is refused when group or others can write to it, unlike the read-only
      // 0755 case below, which is kept and tightened.
      EXPECT_NE(chosen, path) << c.name << " " << which;
      EXPECT_TRUE(IsPrivateFolderOfOurs(chosen)) << c.name << " " << which << ": " << chosen;
    }
  }
}

TEST(FoldersTest, AFolderOfAnotherUserIsNeverUsed) {
  test::TempHome home;
  const std::string run = home.path() + "/run";
  ASSERT_EQ(::mkdir(run.c_str(), 0700), 0);
  // Through the seam the folder looks like another user's; as root the owner can be changed for real.
  SetFolderOwnerForTests(::geteuid() + 1);
  // Only this one lookup sees the faked owner; the seam is reset before anything else runs.
  const std::string seen = RuntimeFolder();
  SetFolderOwnerForTests(static_cast<uid_t>(-1));
  EXPECT_NE(seen, run);
  // Only root can give a folder to another uid, so the real chown check runs only there.
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(run.c_str(), 65534, 65534), 0);
    EXPECT_NE(RuntimeFolder(), run);
    EXPECT_EQ(TempFolder(), home.path() + "/tmp");  // still ours: only run was given away
  }
}

TEST(FoldersTest, OurOwnFolderReadableByOthersIsTightened) {
  test::TempHome home;
  const std::string run = home.path() + "/run";
  // 0755 lets others read and enter but not write; chmod repeats the mode because mkdir's is cut
  // by the umask.
  ASSERT_EQ(::mkdir(run.c_str(), 0755), 0);
  ::chmod(run.c_str(), 0755);
  // A folder of ours that others can only read keeps its path, and the lookup brings it down to
  // 0700.
  EXPECT_EQ(RuntimeFolder(), run);
  EXPECT_TRUE(IsPrivateFolderOfOurs(run));
}

TEST(FoldersTest, ProgramFilesDirOverridesTheProgramFolder) {
  test::TempHome home;
  const std::string programFiles = home.path() + "/Program Files";
  // The machine hive's ProgramFilesDir becomes the base, two fixed folder names are appended, and
  // the result is created on disk.
  SetString(Hive::LocalMachine, kWindowsVersionKey, "ProgramFilesDir", programFiles);
  EXPECT_EQ(ProgramFolder(), programFiles + "/Tessaly/Quillo");
  EXPECT_TRUE(IsFolder(programFiles + "/Tessaly/Quillo"));
}

}  // namespace
}  // namespace quillo
