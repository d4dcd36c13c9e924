/*
 * Checks the address rules in two layers: IsMailbox, which judges a single bare address, and
 * ParseRecipients, which splits a line as a person types it into Recipient entries with address
 * and name. Above them sit RecipientsProblem and IsValidAddress, which apply a stricter entry
 * rule, and RecipientsText, which writes the list back as a header value that parses again. The
 * cases show that anything that could carry extra SMTP parameters, header lines, control bytes or
 * a leading dash is refused.
 */
#include "mail/mailbox.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "mail/email_settings_check.h"

namespace quillo {
namespace {

using testing::HasSubstr;

// The length cases pin the limits at 64 bytes for the part before '@', 63 for one domain label and
// 254 for the whole address. The last case keeps every label at 62 but totals 2 + 4*62 + 3 + 4 =
// 257 bytes, so only the overall limit refuses it.
TEST(MailboxTest, OneMailboxAndNothingThatCouldReachACommandLine) {
  const std::pair<std::string, bool> cases[] = {
      {"anna@example.org", true},
      {"first.last+tag@mail.example.org", true},
      {"o'hara@example.ie", true},
      {"\"john doe\"@example.org", true},
      {"\"a\\\"b\"@example.org", true},
      {"bob@127.0.0.1", true},
      {"root@[192.0.2.1]", true},
      {"j\xC3\xBCrgen@m\xC3\xBCller.de", true},
      {"alice@localhost", true},  // a mailbox; the entry rule asks for more
      {"a@x.org> NOTIFY=NEVER ORCPT=rfc822;y@z.org", false},
      {"a@x.org>", false},
      {"<a@x.org>", false},
      {"a b@x.org", false},
      {"a@x.org\r\nRCPT TO:<eve@evil.example>", false},
      {"a@x.org\nBcc: evil@y.org", false},
      {"-oQ/tmp/x@example.org", false},
      {"-f@example.org", false},
      {"a@x..org", false},
      {".a@x.org", false},
      {"a.@x.org", false},
      {"a..b@x.org", false},
      {"a@-x.org", false},
      {"a@x-.org", false},
      {"a@", false},
      {"@x.org", false},
      {"ax.org", false},
      {"a@b@x.org", false},
      {"\"open@x.org", false},
      {"\"ctl\x01\"@x.org", false},
      {"a@x.org\xC2\x9B", false},
      {"a@x\xFF.org", false},
      {std::string(64, 'a') + "@x.org", true},
      {std::string(65, 'a') + "@x.org", false},
      {"a@" + std::string(63, 'b') + ".org", true},
      {"a@" + std::string(64, 'b') + ".org", false},
      {"a@" + std::string(62, 'b') + "." + std::string(62, 'c') + "." + std::string(62, 'd') + "." +
           std::string(62, 'e') + ".org",
       false},  // over 254 in all
  };
  for (const auto& [address, valid] : cases) EXPECT_EQ(IsMailbox(address), valid) << address;
}

TEST(RecipientsTest, AsPeopleWriteThem) {
  struct Case {
    const char* text;
    std::vector<std::pair<std::string, std::string>> parsed;  // address, name
  };
  // Entries may be split by ',' or ';', and a trailing separator is allowed. The name is trimmed
  // and its quotes and backslash escapes are undone. A comma inside a quoted local part neither
  // splits the entry nor makes it a name.
  const Case cases[] = {
      {"anna@example.org", {{"anna@example.org", ""}}},
      {"Anna <anna@example.org>", {{"anna@example.org", "Anna"}}},
      {"  Anna Berg  <anna@example.org> ", {{"anna@example.org", "Anna Berg"}}},
      {"\"Berg, Anna\" <anna@example.org>", {{"anna@example.org", "Berg, Anna"}}},
      {"\"Say \\\"hi\\\"\" <a@x.org>", {{"a@x.org", "Say \"hi\""}}},
      {"a@example.org; b@example.org", {{"a@example.org", ""}, {"b@example.org", ""}}},
      {"a@example.org,Bo <b@example.org>;", {{"a@example.org", ""}, {"b@example.org", "Bo"}}},
      {"<c@example.org>", {{"c@example.org", ""}}},
      {"\"x,y\"@example.org", {{"\"x,y\"@example.org", ""}}},
      {"J\xC3\xBCrgen <j@example.de>", {{"j@example.de", "J\xC3\xBCrgen"}}},
  };
  for (const Case& c : cases) {
    std::vector<Recipient> recipients;
    std::string problem;
    // ASSERT stops the test at the first text that fails to parse, since comparing its output
    // would say nothing more.
    ASSERT_TRUE(ParseRecipients(c.text, recipients, problem)) << c.text << ": " << problem;
    std::vector<std::pair<std::string, std::string>> got;
    for (const Recipient& r : recipients) got.emplace_back(r.address, r.name);
    EXPECT_EQ(got, c.parsed) << c.text;
  }
}

TEST(RecipientsTest, AnythingElseIsRefusedNamingThePart) {
  // Each case pairs an input with the part that the problem text must quote. Newlines and escape
  // bytes are quoted as visible "\n" and "\x1b" sequences, not as raw bytes.
  const std::pair<const char*, const char*> cases[] = {
      {"a@x.org> NOTIFY=NEVER ORCPT=rfc822;y@z.org", "a@x.org> NOTIFY=NEVER ORCPT=rfc822"},
      {"ok@x.org, Anna <anna@example.org", "Anna <anna@example.org"},
      {"ok@x.org, just words", "just words"},
      {"Anna <anna@example.org> trailing", "Anna <anna@example.org> trailing"},
      {"An<na <anna@example.org>", "An<na <anna@example.org>"},
      {"\"open <a@x.org>", "\"open <a@x.org>"},
      {"a@x.org\nBcc: evil@y.org", "a@x.org\\nBcc: evil@y.org"},
      {"Anna\x1b[2J <anna@example.org>", "Anna\\x1b[2J <anna@example.org>"},
      {"-oQ/tmp@x.org", "-oQ/tmp@x.org"},
      {"", "no recipient"},
      {" , ;", "no recipient"},
  };
  for (const auto& [text, named] : cases) {
    std::vector<Recipient> recipients;
    std::string problem;
    EXPECT_FALSE(ParseRecipients(text, recipients, problem)) << text;
    EXPECT_THAT(problem, HasSubstr(named)) << text;
    // A refusal leaves the output empty even when earlier entries in the same text were good, so
    // callers never get a partial list.
    EXPECT_TRUE(recipients.empty()) << text;
  }
}

// "alice@localhost" passes IsMailbox above but fails here, so the entry rule is stricter than the
// mailbox rule. One bad entry in a list fails the whole text.
TEST(RecipientsTest, TheEntryRuleAndIsValidAddressAgree) {
  const std::pair<const char*, bool> cases[] = {
      {"a@b.cd", true},
      {"Anna <anna@example.org>; b@example.org", true},
      {"alice@localhost", false},
      {"a@b.c", false},
      {"x@y, a@b.cd", false},
      {"a@x.org> NOTIFY=NEVER", false},
      {"a@x.org\nBcc: evil@y.org", false},
  };
  for (const auto& [text, valid] : cases) {
    EXPECT_EQ(RecipientsProblem(text).empty(), valid) << text << ": " << RecipientsProblem(text);
    EXPECT_EQ(IsValidAddress(text), valid) << text;
  }
  EXPECT_THAT(RecipientsProblem("alice@localhost"), HasSubstr("alice@localhost"));
}

TEST(RecipientsTest, TheHeaderFormKeepsTheNameAndQuotesWhereNeeded) {
  std::vector<Recipient> recipients;
  std::string problem;
  ASSERT_TRUE(ParseRecipients("Anna <a@x.org>; \"Berg, Bo\" <b@x.org>, c@x.org; A. Smith <s@x.org>", recipients,
                              problem));
  // Entries are rejoined with ", ". A name is quoted when it holds a comma or a period, as with
  // "A. Smith", and is left bare otherwise.
  EXPECT_EQ(RecipientsText(recipients), "Anna <a@x.org>, \"Berg, Bo\" <b@x.org>, c@x.org, \"A. Smith\" <s@x.org>");
  // What the header says parses back to the same list.
  std::vector<Recipient> again;
  // Parsing the header form again must give the same addresses and names in the same order.
  ASSERT_TRUE(ParseRecipients(RecipientsText(recipients), again, problem));
  ASSERT_EQ(again.size(), recipients.size());
  for (std::size_t i = 0; i < again.size(); ++i) {
    EXPECT_EQ(again[i].address, recipients[i].address);
    EXPECT_EQ(again[i].name, recipients[i].name);
  }
}

}  // namespace
}  // namespace quillo
