/*
 * Tests ParseMxReply on hand-built DNS replies and MailHostsFor on fixed resolver answers. Reply
 * appends big-endian bytes to one buffer. Its constructor writes a 12-byte header and one question
 * for example.org, and Mx appends answer records. Tests can also append raw bytes through bytes()
 * to build compressed, truncated or looping names. Parse runs ParseMxReply on the buffer as built
 * so far. FixedResolver stands in for a real MxResolver, so MailHostsFor can be checked for each
 * status without the network.
 */
#include "platform/net/mx_lookup.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace quillo {
namespace {

// Builds DNS reply messages for the tests.
class Reply {
 public:
  // Six 16-bit header fields, 12 bytes: an id, flags with rcode in the low bits, one question, the
  // answer count, and two zero counts; the answer count is only declared here, and each test
  // appends that many records or trims bytes on purpose.
  explicit Reply(int rcode = 0, int answers = 0) {
    U16(0x1234);
    U16(0x8180 | rcode);
    U16(1);
    U16(answers);
    U16(0);
    U16(0);
    Name("example.org");  // the question
    // Question type 15 and class 1, the same pair that Mx writes by default.
    U16(15);
    U16(1);
  }
  Reply& U16(int value) {
    // High byte first; the casts drop any bits above 0xFFFF.
    bytes_.push_back(static_cast<unsigned char>(value >> 8));
    bytes_.push_back(static_cast<unsigned char>(value & 0xFF));
    return *this;
  }
  Reply& Name(const std::string& name) {
    // Each dot-separated label is written as a length byte and its text, then a zero byte ends the
    // name: "mx.example.org" becomes 2 mx 7 example 3 org 0, and an empty name is the lone zero
    // byte that Mx(0, "") uses for a null MX.
    std::size_t start = 0;
    while (start < name.size()) {
      const std::size_t dot = name.find('.', start);
      const std::string label = name.substr(start, dot - start);
      bytes_.push_back(static_cast<unsigned char>(label.size()));
      bytes_.insert(bytes_.end(), label.begin(), label.end());
      // The last label has no dot, so substr with npos took the rest and start jumps to the end.
      start = dot == std::string::npos ? name.size() : dot + 1;
    }
    bytes_.push_back(0);
    return *this;
  }
  // An MX answer whose owner points back at the question's name (offset 12).
  Reply& Mx(int preference, const std::string& host, int type = 15) {
    // The answer's fields are an owner pointer, the type, class 1, a TTL of 300 as two 16-bit
    // halves, and the data length computed below.
    U16(0xC00C);
    U16(type);
    U16(1);
    U16(0);
    U16(300);
    std::vector<unsigned char> data;
    data.push_back(static_cast<unsigned char>(preference >> 8));
    data.push_back(static_cast<unsigned char>(preference & 0xFF));
    // The scratch Reply's constructor already wrote a header and question, so those bytes are
    // cleared before the host is encoded.
    Reply name(0);
    name.bytes_.clear();
    name.Name(host);
    data.insert(data.end(), name.bytes_.begin(), name.bytes_.end());
    // The data length is 2 preference bytes plus the encoded name, e.g. 2 + 17 = 19 for
    // mx1.example.org.
    U16(static_cast<int>(data.size()));
    bytes_.insert(bytes_.end(), data.begin(), data.end());
    return *this;
  }
  MxAnswer Parse() const { return ParseMxReply(bytes_.data(), bytes_.size()); }
  std::vector<unsigned char>& bytes() { return bytes_; }

 private:
  std::vector<unsigned char> bytes_;
};

std::vector<std::string> Hosts(const MxAnswer& answer) {
  std::vector<std::string> hosts;
  for (const MxRecord& record : answer.records) hosts.push_back(record.host);
  return hosts;
}

TEST(MxReplyTest, RecordsComeByPreference) {
  // Preferences are appended as 20, 5, 10 and must come out sorted lowest first.
  const MxAnswer answer = Reply(0, 3).Mx(20, "backup.example.org").Mx(5, "mx1.example.org").Mx(10, "mx2.example.org").Parse();
  EXPECT_EQ(answer.status, MxStatus::kFound);
  EXPECT_THAT(Hosts(answer), testing::ElementsAre("mx1.example.org", "mx2.example.org", "backup.example.org"));
  EXPECT_EQ(answer.records.front().preference, 5);
}

TEST(MxReplyTest, CompressedNamesAreFollowed) {
  Reply reply(0, 1);
  // Data length 7 is the 2 preference bytes of U16(10) plus the 5 name bytes inserted next.
  reply.U16(0xC00C).U16(15).U16(1).U16(0).U16(300).U16(7).U16(10);
  reply.bytes().insert(reply.bytes().end(), {2, 'm', 'x', 0xC0, 0x0C});  // "mx" + pointer to example.org
  EXPECT_THAT(Hosts(reply.Parse()), testing::ElementsAre("mx.example.org"));
}

TEST(MxReplyTest, NoRecordsNullMxAndBrokenReplies) {
  EXPECT_EQ(Reply(0, 0).Parse().status, MxStatus::kNoRecords);
  EXPECT_EQ(Reply(3, 0).Parse().status, MxStatus::kNoRecords);  // no such domain
  EXPECT_EQ(Reply(2, 0).Parse().status, MxStatus::kFailed);     // server failure
  // A single answer with an empty host is a null MX: the domain takes no mail.
  EXPECT_EQ(Reply(0, 1).Mx(0, "").Parse().status, MxStatus::kNullMx);
  // An answer of type 1 is not an MX, so the reply counts as having none.
  EXPECT_EQ(Reply(0, 1).Mx(10, "a.example.org", 1).Parse().status, MxStatus::kNoRecords);  // an A record only

  Reply truncated(0, 1);
  truncated.Mx(10, "mx.example.org");
  // Dropping the last 4 bytes leaves the record's declared data length running past the buffer's
  // end.
  truncated.bytes().resize(truncated.bytes().size() - 4);
  EXPECT_EQ(truncated.Parse().status, MxStatus::kFailed);

  Reply loop(0, 1);
  // Data length 4 covers the preference and a 2-byte pointer.
  loop.U16(0xC00C).U16(15).U16(1).U16(0).U16(300).U16(4).U16(10);
  const int self = static_cast<int>(loop.bytes().size());
  // The pointer targets its own offset, so following it would never end; the parser must give up.
  loop.U16(0xC000 | self);  // a pointer to itself
  EXPECT_EQ(loop.Parse().status, MxStatus::kFailed);
  // A null buffer of length zero fails without being read.
  EXPECT_EQ(ParseMxReply(nullptr, 0).status, MxStatus::kFailed);
}

class FixedResolver : public MxResolver {
 public:
  explicit FixedResolver(MxAnswer answer) : answer_(std::move(answer)) {}
  MxAnswer Lookup(const std::string&) override { return answer_; }

 private:
  MxAnswer answer_;
};

TEST(MailHostsTest, ExchangersElseTheDomainItself) {
  FixedResolver found({MxStatus::kFound, {{5, "mx1.example.org"}, {10, "mx2.example.org"}}});
  EXPECT_THAT(MailHostsFor("example.org", found), testing::ElementsAre("mx1.example.org", "mx2.example.org"));
  FixedResolver none({MxStatus::kNoRecords, {}});
  EXPECT_THAT(MailHostsFor("example.org", none), testing::ElementsAre("example.org"));
  FixedResolver nullMx({MxStatus::kNullMx, {}});
  // An empty list means nowhere to deliver: a null MX and a failed lookup end alike, while
  // kNoRecords falls back to the domain.
  EXPECT_THAT(MailHostsFor("example.org", nullMx), testing::IsEmpty());
  FixedResolver failed({MxStatus::kFailed, {}});
  EXPECT_THAT(MailHostsFor("example.org", failed), testing::IsEmpty());
}

}  // namespace
}  // namespace quillo
