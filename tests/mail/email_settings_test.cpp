/*
 * Tests mail settings: the scrambled SMTP password in the registry, how first-run defaults are
 * taken from a desktop mail client or a config file in the home folder, the address rule, and the
 * check of the settings dialog's form. Password tests compare the raw stored bytes, written in
 * hex, so the exact stored form is pinned down. `DefaultsTest` points HOME and XDG_CONFIG_HOME at
 * a temporary folder, so only files the test writes can be found. The form check returns a
 * decision listing the values to write, which tests compare in order as "name=value" lines before
 * `StoreEmailSettings` applies them.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "mail/email_defaults.h"
#include "mail/email_setting_names.h"
#include "mail/email_settings_check.h"
#include "mail/password_store.h"
#include "platform/registry.h"
#include "platform/setting_names.h"
#include "platform/settings.h"
#include "tests/support/temp_home.h"

namespace quillo {
namespace {

// Writes each byte as two lowercase hex digits, high nibble first, so binary results can be
// compared as text.
std::string Hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (const char c : bytes) {
    out += kDigits[static_cast<unsigned char>(c) >> 4];
    out += kDigits[static_cast<unsigned char>(c) & 15];
  }
  return out;
}

// Reads a raw value from the email settings key of one hive, so tests can see exactly which names
// exist there.
std::optional<RegistryValue> EmailValue(Hive hive, const char* name) {
  return Registry::Default()->QueryValue(hive, SectionKey(settings::kEmail), name);
}

TEST(PasswordStoreTest, Rc4AndTheKeyMatchKnownValues) {
  EXPECT_EQ(Hex(Rc4("Key", "Plaintext")), "bbf316e8d940af0ad3");
  EXPECT_EQ(Hex(Rc4("Wiki", "pedia")), "1021bf0420");
  // MD5("wqpzrtbmsl") begins 89 21 ce b8 d9; the rest of the 16 bytes is zero.
  EXPECT_EQ(Hex(PasswordKey("wqpzrtbmsl")), "8921ceb8d90000000000000000000000");
}

TEST(PasswordStoreTest, StoredAsBinaryOfTheTextLengthInBothHives) {
  test::TempHome home;
  // The password is 10 bytes in UTF-8 (each umlaut takes two), and the stored value below is 20
  // hex digits, so one byte is stored per byte of text.
  SetSmtpPassword("p\xC3\xA4ssw\xC3\xB6rd");
  for (const Hive hive : {Hive::CurrentUser, Hive::LocalMachine}) {
    const auto value = EmailValue(hive, "_SMTPPassword");
    ASSERT_TRUE(value);
    EXPECT_EQ(value->type, ValueType::Binary);
    EXPECT_EQ(Hex(value->data), "422501ad4a514e59a4e9");  // computed apart from this code
  }
  std::string password;
  // Reading decrypts the stored value back to the same UTF-8 bytes.
  ASSERT_TRUE(GetSmtpPassword(password));
  EXPECT_EQ(password, "p\xC3\xA4ssw\xC3\xB6rd");
}

TEST(PasswordStoreTest, APlainOldValueIsReadThenReplaced) {
  test::TempHome home;
  std::string password;
  // With nothing stored at all, reading reports failure.
  EXPECT_FALSE(GetSmtpPassword(password));
  // A password stored as plain text under the unprefixed name is still read.
  SetSetting(settings::kEmail, settings::kSmtpPassword, "old plain");
  ASSERT_TRUE(GetSmtpPassword(password));
  EXPECT_EQ(password, "old plain");
  SetSmtpPassword("new");
  // Storing a new password removes the plain-text value from both hives, leaving only the
  // scrambled one.
  EXPECT_FALSE(EmailValue(Hive::CurrentUser, "SMTPPassword"));
  EXPECT_FALSE(EmailValue(Hive::LocalMachine, "SMTPPassword"));
  ASSERT_TRUE(GetSmtpPassword(password));
  EXPECT_EQ(password, "new");
}

TEST(PasswordStoreTest, ThePassphraseIsASettingAndLongPasswordsAreCut) {
  test::TempHome home;
  // A passphrase stored as a setting takes the place of the built-in one as the source of the key.
  SetSetting(settings::kEmail, settings::kSmtpPassphrase, "another phrase");
  SetSmtpPassword(std::string(150, 'p'));
  const auto value = EmailValue(Hive::CurrentUser, "_SMTPPassword");
  ASSERT_TRUE(value);
  // 150 characters are cut to 119 before encryption, and the stored bytes match RC4 of those 119
  // under the key made from the passphrase.
  EXPECT_EQ(value->data.size(), 119u);
  EXPECT_EQ(value->data, Rc4(PasswordKey("another phrase"), std::string(119, 'p')));
  std::string password;
  ASSERT_TRUE(GetSmtpPassword(password));
  EXPECT_EQ(password, std::string(119, 'p'));
}

class DefaultsTest : public testing::Test {
 protected:
  // The member initializers have already run, so `oldHome_` holds HOME as it was before it is
  // changed here.
  DefaultsTest() {
    // No msmtp configuration of the real user may leak in.
    ::setenv("HOME", folder_.path().c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", folder_.File("config").c_str(), 1);
  }
  ~DefaultsTest() override {
    if (oldHome_) {
      ::setenv("HOME", oldHome_->c_str(), 1);
    } else {
      ::unsetenv("HOME");
    }
    ::unsetenv("XDG_CONFIG_HOME");
  }

  test::TempHome home_;
  test::TempFolder folder_;
  std::optional<std::string> oldHome_ = std::getenv("HOME") ? std::optional<std::string>(std::getenv("HOME")) : std::nullopt;
};

// The default client names an account by id, and its server and sender address are read from that
// account's subkey.
TEST_F(DefaultsTest, ExpressAccountFillsServerAndReplyOnce) {
  SetString(Hive::LocalMachine, kDefaultMailClientKey, "", "Outlook Express");
  SetString(Hive::CurrentUser, kExpressAccountsKey, "Default Mail Account", "00000003");
  const std::string account = std::string(kExpressAccountsKey) + "\\Accounts\\00000003";
  SetString(Hive::CurrentUser, account, "SMTP Server", "smtp.isp.net");
  SetString(Hive::CurrentUser, account, "SMTP Email Address", "me@isp.net");
  ApplyEmailDefaults();
  EXPECT_EQ(GetSetting(settings::kEmail, settings::kMailSmtpHost), "smtp.isp.net");
  EXPECT_EQ(GetSetting(settings::kEmail, settings::kReplyToEmail), "me@isp.net");
  EXPECT_EQ(GetSetting(settings::kEmail, settings::kDefaultsSet), "1");

  // After the user changes the host, a second run leaves it alone, because "DefaultsSet" now marks
  // the defaults as applied.
  SetSetting(settings::kEmail, settings::kMailSmtpHost, "mine.example.org");
  ApplyEmailDefaults();
  EXPECT_EQ(GetSetting(settings::kEmail, settings::kMailSmtpHost), "mine.example.org");
}

TEST_F(DefaultsTest, DefaultsOnlyFillWhatIsEmpty) {
  // Written before the defaults ever ran, without "DefaultsSet" (an older tool, the store by hand).
  SetSetting(settings::kEmail, settings::kMailSmtpHost, "mine.example.org:587");
  // The config file in the temporary home offers another host and sender.
  test::WriteFileBytes(folder_.File(".msmtprc"), "account default\nhost smtp.other.example\nfrom other@other.example\n");
  ApplyEmailDefaults();
  // The host that is already set stays, only the empty reply address is filled in, and the run
  // still marks the defaults as set.
  EXPECT_EQ(GetSetting(settings::kEmail, settings::kMailSmtpHost), "mine.example.org:587");
  EXPECT_EQ(GetSetting(settings::kEmail, settings::kReplyToEmail), "other@other.example");
  EXPECT_EQ(GetSetting(settings::kEmail, settings::kDefaultsSet), "1");
}

TEST_F(DefaultsTest, StoringTheDialogsSettingsEndsTheDefaults) {
  EmailSettingsForm form;
  form.useServer = true;
  form.server = "mine.example.org";
  form.replyTo = "me@mine.example.org";
  const EmailSettingsDecision decision = CheckEmailSettings(form);
  ASSERT_TRUE(decision.confirmed);
  StoreEmailSettings(decision);
  // Storing the dialog's values marks the defaults as set, so a later run of the defaults will not
  // fill anything in.
  EXPECT_EQ(GetSetting(settings::kEmail, settings::kDefaultsSet), "1");
}

TEST_F(DefaultsTest, OutlookProfileAccountIsFoundByItsMarker) {
  SetString(Hive::LocalMachine, kDefaultMailClientKey, "", "Microsoft Outlook");
  const std::string profile = std::string(kOutlookProfilesKey) + "\\Outlook";
  // The first profile subkey has no marker and is passed over.
  SetString(Hive::CurrentUser, profile + "\\aaa", "Other", "x");
  // Only this subkey carries the account marker; the account itself is read from the subkey below
  // it.
  Registry::Default()->SetValue(Hive::CurrentUser, profile + "\\bbb", kOutlookAccountMarker,
                                {ValueType::Binary, std::string("\x07\x00\x00\x00", 4)});
  SetString(Hive::CurrentUser, profile + "\\bbb\\00000007", "SMTP Server", "smtp.corp.example");
  SetString(Hive::CurrentUser, profile + "\\bbb\\00000007", "Email", "me@corp.example");
  std::string server;
  std::string address;
  ASSERT_TRUE(FindDesktopMailAccount(server, address));
  EXPECT_EQ(server, "smtp.corp.example");
  EXPECT_EQ(address, "me@corp.example");
}

TEST_F(DefaultsTest, OtherProgramsOrNoneFallBackToMsmtp) {
  std::string server;
  std::string address;
  // With no default client and no config file, nothing is found, yet running the defaults still
  // marks them as set and leaves the host empty.
  EXPECT_FALSE(FindDesktopMailAccount(server, address));
  ApplyEmailDefaults();
  EXPECT_EQ(GetSetting(settings::kEmail, settings::kDefaultsSet), "1");
  EXPECT_EQ(GetSetting(settings::kEmail, settings::kMailSmtpHost), "");

  SetString(Hive::LocalMachine, kDefaultMailClientKey, "", "Some Other Mailer");
  test::WriteFileBytes(folder_.File(".msmtprc"), "account default\nhost smtp.home.example\nport 587\nfrom me@home.example\n");
  // An unknown default client falls back to the config file, and a port other than 25 is appended
  // to the host.
  ASSERT_TRUE(FindDesktopMailAccount(server, address));
  EXPECT_EQ(server, "smtp.home.example:587");
  EXPECT_EQ(address, "me@home.example");
}

TEST(MsmtpConfigTest, ReadsTheDefaultAccountWithWhatItInherits) {
  struct Case {
    const char* name;
    const char* config;
    bool found;
    const char* server;
    const char* address;
  };
  // The "defaults" block applies to every account after it, host quotes are removed, and "default
  // : parents" inherits from the named accounts, with later parents overriding earlier ones and
  // the account's own lines overriding both.
  const Case cases[] = {
      {"plain", "account default\nhost mail.a.org\nfrom me@a.org\n", true, "mail.a.org", "me@a.org"},
      {"port 25 is implied", "account default\nhost mail.a.org\nport 25\n", true, "mail.a.org", ""},
      {"defaults and an alias",
       "# comment\ndefaults\n  port 465\n  tls on\n\naccount work\nhost \"smtp.work.org\"\nfrom boss@work.org\n"
       "account home\nhost smtp.home.org\n\naccount default : work\n",
       true, "smtp.work.org:465", "boss@work.org"},
      {"several parents, later wins",
       "account a\nhost a.org\nfrom a@a.org\naccount b\nhost b.org\naccount default : a, b\nport 2525\n", true,
       "b.org:2525", "a@a.org"},
      {"no default account", "account work\nhost smtp.work.org\n", false, "", ""},
      {"default without host", "account default\nfrom me@a.org\n", false, "", ""},
      {"empty", "", false, "", ""},
  };
  for (const Case& c : cases) {
    std::string server;
    std::string address;
    EXPECT_EQ(ReadMsmtpDefaultAccount(c.config, server, address), c.found) << c.name;
    if (!c.found) continue;
    EXPECT_EQ(server, c.server) << c.name;
    EXPECT_EQ(address, c.address) << c.name;
  }
}

TEST(AddressRuleTest, AtAndDotPositions) {
  // An address needs text before the '@' and a dot after it with at least two characters
  // following; "a.b@cd" fails because its only dot comes before the '@'. Lists may be split by ','
  // or ';', a display name with angle brackets passes, and text after the closing '>' fails.
  const std::pair<const char*, bool> cases[] = {
      {"a@b.cd", true},          {"a@b.c", false},   {"@b.cd", false},         {"a@bcd", false},
      {"", false},               {"a.b@cd", false},  {"x@y.org, a@b.cd", true}, {"x@y,a@bcd", false},
      {"first.last@mail.example.org", true},
      // Every address of a list counts: an invalid first one would only fail at sending.
      {"x@y, a@b.cd", false},    {"alice@localhost", false}, {"Anna <anna@example.org>", true},
      {"a@b.cd; c@d.ef", true},  {"a@b.cd> NOTIFY=NEVER", false}};
  for (const auto& [address, valid] : cases) EXPECT_EQ(IsValidAddress(address), valid) << address;
}

// The values a decision writes, as "name=value".
std::vector<std::string> Writes(const EmailSettingsDecision& decision) {
  std::vector<std::string> writes;
  for (const auto& [name, value] : decision.writes) writes.push_back(name + "=" + value);
  return writes;
}

TEST(EmailSettingsCheckTest, RefusalsKeepWhatWasWrittenBefore) {
  struct Case {
    const char* name;
    EmailSettingsForm form;
    const char* caption;
    std::vector<std::string> writes;
  };
  // Builds an SMTP-server form with direct sending also allowed.
  const auto smtp = [](std::string server, bool auth, std::string user, std::string password, std::string reply) {
    EmailSettingsForm form;
    form.useServer = true;
    form.authenticate = auth;
    form.server = std::move(server);
    form.user = std::move(user);
    form.password = std::move(password);
    form.replyTo = std::move(reply);
    form.tryDirect = true;
    return form;
  };
  EmailSettingsForm direct;
  direct.directOnly = true;
  direct.replyTo = "me@bad";
  // Each refusal lists only what was written before the failing check: SendDirect=1 appears only
  // once the server, user and password checks have passed, so only the missing-reply case has it.
  const Case cases[] = {
      {"blank server", smtp("   ", false, "", "", "me@a.org"), kMailhostRequiredCaption, {"UseMAPI=0"}},
      {"no user", smtp("mail.a.org", true, "", "pw", "me@a.org"), kUserRequiredCaption, {"UseMAPI=0"}},
      {"no password", smtp("mail.a.org", true, "me", "", "me@a.org"), kPasswordRequiredCaption, {"UseMAPI=0"}},
      {"no reply", smtp("mail.a.org", false, "", "", " "), kReplyRequiredCaption, {"UseMAPI=0", "SendDirect=1"}},
      {"bad reply, direct only", direct, "", {"UseMAPI=0", "SendDirect=1"}},
  };
  for (const Case& c : cases) {
    const EmailSettingsDecision decision = CheckEmailSettings(c.form);
    EXPECT_FALSE(decision.confirmed) << c.name;
    ASSERT_TRUE(decision.message) << c.name;
    EXPECT_EQ(decision.message->caption, c.caption) << c.name;
    EXPECT_EQ(decision.message->icon, kStopIcon) << c.name;
    EXPECT_EQ(Writes(decision), c.writes) << c.name;
    // A refused form never carries a password to store.
    EXPECT_FALSE(decision.password) << c.name;
  }
  EXPECT_EQ(CheckEmailSettings(direct).message->text, kReplyInvalidText);
  // The reply address becomes the envelope sender: one mailbox, not a list or a name.
  for (const char* reply : {"me@a.org, you@b.org", "Me <me@a.org>", "me@a.org> SIZE=1"}) {
    direct.replyTo = reply;
    ASSERT_TRUE(CheckEmailSettings(direct).message) << reply;
    EXPECT_EQ(CheckEmailSettings(direct).message->text, kReplyInvalidText) << reply;
  }
}

TEST(EmailSettingsCheckTest, AcceptedFormsAndWhatTheyStore) {
  test::TempHome home;
  EmailSettingsForm mapi;
  mapi.useMapi = true;
  // With the mail client chosen, the typed server and user are still written, and the server keeps
  // its surrounding spaces.
  mapi.server = " typed.host ";
  mapi.user = "someone";
  EmailSettingsDecision decision = CheckEmailSettings(mapi);
  ASSERT_TRUE(decision.confirmed);
  EXPECT_FALSE(decision.message);
  // The eight names always come in the same order; here server use and authentication are written
  // as off.
  EXPECT_THAT(Writes(decision), testing::ElementsAre("UseMAPI=1", "SendDirect=0", "UseSMTPHost=0",
                                                     "MailSMTPHost= typed.host ", "SMTPUserName=someone",
                                                     "ReplyToEmail=", "SMTPAuthOn=0", "SetViewed=1"));

  EmailSettingsForm smtp;
  smtp.useServer = true;
  smtp.authenticate = true;
  // In SMTP mode, spaces around the server and the reply address are trimmed before they are
  // written.
  smtp.server = " mail.a.org:587 ";
  smtp.user = "me";
  smtp.password = "pw";
  smtp.replyTo = " me@a.org ";
  decision = CheckEmailSettings(smtp);
  ASSERT_TRUE(decision.confirmed);
  EXPECT_THAT(Writes(decision), testing::ElementsAre("UseMAPI=0", "SendDirect=0", "UseSMTPHost=1",
                                                     "MailSMTPHost=mail.a.org:587", "SMTPUserName=me",
                                                     "ReplyToEmail=me@a.org", "SMTPAuthOn=1", "SetViewed=1"));
  StoreEmailSettings(decision);
  EXPECT_EQ(GetSetting(settings::kEmail, settings::kMailSmtpHost), "mail.a.org:587");
  std::string password;
  ASSERT_TRUE(GetSmtpPassword(password));
  EXPECT_EQ(password, "pw");
  // The password is stored only in scrambled form; no plain-text value appears.
  EXPECT_FALSE(EmailValue(Hive::CurrentUser, "SMTPPassword"));
}

}  // namespace
}  // namespace quillo
