// Giving a numbered button to Quillo and taking it back, against the
// settings store's machine hive.
#include "app/record_button.h"

#include <gtest/gtest.h>

#include "platform/registry.h"
#include "platform/setting_names.h"
#include "platform/settings.h"
#include "tests/support/temp_home.h"

namespace quillo {
namespace {

// Reads value `name` under button n's key in the machine hive, passing "<missing>" as the fallback
// text so a test can tell an absent value from an empty one.
std::string EntryValue(int n, const char* name) {
  std::string text;
  GetString(Hive::LocalMachine, ButtonKey(n), name, "<missing>", text);
  return text;
}

// Reads one saved copy from the settings section; the tests compare it with what ForeignEntry
// wrote before the button was taken.
std::string Backup(const char* name) { return GetSetting(settings::kSettings, name); }

// A button as another program left it.
void ForeignEntry(int n, const std::string& command) {
  // The command goes in under the empty value name; the tests read it back through
  // GetButtonCommand and the "VoiceButtonDefault.BAK" copy.
  SetString(Hive::LocalMachine, ButtonKey(n), "", command);
  // The reset command is the command plus " /reset", so a restore can be checked against a text
  // that differs from the command itself.
  SetString(Hive::LocalMachine, ButtonKey(n), "ResetCmd", command + " /reset");
  SetString(Hive::LocalMachine, ButtonKey(n), "Icon", "notes.png,0");
  SetString(Hive::LocalMachine, ButtonKey(n), "WndCls", "NotesWindow");
}

class RecordButtonTest : public ::testing::Test {
 protected:
  // A fresh home per test; MissingEntriesAndNumbers relies on button 4 having no key when it
  // starts.
  test::TempHome home_;
};

TEST_F(RecordButtonTest, AssignSavesTheEntryOnceAndTakesTheButton) {
  ForeignEntry(5, "notes");
  // The entry's command is "notes", not Quillo's, so the button does not count as assigned yet.
  EXPECT_FALSE(IsButtonAssigned(5));
  ASSERT_TRUE(AssignButton(5));
  EXPECT_EQ(GetButtonCommand(5), ProgramCommand());
  EXPECT_TRUE(IsButtonAssigned(5));
  EXPECT_EQ(EntryValue(5, "ResetCmd"), ProgramCommand());
  EXPECT_EQ(EntryValue(5, "WndCls"), "LMainWindow");
  // ForeignEntry never wrote "Name", so this value comes from the assignment.
  EXPECT_EQ(EntryValue(5, "Name"), "Button 5");
  EXPECT_EQ(EntryValue(5, "Icon"), "notes.png,0") << "the icon stays";
  EXPECT_EQ(Backup("VoiceButtonDefault.BAK"), "notes");
  EXPECT_EQ(Backup("VoiceButtonResetCmd.BAK"), "notes /reset");
  EXPECT_EQ(Backup("VoiceButtonWndCls.BAK"), "NotesWindow");
  EXPECT_EQ(Backup("VoiceButtonIcon.BAK"), "notes.png,0");
  // ForeignEntry wrote no "BtnWnd", yet the saved copy holds "0".
  EXPECT_EQ(Backup("VoiceButtonBtnWnd.BAK"), "0");
  EXPECT_EQ(GetSetting(settings::kSettings, settings::kButtonNumber), "5");

  // Again: the backups of the first assignment are not replaced by Quillo's own entry.
  ASSERT_TRUE(AssignButton(5));
  // If the second assignment had saved again, this copy would hold Quillo's own command instead of
  // "notes".
  EXPECT_EQ(Backup("VoiceButtonDefault.BAK"), "notes");
  EXPECT_EQ(Backup("VoiceButtonResetCmd.BAK"), "notes /reset");
}

TEST_F(RecordButtonTest, RestorePutsTheEntryBackAndEmptiesOneBackup) {
  ForeignEntry(3, "calendar");
  ASSERT_TRUE(AssignButton(3));
  // Restoring copies the saved texts back; of the copies only the ResetCmd one is emptied, as the
  // last two checks show.
  RestoreButton(3);
  EXPECT_EQ(GetButtonCommand(3), "calendar");
  EXPECT_EQ(EntryValue(3, "ResetCmd"), "calendar /reset");
  EXPECT_EQ(EntryValue(3, "WndCls"), "NotesWindow");
  EXPECT_FALSE(IsButtonAssigned(3));
  EXPECT_EQ(Backup("VoiceButtonResetCmd.BAK"), "");
  EXPECT_EQ(Backup("VoiceButtonDefault.BAK"), "calendar") << "the other backups keep their texts";
}

TEST_F(RecordButtonTest, AnEntryAnotherProgramTookOverIsLeftAlone) {
  ForeignEntry(5, "notes");
  ASSERT_TRUE(AssignButton(5));
  // The entry is overwritten after the assignment, so restoring finds a command that is not
  // Quillo's and must leave it as it is.
  ForeignEntry(5, "camera");
  RestoreButton(5);
  EXPECT_EQ(GetButtonCommand(5), "camera");
  EXPECT_EQ(EntryValue(5, "ResetCmd"), "camera /reset");
  EXPECT_EQ(Backup("VoiceButtonResetCmd.BAK"), "notes /reset") << "nothing restored, nothing emptied";
}

TEST_F(RecordButtonTest, MovingTheAssignmentRestoresTheFirstButtonBeforeTakingTheSecond) {
  ForeignEntry(2, "notes");
  ForeignEntry(7, "camera");
  ASSERT_TRUE(AssignButton(2));
  // Taking button 7 first gives button 2 back, so there is only one set of saved copies, and it
  // now holds camera's texts.
  ASSERT_TRUE(AssignButton(7));
  EXPECT_EQ(GetButtonCommand(2), "notes") << "button 2 is the notes button again";
  EXPECT_EQ(EntryValue(2, "ResetCmd"), "notes /reset");
  EXPECT_TRUE(IsButtonAssigned(7));
  EXPECT_EQ(Backup("VoiceButtonDefault.BAK"), "camera");
  RestoreButton(7);
  EXPECT_EQ(GetButtonCommand(7), "camera");
}

TEST_F(RecordButtonTest, MissingEntriesAndNumbers) {
  EXPECT_EQ(GetButtonCommand(4), "");
  EXPECT_FALSE(IsButtonAssigned(4));
  // Button 4 has no key, and restoring it must not create one.
  RestoreButton(4);  // no entry: nothing is created
  EXPECT_FALSE(Registry::Default()->KeyExists(Hive::LocalMachine, ButtonKey(4)));
  // 0 and 10 are both refused.
  EXPECT_FALSE(AssignButton(0));
  EXPECT_FALSE(AssignButton(10));
  EXPECT_EQ(StoredButtonNumber(), 5) << "absent: button 5";
  SetSetting(settings::kSettings, settings::kButtonNumber, "12");
  // "12" is ignored and the number falls back to 5, the same as when nothing is stored.
  EXPECT_EQ(StoredButtonNumber(), 5);
  SetSetting(settings::kSettings, settings::kButtonNumber, "8");
  EXPECT_EQ(StoredButtonNumber(), 8);
  // A button with no entry at all becomes Quillo's, and restoring it empties it again.
  ASSERT_TRUE(AssignButton(4));
  RestoreButton(4);
  EXPECT_EQ(GetButtonCommand(4), "");
}

}  // namespace
}  // namespace quillo
