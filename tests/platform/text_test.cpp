/*
 * Checks the text helpers: UTF-8 and UTF-16 conversion with U+FFFD for malformed input, cuts by
 * UTF-16 units or by bytes that never split a character, trimming that removes only spaces,
 * printf-style formatting of any length, and the escaping of control characters.
 */
#include "platform/text.h"

#include <gtest/gtest.h>

namespace quillo {
namespace {

TEST(TextTest, Utf16RoundTripKeepsEveryPlane) {
  const std::string text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xA4z";  // a é € 🎤 z
  const std::u16string wide = Utf8ToUtf16(text);
  // The count is in UTF-16 units: a, é and € take one each, the microphone takes two and z takes
  // one, so 1+1+1+2+1 = 6. Utf16Length gives the same count straight from the UTF-8 text.
  ASSERT_EQ(wide.size(), 6u);  // the microphone takes a surrogate pair
  EXPECT_EQ(wide[1], 0x00E9);
  // The character above U+FFFF is stored as a high surrogate followed by a low one.
  EXPECT_EQ(wide[3], 0xD83C);
  EXPECT_EQ(wide[4], 0xDFA4);
  EXPECT_EQ(Utf16ToUtf8(wide), text);
  EXPECT_EQ(Utf16Length(text), 6u);
}

TEST(TextTest, MalformedInputBecomesReplacementCharacters) {
  // The literal is split because a hex escape in C++ keeps reading hex digits, so "\xFFb" would
  // become one escape. Decoding goes on after the bad byte, so 'b' survives.
  EXPECT_EQ(Utf8ToUtf16("a\xFF" "b"), (std::u16string{u'a', 0xFFFD, u'b'}));
  EXPECT_EQ(Utf8ToUtf16("\xC3"), std::u16string(1, 0xFFFD));        // cut short
  EXPECT_EQ(Utf8ToUtf16("\xC0\x80"), std::u16string(1, 0xFFFD));    // overlong
  // The three bytes are the UTF-8 form of U+FFFD, which replaces the unpaired high surrogate.
  EXPECT_EQ(Utf16ToUtf8(std::u16string(1, 0xD800)), "\xEF\xBF\xBD");  // lone surrogate
}

// The limit counts UTF-16 units, and a character that would not fit whole is left out.
TEST(TextTest, CutToUnitsCountsUtf16AndNeverSplitsACharacter) {
  struct Case {
    std::string text;
    std::size_t units;
    std::string expected;
  };
  const Case cases[] = {
      {"abcdef", 3, "abc"},
      {"abc", 10, "abc"},
      {"\xC3\xA9\xC3\xA9", 1, "\xC3\xA9"},                     // é counts one unit
      {"a\xF0\x9F\x8E\xA4", 2, "a"},                           // the pair would be split: dropped whole
      {"a\xF0\x9F\x8E\xA4", 3, "a\xF0\x9F\x8E\xA4"},
      {std::string(200, 'x'), kTextLimit, std::string(119, 'x')},
  };
  // Example: "a" plus the microphone with a limit of 2 needs 1+2 = 3 units, so only "a" is kept.
  // The last case ties the kTextLimit cut to a fixed length, so changing that constant changes
  // this expectation.
  for (const Case& c : cases) EXPECT_EQ(CutToUnits(c.text, c.units), c.expected) << c.text;
}

TEST(TextTest, CutToBytesStepsBackToACharacterStart) {
  EXPECT_EQ(CutToBytes("abc", 2), "ab");
  // With a limit of 3 bytes, "a" (1 byte) plus the euro sign (3 bytes) needs 4. The cut steps back
  // to byte 1.
  EXPECT_EQ(CutToBytes("a\xE2\x82\xAC", 3), "a");  // the euro sign needs three bytes
  EXPECT_EQ(CutToBytes("a\xE2\x82\xAC", 4), "a\xE2\x82\xAC");
}

TEST(TextTest, TrimsSpacesOnly) {
  EXPECT_EQ(TrimLeft("  a b  "), "a b  ");
  EXPECT_EQ(TrimRight("  a b  "), "  a b");
  EXPECT_EQ(Trim("  a b  "), "a b");
  // Tabs count as text, not as space to trim.
  EXPECT_EQ(Trim("\ta\t"), "\ta\t");
  EXPECT_EQ(Trim("    "), "");
}

TEST(TextTest, FormatGrowsPastAnyFixedBuffer) {
  EXPECT_EQ(Format("%s-%d", "x", 42), "x-42");
  // 5000 characters would overflow any small fixed buffer, so Format must size its result from the
  // output.
  EXPECT_EQ(Format("%s", std::string(5000, 'y').c_str()).size(), 5000u);
}

TEST(TextTest, EscapeControlsLeavesNothingATerminalWouldObey) {
  const std::pair<std::string, std::string> cases[] = {
      {"250 ok", "250 ok"},
      {"\x1b]0;owned\x07", "\\x1b]0;owned\\x07"},
      {"\x1b[2J", "\\x1b[2J"},
      {"failed\rFAKE: delivered OK", "failed\\rFAKE: delivered OK"},
      {"a\nBcc: x\t\x7f", "a\\nBcc: x\\t\\x7f"},
      {"caf\xC3\xA9 \xE2\x82\xAC", "caf\xC3\xA9 \xE2\x82\xAC"},  // UTF-8 stays
      {"csi\xC2\x9B" "2J", "csi\\u009b2J"},                        // a C1 control
      {"bad\x9B\xFF" "byte", "bad\\x9b\\xffbyte"},               // not UTF-8
      {"\xEF\xBF\xBD", "\xEF\xBF\xBD"},                       // a real replacement character
  };
  for (const auto& [text, shown] : cases) EXPECT_EQ(EscapeControls(text), shown) << shown;
}

}  // namespace
}  // namespace quillo
