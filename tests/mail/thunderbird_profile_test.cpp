// The Thunderbird account behind the one-time email defaults: prefs.js
// lines, the default identity and server, profiles.ini, and the defaults
// written from a small fixture profile.
#include "mail/thunderbird_profile.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "mail/email_defaults.h"
#include "platform/file.h"
#include "platform/folders.h"
#include "platform/settings.h"
#include "tests/support/temp_home.h"

namespace quillo {
namespace {

using Prefs = std::vector<std::pair<std::string, std::string>>;

// Only well-formed user_pref lines are kept. A pref( line, an unterminated string, a missing value
// and a line cut off before its value are all dropped. Leading spaces, a CRLF ending and no space
// after the comma are tolerated. Numbers and booleans come back as their literal text.
TEST(UserPrefsTest, ReadsStringsNumbersAndBooleansAndSkipsTheRest) {
  const std::string text =
      "// Mozilla User Preferences\n"
      "user_pref(\"a.string\", \"smtp.example.org\");\n"
      "  user_pref(\"a.number\", 587);\r\n"
      "user_pref(\"a.flag\",true);\n"
      "user_pref(\"escaped\", \"say \\\"hi\\\" \\\\ \\u00e9\\x41\");\n"
      "user_pref(\"single\", 'quoted');\n"
      "pref(\"not.user\", 1);\n"
      "user_pref(\"unterminated\", \"oops);\n"
      "user_pref(\"no.value\", );\n"
      "user_pref(\"surrogate\", \"\\ud83d\");\n"
      "user_pref(broken\n";
  EXPECT_EQ(ReadUserPrefs(text), (Prefs{{"a.string", "smtp.example.org"}, {"a.number", "587"}, {"a.flag", "true"},
                                         {"escaped", "say \"hi\" \\ \xC3\xA9" "A"}, {"single", "quoted"},
                                         {"surrogate", "\xEF\xBF\xBD"}}));
}

// The account list order differs from the marked default. account3 comes first but has no prefs at
// all. account1 is the default, with two identities. Only id1 names its own SMTP server, smtp2,
// which is not the global default smtp1.
constexpr const char* kPrefs =
    "user_pref(\"mail.accountmanager.accounts\", \"account3,account1,account2\");\n"
    "user_pref(\"mail.accountmanager.defaultaccount\", \"account1\");\n"
    "user_pref(\"mail.account.account1.identities\", \"id1,id2\");\n"
    "user_pref(\"mail.account.account2.identities\", \"id3\");\n"
    "user_pref(\"mail.identity.id1.useremail\", \"ann@example.org\");\n"
    "user_pref(\"mail.identity.id1.smtpServer\", \"smtp2\");\n"
    "user_pref(\"mail.identity.id3.useremail\", \"bob@example.net\");\n"
    "user_pref(\"mail.smtp.defaultserver\", \"smtp1\");\n"
    "user_pref(\"mail.smtpserver.smtp1.hostname\", \"mail.example.net\");\n"
    "user_pref(\"mail.smtpserver.smtp2.hostname\", \"smtp.example.org\");\n"
    "user_pref(\"mail.smtpserver.smtp2.port\", 465);\n"
    "user_pref(\"mail.smtpserver.smtp2.try_ssl\", 3);\n";

TEST(ThunderbirdAccountTest, TheDefaultAccountsFirstIdentityAndItsServer) {
  ThunderbirdAccount account;
  // The default account's first identity, id1, wins. Its own server smtp2 beats the global
  // default, its port 465 is joined to the host with a colon, and try_ssl 3 maps to "tls".
  ASSERT_TRUE(ReadThunderbirdAccount(kPrefs, account));
  EXPECT_EQ(account.server, "smtp.example.org:465");
  EXPECT_EQ(account.address, "ann@example.org");
  EXPECT_EQ(account.security, "tls");
}

TEST(ThunderbirdAccountTest, FallsBackToTheDefaultServerAndToOtherAccounts) {
  struct Case {
    const char* what;
    std::string prefs;
    bool found;
    ThunderbirdAccount expected;
  };
  // There is no defaultaccount pref, so accounts are tried in list order. The space after the
  // comma shows that entries are trimmed. account9 has no identities and is skipped. id3 names no
  // server, so the global default smtp1 is used. Its port 25 does not appear in the expected
  // server text, unlike 465 above, and try_ssl 2 maps to "starttls".
  const std::string noDefault =
      "user_pref(\"mail.accountmanager.accounts\", \"account9, account2\");\n"
      "user_pref(\"mail.account.account2.identities\", \"id3\");\n"
      "user_pref(\"mail.identity.id3.useremail\", \"bob@example.net\");\n"
      "user_pref(\"mail.smtp.defaultserver\", \"smtp1\");\n"
      "user_pref(\"mail.smtpserver.smtp1.hostname\", \"mail.example.net\");\n"
      "user_pref(\"mail.smtpserver.smtp1.port\", 25);\n"
      "user_pref(\"mail.smtpserver.smtp1.try_ssl\", 2);\n";
  // This adds a second try_ssl line of 0. The expected "auto" shows two things: the later line
  // replaces the earlier one, and 0 maps to automatic rather than to no encryption.
  const std::string plain = noDefault + "user_pref(\"mail.smtpserver.smtp1.try_ssl\", 0);\n";
  // The identity has an address but neither its own server nor a global default, so the read
  // reports failure.
  const std::string noHost =
      "user_pref(\"mail.accountmanager.defaultaccount\", \"account1\");\n"
      "user_pref(\"mail.account.account1.identities\", \"id1\");\n"
      "user_pref(\"mail.identity.id1.useremail\", \"ann@example.org\");\n";
  const Case cases[] = {
      {"an account without identities is passed over", noDefault, true, {"mail.example.net", "bob@example.net", "starttls"}},
      {"no encryption in Thunderbird stays automatic here", plain, true, {"mail.example.net", "bob@example.net", "auto"}},
      {"no server host", noHost, false, {}},
      {"nothing", "", false, {}},
  };
  for (const Case& c : cases) {
    ThunderbirdAccount account;
    // Each case starts from a fresh account. The failing cases expect every field to match a
    // default-constructed account, so a failed read leaves nothing partial behind.
    EXPECT_EQ(ReadThunderbirdAccount(c.prefs, account), c.found) << c.what;
    EXPECT_EQ(account.server, c.expected.server) << c.what;
    EXPECT_EQ(account.address, c.expected.address) << c.what;
    EXPECT_EQ(account.security, c.expected.security) << c.what;
  }
}

TEST(ProfilesIniTest, InstallDefaultThenMarkedProfileThenTheFirst) {
  const std::string base = "/home/ann/.thunderbird";
  // The Install section's Default wins over the profile marked Default=1. It is a relative path
  // joined to base with a slash.
  EXPECT_EQ(DefaultProfileFolder("[Profile1]\nName=old\nIsRelative=1\nPath=old.default\n\n[Profile0]\nName=new\nIsRelative=1\n"
                                 "Path=new.default\nDefault=1\n\n[InstallABCD]\nDefault=x9.default-release\nLocked=1\n",
                                 base),
            base + "/x9.default-release");
  // Without an Install section, the profile marked Default=1 wins even though another profile is
  // listed before it.
  EXPECT_EQ(DefaultProfileFolder("[General]\nStartWithLastProfile=1\n[Profile1]\nIsRelative=1\nPath=old.default\n[Profile0]\n"
                                 "IsRelative=1\nPath=new.default\nDefault=1\n",
                                 base),
            base + "/new.default");
  // IsRelative=0 takes Path as given and ignores base. CRLF line endings are accepted.
  EXPECT_EQ(DefaultProfileFolder("[Profile0]\r\nIsRelative=0\r\nPath=/data/mail/profile\r\n", base), "/data/mail/profile");
  // Neither a file without profile sections nor a malformed one is an error; both give an empty
  // folder.
  EXPECT_EQ(DefaultProfileFolder("[General]\nVersion=2\n", base), "");
  EXPECT_EQ(DefaultProfileFolder("garbage without sections\n=\n[", base), "");
}

// A home with a Thunderbird profile and no msmtp configuration.
class ThunderbirdDefaultsTest : public ::testing::Test {
 protected:
  // HOME and XDG_CONFIG_HOME are saved before they are overwritten, with an unset variable stored
  // as nullopt, so TearDown can restore or unset each. The profile tree is then built under the
  // new HOME, with profiles.ini pointing at a profile whose prefs.js is kPrefs.
  void SetUp() override {
    for (const char* name : {"HOME", "XDG_CONFIG_HOME"}) {
      const char* value = std::getenv(name);
      saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
    ::setenv("HOME", folder_.path().c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", folder_.File("config").c_str(), 1);
    const std::string base = folder_.File(".thunderbird");
    MakeFolders(base + "/abc.default-release");
    test::WriteFileBytes(base + "/profiles.ini", "[Profile0]\nName=default\nIsRelative=1\nPath=abc.default-release\nDefault=1\n");
    test::WriteFileBytes(base + "/abc.default-release/prefs.js", kPrefs);
  }
  void TearDown() override {
    for (const auto& [name, value] : saved_) {
      if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
      } else {
        ::unsetenv(name.c_str());
      }
    }
  }

  test::TempHome home_;
  test::TempFolder folder_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(ThunderbirdDefaultsTest, FillTheServerAddressAndSecurityOnce) {
  std::string server, address, security;
  // The profile search under HOME gives the same result as reading kPrefs directly.
  ASSERT_TRUE(FindDesktopMailAccount(server, address, &security));
  EXPECT_EQ(server, "smtp.example.org:465");
  EXPECT_EQ(security, "tls");

  // The first apply copies server, address and security into the Email settings and records
  // DefaultsSet=1.
  ApplyEmailDefaults();
  EXPECT_EQ(GetSetting("Email", "MailSMTPHost"), "smtp.example.org:465");
  EXPECT_EQ(GetSetting("Email", "ReplyToEmail"), "ann@example.org");
  EXPECT_EQ(GetSetting("Email", "SMTPSecurity"), "tls");
  EXPECT_EQ(GetSetting("Email", "DefaultsSet"), "1");

  // Once DefaultsSet is stored, a later apply leaves a changed host alone.
  SetSetting("Email", "MailSMTPHost", "mine.example.com");
  ApplyEmailDefaults();
  EXPECT_EQ(GetSetting("Email", "MailSMTPHost"), "mine.example.com") << "once only";
}

TEST_F(ThunderbirdDefaultsTest, AStoredSecurityIsKeptAndMsmtpComesFirst) {
  // A security value stored before the first apply is kept rather than replaced by the profile's
  // "tls".
  SetSetting("Email", "SMTPSecurity", "starttls");
  ApplyEmailDefaults();
  EXPECT_EQ(GetSetting("Email", "SMTPSecurity"), "starttls");

  // A relay configuration file in the home folder is preferred over the profile. It names no TLS
  // setting and no port, so security comes back empty and the server is the bare host.
  test::WriteFileBytes(folder_.File(".msmtprc"), "account default\nhost relay.example.com\nfrom carl@example.com\n");
  std::string server, address, security;
  ASSERT_TRUE(FindDesktopMailAccount(server, address, &security));
  EXPECT_EQ(server, "relay.example.com");
  EXPECT_EQ(address, "carl@example.com");
  EXPECT_EQ(security, "");
}

}  // namespace
}  // namespace quillo
