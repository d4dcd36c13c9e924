/*
 * Tests the pieces that compose an outgoing MIME message and then the whole message written to a
 * StringSink. The pieces are RFC 2047 encoded words, header folding, quoted-printable, the Date
 * header and its zone offset, boundary choice, content type by extension, and dot-stuffed CRLF
 * body text. Date tests install a POSIX zone rule through ZoneScope, and MessageTest fixes both
 * the zone (UTC) and the compose time, so the headers come out the same on every run. Attachments
 * are real files written into a temporary folder.
 */
#include "mail/mime_composer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/text.h"
#include "platform/time_zone.h"
#include "tests/support/calendar.h"
#include "tests/support/temp_home.h"

namespace quillo {
namespace {

// Runs with a given zone rule, restoring the system zone afterwards.
class ZoneScope {
 public:
  // The parsed rule is dereferenced unchecked, so each rule given here must parse. Copying is
  // deleted so that the system zone is reloaded exactly once.
  explicit ZoneScope(const char* rule) { SetZone(*ParsePosixTimeZone(rule)); }
  ~ZoneScope() { ReloadSystemZone(); }
  ZoneScope(const ZoneScope&) = delete;
  ZoneScope& operator=(const ZoneScope&) = delete;
};

// Turns a wall-clock reading into Seconds under whatever zone is currently set, so the same
// arguments give different instants inside different ZoneScopes.
Seconds LocalTime(int year, int month, int day, int hour, int minute, int second) {
  CalendarTime calendar = test::CalendarOf(year, month, day, hour, minute, second);
  return MakeTime(calendar);
}

TEST(EncodeHeaderWordTest, EncodesOnlyTextBeyondAscii) {
  // Pure ASCII passes through unchanged. Once any byte is beyond ASCII, the whole text becomes one
  // q-encoded word in which space, '?', '_', '=' and tab are hex-escaped as well. An empty input
  // gives an empty output.
  const std::pair<std::string, std::string> cases[] = {
      {"Quillo Voice Message", "Quillo Voice Message"},
      {"caf\xC3\xA9 au lait", "=?utf-8?q?caf=C3=A9=20au=20lait?="},
      {"\xC3\xA9?_=x\ty", "=?utf-8?q?=C3=A9=3F=5F=3Dx=09y?="},
      {"", ""},
  };
  for (const auto& [text, encoded] : cases) EXPECT_EQ(EncodeHeaderWord(text), encoded) << text;
}

TEST(EncodeHeaderWordTest, ALongTextBecomesSeveralWordsOfAtMost75WithWholeCharacters) {
  std::string text;
  for (int i = 0; i < 40; ++i) text += "\xC3\xA9";  // 80 bytes, each character 6 encoded bytes
  text += "\xF0\x9F\x8E\xA4 end";                   // a 4-byte character, then ASCII
  const std::string encoded = EncodeHeaderWord(text);
  std::string decoded;
  std::size_t start = 0;
  while (start < encoded.size()) {
    const std::size_t end = std::min(encoded.find(' ', start), encoded.size());
    const std::string word = encoded.substr(start, end - start);
    EXPECT_LE(word.size(), 75u) << word;
    ASSERT_TRUE(word.starts_with("=?utf-8?q?") && word.ends_with("?=")) << word;
    // Every word decodes on its own to whole characters.
    std::string bytes;
    // Decoding starts at index 10, just past the "=?utf-8?q?" prefix, and stops before the closing
    // "?=".
    for (std::size_t i = 10; i + 2 < word.size(); ++i) {
      if (word[i] == '=') {
        bytes += static_cast<char>(std::stoi(word.substr(i + 1, 2), nullptr, 16));
        i += 2;
      } else {
        bytes += word[i];
      }
    }
    // A replacement character after conversion would mean a multibyte character was split between
    // two words.
    EXPECT_EQ(Utf8ToUtf16(bytes).find(u'\uFFFD'), std::u16string::npos) << word;
    // Words are joined with no separator, because whitespace between adjacent encoded words is not
    // part of the decoded text.
    decoded += bytes;
    start = end + 1;
  }
  EXPECT_EQ(decoded, text);
  EXPECT_GT(encoded.find(' '), 0u);
}

TEST(FoldHeaderTest, LongFieldsAreFoldedAtSpacesNeverCut) {
  std::string value;
  for (int i = 0; i < 30; ++i) value += (i ? ", " : "") + std::string("person") + std::to_string(i) + "@example.org";
  const std::string field = FoldHeader("To", value);
  std::string unfolded;
  std::size_t start = 0;
  while (start < field.size()) {
    const std::size_t end = field.find("\r\n", start);
    ASSERT_NE(end, std::string::npos);
    // No physical line may exceed 78 characters before its CRLF. Each continuation line begins
    // with a space that was already in the value, so deleting the CRLFs alone restores "To: " plus
    // the value.
    EXPECT_LE(end - start, 78u);
    unfolded += field.substr(start, end - start);
    start = end + 2;
    if (start < field.size()) {
      EXPECT_EQ(field[start], ' ');
    }
  }
  EXPECT_EQ(unfolded, "To: " + value);
  EXPECT_EQ(FoldHeader("Subject", "short"), "Subject: short\r\n");
}

TEST(QuotedPrintableTest, KeepsLinesShortAndEncodesWhatIsNotPlain) {
  struct Case {
    std::string body;
    std::string sent;
  };
  const Case cases[] = {
      {"caf\xC3\xA9\n", "caf=C3=A9\r\n"},
      {"a = b\r\n.hidden\n", "a =3D b\r\n=2Ehidden\r\n"},
      {"trailing \nend", "trailing=20\r\nend"},
      {std::string(80, 'x'), std::string(75, 'x') + "=\r\n" + std::string(5, 'x')},
  };
  for (const Case& c : cases) EXPECT_EQ(QuotedPrintable(c.body), c.sent) << c.body;
}

TEST(DateHeaderTest, ZoneOffsets) {
  const std::pair<int, const char*> cases[] = {{300, "-0500"}, {0, "+0000"}, {-330, "+0530"}, {-660, "+1100"},
                                               {570, "-0930"}};
  // The bias is minutes west of UTC, so the sign flips: 300 gives "-0500" and -330 gives "+0530".
  for (const auto& [bias, text] : cases) EXPECT_EQ(ZoneOffsetText(bias), text) << bias;
}

TEST(DateHeaderTest, FormatsLocalTimeWithTheOffsetInForce) {
  {
    // In this southern rule February falls in daylight time (+1100) and June in standard time
    // (+1000).
    ZoneScope zone("AEST-10AEDT,M10.1.0,M4.1.0/3");
    EXPECT_EQ(DateHeaderText(LocalTime(2007, 2, 9, 14, 5, 9)), "Fri, 09 Feb 2007 14:05:09 +1100");
    EXPECT_EQ(DateHeaderText(LocalTime(2007, 6, 9, 14, 5, 9)), "Sat, 09 Jun 2007 14:05:09 +1000");
  }
  {
    ZoneScope zone("EST5EDT,M3.2.0,M11.1.0");
    EXPECT_EQ(DateHeaderText(LocalTime(2024, 1, 2, 3, 4, 5)), "Tue, 02 Jan 2024 03:04:05 -0500");
    // The last hour of daylight time is still daylight time.
    EXPECT_EQ(DateHeaderText(LocalTime(2024, 11, 3, 0, 30, 0) + 3600), "Sun, 03 Nov 2024 01:30:00 -0400");
    // Starting from 00:30 EDT, one hour later is 01:30 still under -0400. Two hours later the
    // clocks have fallen back at 02:00, so the wall time reads 01:30 again but under -0500.
    EXPECT_EQ(DateHeaderText(LocalTime(2024, 11, 3, 0, 30, 0) + 7200), "Sun, 03 Nov 2024 01:30:00 -0500");
  }
  {
    ZoneScope zone("IST-5:30");
    EXPECT_EQ(DateHeaderText(LocalTime(2024, 12, 31, 23, 59, 59)), "Tue, 31 Dec 2024 23:59:59 +0530");
  }
}

TEST(BoundaryTest, SkipsCandidatesFoundInTheBody) {
  // The first candidate ends in 0. Each candidate found in the body is skipped by raising the
  // number, so with 0 through 98 present the result is the one ending in 99.
  EXPECT_EQ(ChooseBoundary("hello"), "gc0p4Jq0M2Yt08jU534c0");
  EXPECT_EQ(ChooseBoundary("x gc0p4Jq0M2Yt08jU534c0 y"), "gc0p4Jq0M2Yt08jU534c1");
  std::string all;
  for (int n = 0; n <= 98; ++n) all += "gc0p4Jq0M2Yt08jU534c" + std::to_string(n) + " ";
  EXPECT_EQ(ChooseBoundary(all), "gc0p4Jq0M2Yt08jU534c99");
}

TEST(ContentTypeTest, ByExtensionIgnoringCase) {
  // Only the extension of the last path component counts. "dir.wav/file" therefore has no known
  // extension, and everything that is not .wav or .mp3 falls back to octet-stream.
  const std::pair<const char*, const char*> cases[] = {
      {"/tmp/a.wav", "audio/wav"}, {"B.WAV", "audio/wav"}, {"c.Mp3", "audio/mpeg"},
      {"d.txt", "application/octet-stream"}, {"noext", "application/octet-stream"},
      {"dir.wav/file", "application/octet-stream"}};
  for (const auto& [path, type] : cases) EXPECT_EQ(ContentTypeOf(path), type) << path;
}

TEST(BodyTextTest, LineBreaksBecomeCrLfAndLeadingDotsAreDoubled) {
  struct Case {
    const char* body;
    bool stuff;
    const char* sent;
  };
  // Lone CR, lone LF and CRLF all become CRLF. With stuffing on, a '.' that starts any line is
  // doubled, including the first line and a final line that is just "."; dots inside a line are
  // untouched.
  const Case cases[] = {
      {"a\r\n.b", true, "a\r\n..b"},
      {".first line", true, "..first line"},
      {"a\n.\nb", true, "a\r\n..\r\nb"},
      {"a\r.b\r\n\r\n.", true, "a\r\n..b\r\n\r\n.."},
      {"mid.dle\n", true, "mid.dle\r\n"},
      {".kept\nas is", false, ".kept\r\nas is"},
  };
  for (const Case& c : cases) EXPECT_EQ(PrepareBodyText(c.body, c.stuff), c.sent) << c.body;
}

class MessageTest : public testing::Test {
 protected:
  // A UTC zone makes the Date header end in +0000.
  MessageTest() : zone_("UTC0") {}

  std::string Compose(const MailRequest& request, std::string_view from = "me@example.org") {
    StringSink sink;
    ComposeOptions options;
    // A fixed instant keeps the Date header the same on every run.
    options.now = LocalTime(2007, 2, 9, 14, 5, 9);
    result_ = SendMessage(sink, request, from, options);
    return sink.bytes();
  }

  ZoneScope zone_;
  test::TempFolder folder_;
  // Stays -1 until Compose runs, so a test that reads it without composing fails visibly.
  int result_ = -1;
};

TEST_F(MessageTest, WithoutAttachmentsTheTextFollowsTheHeaders) {
  const std::string message = Compose({"you@example.org", "Quillo Voice Message", "Hello\n.\nBye", {}, ""});
  EXPECT_EQ(result_, 0);
  // The Message-ID takes its domain from the sender. The body's lone "." line arrives dot-stuffed
  // as "..".
  EXPECT_THAT(message, testing::MatchesRegex(
                           "MIME-Version: 1\\.0\r\nFrom: me@example\\.org\r\nTo: you@example\\.org\r\n"
                           "Subject: Quillo Voice Message\r\nDate: Fri, 09 Feb 2007 14:05:09 \\+0000\r\n"
                           "Message-ID: <[0-9a-f]{24}@example\\.org>\r\nX-Mailer: Quillo https://www\\.tessaly\\.com/quillo/\r\n"
                           "Content-Type: text/plain; charset=\"utf-8\"\r\n\r\nHello\r\n\\.\\.\r\nBye"));
  EXPECT_THAT(message, testing::Not(testing::HasSubstr("multipart")));
}

TEST_F(MessageTest, AttachmentsFollowTheTextInBase64) {
  const std::string wav = folder_.File("quillo12 2007-02-09 09-14-05.wav");
  std::string audio;
  for (int i = 0; i < 200; ++i) audio += static_cast<char>(i * 7);
  test::WriteFileBytes(wav, audio);
  const std::string empty = folder_.File("empty.bin");
  test::WriteFileBytes(empty, "");

  // The body already holds the first boundary candidate, so the message must use the next one.
  const std::string message = Compose({"you@example.org", "S", "text gc0p4Jq0M2Yt08jU534c0", {wav, empty}, ""});
  EXPECT_EQ(result_, 0);
  const std::string boundary = "gc0p4Jq0M2Yt08jU534c1";
  EXPECT_THAT(message, testing::HasSubstr("Content-Type: multipart/mixed; boundary=" + boundary + "\r\n\r\n--" +
                                          boundary + "\r\nContent-Type: text/plain; charset=\"utf-8\"\r\n\r\n"
                                          "text gc0p4Jq0M2Yt08jU534c0\r\n--" + boundary + "\r\n"
                                          "Content-Type: audio/wav; name=\"quillo12 2007-02-09 09-14-05.wav\"\r\n"
                                          "Content-Transfer-Encoding: base64\r\n"
                                          "Content-Disposition: attachment; filename=\"quillo12 2007-02-09 09-14-05.wav\"\r\n\r\n"));
  // 200 bytes: three full lines of 76 characters and one of 4 * ceil(29 / 3) = 40.
  const std::size_t data = message.find("09-14-05.wav\"\r\n\r\n") + 17;
  const std::string lines = message.substr(data, message.find("\r\n--", data) - data);
  // 200 bytes encode to 4 * ceil(200 / 3) = 268 characters: three lines of 76 and one of 40. Each
  // line ends in CRLF (+2), and the CRLF that opens the next boundary is not counted.
  EXPECT_EQ(lines.size(), 3 * 78 + 42);
  // The empty file: its part header, then directly the closing boundary.
  EXPECT_TRUE(message.ends_with("filename=\"empty.bin\"\r\n\r\n\r\n--" + boundary + "--\r\n"));
}

TEST_F(MessageTest, AnAttachmentThatCannotBeReadFails) {
  Compose({"you@example.org", "S", "b", {folder_.File("missing.wav")}, ""});
  // A missing attachment must make SendMessage report 2, not 0.
  EXPECT_EQ(result_, 2);
}

TEST_F(MessageTest, WithoutASenderThereIsNoFromField) {
  // An empty sender omits the From field entirely rather than writing it empty.
  const std::string message = Compose({"you@example.org", "S", "b", {}, ""}, "");
  EXPECT_THAT(message, testing::Not(testing::HasSubstr("From:")));
  EXPECT_THAT(message, testing::HasSubstr("\r\nTo: you@example.org\r\n"));
}

TEST_F(MessageTest, QuotesInAFileNameAreEscaped) {
  const std::string file = folder_.File("say \"hi\".wav");
  test::WriteFileBytes(file, "x");
  const std::string message = Compose({"you@example.org", "S", "b", {file}, ""});
  // Both the name and the filename parameters carry the backslash-escaped quotes.
  EXPECT_THAT(message, testing::HasSubstr("name=\"say \\\"hi\\\".wav\""));
}

}  // namespace
}  // namespace quillo
