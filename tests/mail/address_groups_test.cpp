/*
 * Tests the line reader, the field tokenizer and the group lookup that uses them. LinesOf and
 * FieldsOf pass bytes or text through each reader and collect what comes back. GroupsTest writes
 * "Groups.txt" and "<name>-Emails.txt" into the data folder of a temporary home, then calls
 * IsGroupName, FindGroupMemberFile, ExpandGroup and GroupMemberLines. The cases pin down line
 * breaks, the 119-byte cut, quoting rules, case-insensitive names, and names with path characters,
 * which must never reach a file.
 */
#include "mail/address_groups.h"

#include <fcntl.h>

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "mail/field_tokenizer.h"
#include "mail/line_reader.h"
#include "platform/folders.h"
#include "platform/path.h"
#include "tests/support/temp_home.h"

namespace quillo {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// Writes the bytes to a real file and reads it back through a file descriptor with the reader's
// default line limit, so every case goes through the same path the group files take.
std::vector<std::string> LinesOf(const std::string& bytes) {
  test::TempFolder folder;
  const std::string path = folder.File("lines.txt");
  test::WriteFileBytes(path, bytes);
  LineReader reader(File(::open(path.c_str(), O_RDONLY)));
  std::vector<std::string> lines;
  std::string line;
  while (reader.Next(line)) lines.push_back(line);
  return lines;
}

// Collects one field per step until AtEnd, so an empty or blank-only text gives an empty list.
std::vector<std::string> FieldsOf(const std::string& text) {
  std::vector<std::string> fields;
  for (FieldTokenizer tokenizer(text); !tokenizer.AtEnd(); tokenizer.Next()) fields.push_back(tokenizer.field());
  return fields;
}

// The 130-byte case shows that the cut keeps the first 119 bytes and drops the rest of that line:
// the next line returned is "next", not the overflow.
TEST(LineReaderTest, BreaksAndTheLastLine) {
  const struct {
    std::string bytes;
    std::vector<std::string> lines;
  } cases[] = {
      {"a\r\nb\n\rc\r\rd\n", {"a", "b", "c", "", "d"}},  // CR LF and LF CR are one break, CR CR two
      {"a\n\nb", {"a", "", "b"}},
      {"a\n", {"a"}},  // no empty line after the last break
      {"\n", {""}},
      {"", {}},
      {"tail without break", {"tail without break"}},
      {std::string(130, 'x') + "\nnext", {std::string(119, 'x'), "next"}},
      // A character that would cross the 119-byte limit is dropped whole.
      {std::string(118, 'x') + "\xc3\xa9\n", {std::string(118, 'x')}},
  };
  // PrintToString shows the bytes with escapes, so a failing case with CR or high bytes stays
  // readable.
  for (const auto& c : cases) EXPECT_EQ(LinesOf(c.bytes), c.lines) << testing::PrintToString(c.bytes);
}

// Under kWholeLineLimit the 154-byte line (76 bytes, ", ", then 76 more) comes back whole instead
// of being cut at 119, and the CR LF after it is still one break.
TEST(LineReaderTest, LinesOfAddressesAreReadWhole) {
  test::TempFolder folder;
  const std::string path = folder.File("lines.txt");
  const std::string longLine = std::string(70, 'a') + "@x.org, " + std::string(70, 'b') + "@y.org";
  test::WriteFileBytes(path, longLine + "\r\nnext\n");
  LineReader reader(File(::open(path.c_str(), O_RDONLY)), kWholeLineLimit);
  std::string line;
  ASSERT_TRUE(reader.Next(line));
  EXPECT_EQ(line, longLine);
  ASSERT_TRUE(reader.Next(line));
  EXPECT_EQ(line, "next");
}

// A field keeps a trailing space before its comma. A leading comma gives an empty first field, but
// a trailing comma adds no empty last field. An unclosed quote still yields its text, and a long
// field is cut at 119 bytes like a line.
TEST(FieldTokenizerTest, FieldsQuotesAndBlanks) {
  const struct {
    std::string text;
    std::vector<std::string> fields;
  } cases[] = {
      {"a@x.org, \"b@y.org\"", {"a@x.org", "b@y.org"}},
      {"\"x\"\"y\"", {"x\"y"}},  // two quotation marks inside quotes stand for one
      {" \t a@x.org", {"a@x.org"}},
      {"", {}},
      {"   ", {}},
      {"Bob \"bob@x.org\" (work), c@d.org", {"bob@x.org", "c@d.org"}},  // the quoted text replaces what came before
      {"a@x.org ,b", {"a@x.org ", "b"}},                               // nothing is trimmed after a field
      {",b", {"", "b"}},
      {"a,", {"a"}},
      {"\"open", {"open"}},
      {std::string(130, 'y'), {std::string(119, 'y')}},
  };
  for (const auto& c : cases) EXPECT_EQ(FieldsOf(c.text), c.fields) << c.text;
}

// home_ gives each test a fresh home, so the data folder starts without "Groups.txt" and files
// written by Write do not leak into other tests.
class GroupsTest : public testing::Test {
 protected:
  void Write(const std::string& name, const std::string& bytes) {
    test::WriteFileBytes(AppendPath(DataFolder(), name), bytes);
  }

  test::TempHome home_;
};

// The list mixes CR LF and LF breaks and ends in an empty line. A listed name matches only as a
// whole, so "family" and "Tea" fail. Names containing "..", "/" or "\\" never match even though
// they are listed.
TEST_F(GroupsTest, NamesMatchIgnoringCaseAndUnsafeNamesNeverMatch) {
  EXPECT_FALSE(IsGroupName("Team"));  // no "Groups.txt": no groups
  Write("Groups.txt", "Team\r\nFamily Friends\n../secret\nsub/dir\nback\\slash\n\n");
  const struct {
    const char* text;
    bool group;
  } cases[] = {
      {"Team", true},      {"team", true},       {"TEAM", true},     {"Family Friends", true},
      {"family", false},   {"../secret", false}, {"sub/dir", false}, {"back\\slash", false},
      {"", false},         {"Tea", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsGroupName(c.text), c.group) << c.text;
}

// Every lookup for the listed "../x" returns empty or nothing, and an empty name finds no member
// file either.
TEST_F(GroupsTest, NoFileOutsideTheDataFolderIsReachedThroughAName) {
  // A member file one folder up, named as a group name with ".." would reach it.
  test::WriteFileBytes(AppendPath(DocumentsFolder(), "x-Emails.txt"), "leak@example.org\n");
  Write("Groups.txt", "../x\n");
  EXPECT_EQ(FindGroupMemberFile("../x"), "");
  EXPECT_EQ(ExpandGroup("../x"), "");
  EXPECT_THAT(GroupMemberLines("../x"), IsEmpty());
  EXPECT_EQ(FindGroupMemberFile(""), "");
}

// ExpandGroup joins every field of every non-blank line with bare commas. GroupMemberLines keeps
// one comma-joined entry per line. Both drop the blank line and turn the doubled quote into one,
// and an unknown group gives empty results from both.
TEST_F(GroupsTest, ExpansionJoinsEveryFieldAndMemberLinesKeepOneEntryPerLine) {
  Write("Team-Emails.txt", "\"a@x.org\", b@y.org\r\n\r\n  c@z.org\r\n\"q\"\"uote@w.org\"");
  EXPECT_EQ(ExpandGroup("team"), "a@x.org,b@y.org,c@z.org,q\"uote@w.org");  // "team" finds "Team-Emails.txt"
  EXPECT_THAT(GroupMemberLines("Team"), ElementsAre("a@x.org,b@y.org", "c@z.org", "q\"uote@w.org"));
  EXPECT_EQ(ExpandGroup("Nobody"), "");
  EXPECT_THAT(GroupMemberLines("Nobody"), IsEmpty());
}

// A file whose name matches the case exactly is chosen first. With no exact match, as for "TEAM",
// the first case-insensitive match in byte order is taken, and 'T' sorts before 't'.
TEST_F(GroupsTest, TheExactNameWinsOverOtherCases) {
  Write("team-Emails.txt", "lower@x.org\n");
  Write("Team-Emails.txt", "upper@x.org\n");
  EXPECT_EQ(ExpandGroup("team"), "lower@x.org");
  EXPECT_EQ(ExpandGroup("Team"), "upper@x.org");
  EXPECT_EQ(FileNameOf(FindGroupMemberFile("TEAM")), "Team-Emails.txt");  // the first in name order
}

}  // namespace
}  // namespace quillo
