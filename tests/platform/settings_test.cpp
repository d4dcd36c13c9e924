/*
 * Tests the settings store: keys of named, typed values in two hives, machine and current user,
 * kept in one file under the test's home. On top sit the section helpers: GetSetting reads the
 * user hive and falls back to the machine hive, SetSetting writes both, and the User forms touch
 * only the user hive. Other tests check case-insensitive names, the 119-character read limit,
 * deletion of key trees, and creation order of value names. They also check the store's private
 * mode, and that two processes writing or counting through their own Registry::Open handles lose
 * and repeat nothing. The last tests cover recording file names: the number lives in the user
 * hive's FileNumber, and after 999 it goes back to 0.
 */
#include "platform/settings.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>

#include "platform/folders.h"
#include "platform/path.h"
#include "platform/recording_path.h"
#include "platform/setting_names.h"
#include "tests/support/temp_home.h"

namespace quillo {
namespace {

class SettingsTest : public ::testing::Test {
 protected:
  // Each test gets its own home, so the store starts empty.
  test::TempHome home_;
};

TEST_F(SettingsTest, MachineValueIsFoundUntilAUserCopyShadowsIt) {
  // SectionKey gives the key path under which both hives hold a section.
  const std::string key = SectionKey("Settings");
  ASSERT_EQ(SetString(Hive::LocalMachine, key, "Autosendsecs", "40"), kRegistryOk);
  EXPECT_EQ(GetSetting("Settings", "Autosendsecs"), "40");
  // The user hive is still empty here, and GetUserSetting never looks further.
  EXPECT_EQ(GetUserSetting("Settings", "Autosendsecs"), "");

  SetSetting("Settings", "Autosendsecs", "30");
  EXPECT_EQ(GetSetting("Settings", "Autosendsecs"), "30");
  std::string machine;
  ASSERT_TRUE(GetString(Hive::LocalMachine, key, "Autosendsecs", "", machine));
  EXPECT_EQ(machine, "30");  // SetSetting writes both hives

  // An empty user copy is still a value: it shadows the machine one.
  SetUserSetting("Settings", "Autosendsecs", "");
  EXPECT_EQ(GetSetting("Settings", "Autosendsecs"), "");
}

TEST_F(SettingsTest, UserOnlyValuesIgnoreTheMachineHive) {
  SetString(Hive::LocalMachine, SectionKey("Settings"), "FileNumber", "77");
  EXPECT_EQ(GetUserSetting("Settings", "FileNumber"), "");
  // NumberOr uses the fallback for an empty string, so a missing user value reads as 1.
  EXPECT_EQ(NumberOr(GetUserSetting("Settings", "FileNumber"), 1), 1);
  SetUserSetting("Settings", "FileNumber", "5");
  std::string machine;
  GetString(Hive::LocalMachine, SectionKey("Settings"), "FileNumber", "", machine);
  // The user write left the machine copy alone.
  EXPECT_EQ(machine, "77");
}

TEST_F(SettingsTest, GetStringReportsTheDefaultWhenNothingIsStored) {
  std::string out = "stale";
  // On a miss GetString returns false and also writes the default into out, replacing its old
  // content.
  EXPECT_FALSE(GetString(Hive::CurrentUser, "Software\\Nowhere", "Value", "fallback", out));
  EXPECT_EQ(out, "fallback");
  // An empty value name stores and reads the key's default value like any other.
  SetString(Hive::CurrentUser, "Software\\Somewhere", "", "default value");
  EXPECT_TRUE(GetString(Hive::CurrentUser, "Software\\Somewhere", "", "x", out));
  EXPECT_EQ(out, "default value");
}

TEST_F(SettingsTest, ReadsAreCutAt119Characters) {
  const std::string longText(300, 'a');
  SetSetting("Email", "ReplyToEmail", longText);
  // 300 stored characters come back as 119.
  EXPECT_EQ(GetSetting("Email", "ReplyToEmail"), std::string(119, 'a'));
  // Characters, not bytes: 150 e-acutes keep 119 of them.
  std::string accents;
  for (int i = 0; i < 150; ++i) accents += "\xC3\xA9";
  SetSetting("Email", "ReplyToEmail", accents);
  // Each e-acute is 2 bytes, so 119 of them take 238 bytes.
  EXPECT_EQ(GetSetting("Email", "ReplyToEmail"), accents.substr(0, 238));
}

TEST_F(SettingsTest, KeysAndNamesIgnoreCase) {
  SetSetting("Settings", "ShowStatus", "1");
  EXPECT_EQ(GetSetting("SETTINGS", "showstatus"), "1");
  std::string out;
  // A lower-case key path written with forward slashes reaches the same key.
  EXPECT_TRUE(GetString(Hive::CurrentUser, "software/tessaly/quillo/settings", "SHOWSTATUS", "", out));
  const auto names = Registry::Default()->ValueNames(Hive::CurrentUser, SectionKey("Settings"));
  ASSERT_TRUE(names);
  EXPECT_EQ(*names, std::vector<std::string>{"ShowStatus"});  // stored under its first spelling
}

TEST(SettingReadingTest, NumbersStopAtTheFirstNonDigit) {
  struct Case {
    const char* text;
    int fallback;
    int expected;
  };
  // Blanks and a sign are taken, digits stop at the first other character, text without digits
  // gives 0 rather than the fallback, and out-of-range numbers clamp to the int limits.
  const Case cases[] = {
      {"", 25, 25},     {"abc", 25, 0},   {"40", 25, 40},         {"12abc", 25, 12},
      {"-36", 0, -36},  {" 7", 0, 7},     {"+5", 0, 5},           {"99999999999", 0, 2147483647},
      {"-99999999999", 0, -2147483647 - 1},
  };
  for (const Case& c : cases) EXPECT_EQ(NumberOr(c.text, c.fallback), c.expected) << c.text;
}

TEST(SettingReadingTest, BothKindsOfSwitch) {
  struct Case {
    const char* text;
    bool defaultOn;
    bool defaultOff;
  };
  // Only an empty string takes the default; otherwise a leading '0' alone means off, so "0x" is
  // off while "x" and "10" are on.
  const Case cases[] = {
      {"", true, false}, {"1", true, true}, {"0", false, false},
      {"x", true, true}, {"0x", false, false}, {"10", true, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SwitchDefaultOn(c.text), c.defaultOn) << c.text;
    EXPECT_EQ(SwitchDefaultOff(c.text), c.defaultOff) << c.text;
  }
}

TEST_F(SettingsTest, DeleteKeyTreeRemovesValuesAndEverySubkey) {
  // Numbered subkeys under one key, one with a child a level deeper, plus a user-hive copy of
  // subkey 1.
  const std::string favorites = SectionKey("Favorites") + "\\Email";
  SetString(Hive::LocalMachine, favorites, "MaxID", "2");
  SetString(Hive::LocalMachine, favorites + "\\0", "Email", "a@example.org");
  SetString(Hive::LocalMachine, favorites + "\\1", "Email", "b@example.org");
  SetString(Hive::LocalMachine, favorites + "\\1\\deeper", "X", "y");
  SetString(Hive::CurrentUser, favorites + "\\1", "Email", "user copy");

  EXPECT_EQ(DeleteKeyTree(Hive::LocalMachine, favorites + "\\1"), kRegistryOk);
  Registry& registry = *Registry::Default();
  EXPECT_FALSE(registry.KeyExists(Hive::LocalMachine, favorites + "\\1"));
  EXPECT_FALSE(registry.KeyExists(Hive::LocalMachine, favorites + "\\1\\deeper"));
  EXPECT_TRUE(registry.KeyExists(Hive::LocalMachine, favorites + "\\0"));
  EXPECT_TRUE(registry.KeyExists(Hive::CurrentUser, favorites + "\\1"));  // the other hive is untouched
  // Only subkey 0 is left among the children.
  EXPECT_EQ(*registry.SubkeyNames(Hive::LocalMachine, favorites), std::vector<std::string>{"0"});
  // A second delete finds nothing and says so.
  EXPECT_EQ(DeleteKeyTree(Hive::LocalMachine, favorites + "\\1"), kRegistryNotFound);
}

TEST_F(SettingsTest, KeyDeletionDoesNotReachSiblingsWithTheSamePrefix) {
  const std::string base = SectionKey("Favorites");
  SetString(Hive::LocalMachine, base + "\\1", "Email", "one");
  SetString(Hive::LocalMachine, base + "\\10", "Email", "ten");
  // \10 only shares its first characters with \1 and is not inside it.
  EXPECT_EQ(DeleteKeyTree(Hive::LocalMachine, base + "\\1"), kRegistryOk);
  std::string out;
  EXPECT_TRUE(GetString(Hive::LocalMachine, base + "\\10", "Email", "", out));
  EXPECT_EQ(out, "ten");
}

TEST_F(SettingsTest, EnumerationKeepsCreationOrderAcrossUpdates) {
  const std::string key = SectionKey("Recent");
  SetString(Hive::CurrentUser, key, "Item 1", "a");
  SetString(Hive::CurrentUser, key, "Item 2", "b");
  SetString(Hive::CurrentUser, key, "Count", "2");
  // Overwriting Item 1 keeps its first place; it is not moved to the end.
  SetString(Hive::CurrentUser, key, "Item 1", "changed");
  EXPECT_EQ(*Registry::Default()->ValueNames(Hive::CurrentUser, key),
            (std::vector<std::string>{"Item 1", "Item 2", "Count"}));
  // A missing key gives an empty optional, not an empty list.
  EXPECT_FALSE(Registry::Default()->ValueNames(Hive::CurrentUser, key + "\\Missing"));
}

TEST_F(SettingsTest, DwordIsFourLittleEndianBytesAndNotText) {
  const std::string key = "Software\\Microsoft\\Shell\\Keys\\40C5";
  // 0x01020304 is stored lowest byte first, as 04 03 02 01.
  ASSERT_EQ(WriteDword(Hive::LocalMachine, key, "Flags", 0x01020304), kRegistryOk);
  const auto value = Registry::Default()->QueryValue(Hive::LocalMachine, key, "Flags");
  ASSERT_TRUE(value);
  EXPECT_EQ(value->type, ValueType::Dword);
  EXPECT_EQ(value->data, std::string("\x04\x03\x02\x01", 4));
  std::string out;
  EXPECT_FALSE(GetString(Hive::LocalMachine, key, "Flags", "dflt", out));  // a text read finds no text
  EXPECT_EQ(out, "dflt");
}

TEST_F(SettingsTest, StoreFileIsPrivate) {
  SetSetting("Settings", "Autosend", "1");
  struct stat st {};
  ASSERT_EQ(::stat(SettingsStorePath().c_str(), &st), 0);
  // 0600 lets only the owner read or write the store.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(SettingsTest, TwoProcessesWritingAtOnceLoseNothing) {
  constexpr int kWrites = 150;
  const std::string file = SettingsStorePath();
  const auto writeMany = [&](const char* prefix) {
    // Each process opens its own handle on the same file.
    auto registry = Registry::Open(file);
    if (!registry) return false;
    for (int i = 0; i < kWrites; ++i) {
      const std::string name = std::string(prefix) + std::to_string(i);
      if (registry->SetValue(Hive::CurrentUser, SectionKey("Stress"), name, {ValueType::String, name}) !=
          kRegistryOk) {
        return false;
      }
    }
    return true;
  };
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // _exit skips atexit handlers and test teardown in the child; its status reports whether every
  // write succeeded.
  if (child == 0) ::_exit(writeMany("child") ? 0 : 1);
  const bool parentOk = writeMany("parent");
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(parentOk);

  const auto names = Registry::Default()->ValueNames(Hive::CurrentUser, SectionKey("Stress"));
  ASSERT_TRUE(names);
  // Each process writes 150 distinct names, so any lost write brings the count below 300.
  EXPECT_EQ(names->size(), 2u * kWrites);
  for (const char* prefix : {"child", "parent"}) {
    // Spot-checks names 0, 37, 74, 111 and 148 for both processes.
    for (int i = 0; i < kWrites; i += 37) {
      const std::string name = std::string(prefix) + std::to_string(i);
      EXPECT_EQ(GetUserSetting("Stress", name), name);
    }
  }
}

TEST_F(SettingsTest, RecordingNamesCycleThroughAThousand) {
  // A fresh store starts at 1: the call returns that number's path in the spool and stores the
  // next.
  const std::string first = NextRecordingPath();
  EXPECT_EQ(first, SpoolFolder() + "/quillo1.wav");
  EXPECT_EQ(GetUserSetting("Settings", "FileNumber"), "2");

  SetUserSetting("Settings", "FileNumber", "999");
  EXPECT_EQ(FileNameOf(NextRecordingPath()), "quillo999.wav");
  // At 999 the stored next number is 1000, which the following call takes as 0 before storing 1.
  EXPECT_EQ(GetUserSetting("Settings", "FileNumber"), "1000");
  EXPECT_EQ(FileNameOf(NextRecordingPath()), "quillo0.wav");
  EXPECT_EQ(GetUserSetting("Settings", "FileNumber"), "1");
}

TEST_F(SettingsTest, RecordingNumberIgnoresAMachineCopy) {
  SetString(Hive::LocalMachine, SectionKey("Settings"), "FileNumber", "500");
  // The machine-hive FileNumber of 500 is ignored, so counting starts at 1.
  EXPECT_EQ(FileNameOf(NextRecordingPath()), "quillo1.wav");
}

}  // namespace
}  // namespace quillo

namespace quillo {
namespace {

TEST_F(SettingsTest, TwoProcessesCountingAtOnceNeverTakeTheSameNumber) {
  constexpr int kTakes = 120;
  const std::string file = SettingsStorePath();
  // Each process takes numbers and writes them down; a number read twice shows up twice.
  const auto takeMany = [&](const std::string& out) {
    auto registry = Registry::Open(file);
    if (!registry) return false;
    FILE* list = std::fopen(out.c_str(), "w");
    if (!list) return false;
    for (int i = 0; i < kTakes; ++i) {
      int taken = -1;
      // UpdateValue hands the current value to the lambda and stores what it returns; a missing
      // value counts as 0, so the first take is 0 and 1 is stored.
      const int rc = registry->UpdateValue(Hive::CurrentUser, SectionKey("Settings"), "Counter",
                                           [&](const std::optional<RegistryValue>& value) {
                                             taken = value ? std::stoi(value->data) : 0;
                                             return RegistryValue{ValueType::String, std::to_string(taken + 1)};
                                           });
      if (rc != kRegistryOk) return false;
      std::fprintf(list, "%d\n", taken);
    }
    return std::fclose(list) == 0;
  };
  const std::string childList = home_.path() + "/child-numbers";
  const std::string parentList = home_.path() + "/parent-numbers";
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) ::_exit(takeMany(childList) ? 0 : 1);
  const bool parentOk = takeMany(parentList);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  ASSERT_TRUE(parentOk);

  std::set<int> seen;
  for (const std::string& list : {childList, parentList}) {
    std::ifstream in(list);
    // A failed insert means both processes read the same counter value.
    for (int number = 0; in >> number;) EXPECT_TRUE(seen.insert(number).second) << "taken twice: " << number;
  }
  // 240 takes give 240 distinct numbers and leave the counter at 240.
  EXPECT_EQ(seen.size(), 2u * kTakes);
  EXPECT_EQ(GetUserSetting("Settings", "Counter"), std::to_string(2 * kTakes));
}

TEST_F(SettingsTest, ReservedRecordingNamesPassOverFilesThatExistOrAreStillQueued) {
  // quillo1.wav waits in the spool; quillo2.wav is named by a record whose file is gone.
  const std::string waiting = SpoolFolder() + "/quillo1.wav";
  {
    FILE* file = std::fopen(waiting.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fputs("keep me", file);
    std::fclose(file);
  }
  ReservedRecording reserved =
      ReserveRecording([](const std::string& path) { return FileNameOf(path) == "quillo2.wav"; });
  EXPECT_EQ(FileNameOf(reserved.path), "quillo3.wav");
  // The reservation comes with the file already open.
  EXPECT_TRUE(reserved.file.valid());
  EXPECT_EQ(GetUserSetting("Settings", "FileNumber"), "4");
  std::ifstream kept(waiting);
  std::string content;
  std::getline(kept, content);
  // The search left the existing spool file's content in place.
  EXPECT_EQ(content, "keep me");

  // The reserved file exists at once, so the next reservation cannot take it.
  SetUserSetting("Settings", "FileNumber", "3");
  // FileNumber says 3, but quillo3.wav now exists, so the next name is quillo4.wav.
  EXPECT_EQ(FileNameOf(NextRecordingPath()), "quillo4.wav");
}

}  // namespace
}  // namespace quillo
