/*
 * Checks the table of known settings: lookup by section and name, validation of a value against
 * the setting's kind and range, and near-match suggestions for misspelled names. FindKnownSetting
 * returns a pointer into the table or nullptr. CheckSettingValue returns an empty string for an
 * accepted value and otherwise a message naming the setting. The last test walks the whole table
 * from KnownSettings() to keep entries unique and described, with number defaults that pass their
 * own check.
 */
#include "platform/known_settings.h"

#include <set>
#include <string>

#include <gtest/gtest.h>

namespace quillo {
namespace {

TEST(KnownSettingsTest, ValuesAreCheckedAgainstTheirKind) {
  struct Case {
    const char* section;
    const char* name;
    const char* value;
    bool accepted;
  };
  // The cases pin the edges: SMTPSecurity choices match without regard to case, Autosendsecs takes
  // 0 to 3600, RecordVolume takes -127 but not -128, Autosend refuses words, ButtonNumber refuses
  // 0, and a unit such as 25s fails a number.
  const Case cases[] = {
      {"Email", "SMTPSecurity", "starttls", true},  {"Email", "SMTPSecurity", "TLS", true},
      {"Email", "SMTPSecurity", "ssl", false},      {"Email", "SMTPSecurity", "", false},
      {"Settings", "Autosendsecs", "0", true},      {"Settings", "Autosendsecs", "3600", true},
      {"Settings", "Autosendsecs", "3601", false},  {"Settings", "Autosendsecs", "70000", false},
      {"Settings", "Autosendsecs", "25s", false},   {"Settings", "RecordVolume", "-127", true},
      {"Settings", "RecordVolume", "-128", false},  {"Settings", "Autosend", "0", true},
      {"Settings", "Autosend", "yes", false},       {"Email", "MailSMTPHost", "smtp.example.org:587", true},
      {"Settings", "ButtonNumber", "0", false},     {"Settings", "ButtonNumber", "9", true},
  };
  for (const Case& c : cases) {
    const KnownSetting* setting = FindKnownSetting(c.section, c.name);
    // ASSERT ends the test on an unknown setting, since the next line dereferences the pointer.
    ASSERT_NE(setting, nullptr) << c.name;
    const std::string problem = CheckSettingValue(*setting, c.value);
    EXPECT_EQ(problem.empty(), c.accepted) << c.name << " = '" << c.value << "': " << problem;
    if (!c.accepted) {
      EXPECT_NE(problem.find(c.name), std::string::npos) << "the refusal names the setting: " << problem;
    }
  }
  // A refused choice lists the allowed choices in lower case, in this order.
  EXPECT_NE(CheckSettingValue(*FindKnownSetting("Email", "SMTPSecurity"), "ssl").find("auto, starttls, tls, none"),
            std::string::npos);
}

TEST(KnownSettingsTest, NamesAreFoundWithoutRegardToCaseAndNumberedFamiliesMatch) {
  EXPECT_NE(FindKnownSetting("email", "mailsmtphost"), nullptr);
  // Item is a numbered family: the prefix must be followed by one or more digits and nothing else,
  // so "Item " and "Item 1x" fail.
  EXPECT_NE(FindKnownSetting("Recent", "Item 12"), nullptr);
  EXPECT_EQ(FindKnownSetting("Recent", "Item "), nullptr);
  EXPECT_EQ(FindKnownSetting("Recent", "Item 1x"), nullptr);
  // Names must match in full; one extra letter is no match, and a misspelled section hides even a
  // correct name.
  EXPECT_EQ(FindKnownSetting("Email", "MailSMTPHostt"), nullptr);
  EXPECT_EQ(FindKnownSetting("Emial", "MailSMTPHost"), nullptr);
  EXPECT_TRUE(IsKnownSection("FINDPLAY"));
  EXPECT_FALSE(IsKnownSection("Emial"));
}

TEST(KnownSettingsTest, TyposGetTheClosestKnownName) {
  EXPECT_EQ(ClosestKnownName("Email", "MailSMTPHostt"), "MailSMTPHost");
  EXPECT_EQ(ClosestKnownName("Email", "SMTPSecurty"), "SMTPSecurity");
  // Even with a misspelled section, the name still gets a suggestion.
  EXPECT_EQ(ClosestKnownName("Emial", "ReplyToEmial"), "ReplyToEmail");
  // A name far from every known one gets an empty string rather than a poor guess.
  EXPECT_EQ(ClosestKnownName("Email", "Colour"), "");
  EXPECT_EQ(ClosestKnownSection("Emial"), "Email");
  EXPECT_EQ(ClosestKnownSection("Nothing"), "");
}

TEST(KnownSettingsTest, EachSettingIsListedOnceWithAMeaning) {
  std::set<std::string> seen;
  for (const KnownSetting& setting : KnownSettings()) {
    // The key joins section and name with a slash; insert's second member is false on a repeat.
    EXPECT_TRUE(seen.insert(std::string(setting.section) + "/" + setting.name).second) << setting.name;
    EXPECT_NE(std::string(setting.meaning), "") << setting.name;
    // Only number settings have their default run through CheckSettingValue here.
    if (setting.kind == SettingKind::kNumber) {
      EXPECT_TRUE(CheckSettingValue(setting, setting.defaultValue).empty()) << setting.name << "'s default is in its range";
    }
  }
}

}  // namespace
}  // namespace quillo
