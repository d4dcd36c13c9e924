/*
 * Turns a DNS reply into MX records and into the hosts mail should go to. Reader walks the message
 * with a cursor and follows compressed names. ParseMxReply skips the header and questions, keeps
 * the MX answers of class IN and sorts them. SystemMxResolver fetches the reply from the system
 * resolver. MailHostsFor turns each MxStatus into a list of hosts to try.
 */
#include "platform/net/mx_lookup.h"

#include <arpa/nameser.h>
#include <netinet/in.h>
#include <resolv.h>

#include <algorithm>
#include <cstring>
#include <netdb.h>

namespace quillo {

namespace {

constexpr std::size_t kHeaderSize = 12;
constexpr int kTypeMx = 15;
constexpr int kClassIn = 1;

class Reader {
 public:
  Reader(const unsigned char* message, std::size_t size) : message_(message), size_(size) {}

  // Written so that a pos_ beyond size_ gives false instead of wrapping the subtraction. U16 and
  // Skip check nothing themselves, so callers ask Has first.
  bool Has(std::size_t count) const { return pos_ <= size_ && size_ - pos_ >= count; }
  int U16() {
    const int value = (message_[pos_] << 8) | message_[pos_ + 1];
    pos_ += 2;
    return value;
  }
  std::size_t pos() const { return pos_; }
  void Skip(std::size_t count) { pos_ += count; }
  void MoveTo(std::size_t pos) { pos_ = pos; }

  // A possibly compressed domain name; false when malformed.
  bool Name(std::string& name) {
    name.clear();
    std::size_t at = pos_;
    std::size_t after = 0;  // where reading goes on once the first pointer was followed
    int jumps = 0;
    for (;;) {
      if (at >= size_) return false;
      const unsigned length = message_[at];
      if ((length & 0xC0) == 0xC0) {
        // A pointer takes two bytes. More than 32 jumps counts as a loop, since pointers may point
        // back at one another.
        if (at + 1 >= size_ || ++jumps > 32) return false;
        // Only the first pointer fixes where the cursor resumes: two bytes past it, wherever later
        // pointers lead.
        if (after == 0) after = at + 2;
        at = ((length & 0x3F) << 8) | message_[at + 1];
        continue;
      }
      // Top bits of 01 or 10 mark neither a plain label nor a pointer, so the name is refused.
      if (length & 0xC0) return false;
      if (length == 0) {
        // With no pointer followed, the cursor moves past the zero byte. The root name "." is that
        // single byte, so it yields an empty name.
        pos_ = after ? after : at + 1;
        return true;
      }
      if (at + 1 + length > size_) return false;
      if (!name.empty()) name += '.';
      name.append(reinterpret_cast<const char*>(message_ + at + 1), length);
      if (name.size() > 255) return false;
      at += 1 + length;
    }
  }

 private:
  const unsigned char* message_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

}  // namespace

MxAnswer ParseMxReply(const unsigned char* message, std::size_t size) {
  MxAnswer answer;
  Reader reader(message, size);
  if (!reader.Has(kHeaderSize)) return answer;
  reader.Skip(2);
  const int flags = reader.U16();
  const int questions = reader.U16();
  const int answers = reader.U16();
  reader.Skip(4);
  // The low four bits of the flags word are the response code. 3 means no such domain, and any
  // other nonzero code leaves the status kFailed.
  const int rcode = flags & 0x0F;
  if (rcode == 3) {  // no such domain
    answer.status = MxStatus::kNoRecords;
    return answer;
  }
  if (rcode != 0) return answer;
  std::string name;
  for (int i = 0; i < questions; ++i) {
    // Each question is a name followed by 4 bytes of type and class, skipped here.
    if (!reader.Name(name) || !reader.Has(4)) return answer;
    reader.Skip(4);
  }
  for (int i = 0; i < answers; ++i) {
    // An answer's fixed part after its name is type, class, a 4-byte TTL and a 2-byte data length,
    // hence Has(10).
    if (!reader.Name(name) || !reader.Has(10)) return answer;
    const int type = reader.U16();
    const int klass = reader.U16();
    reader.Skip(4);
    const std::size_t length = static_cast<std::size_t>(reader.U16());
    if (!reader.Has(length)) return answer;
    // end is fixed before the data is read, so the cursor can jump past the record however far the
    // name inside it moved pos().
    const std::size_t end = reader.pos() + length;
    if (type == kTypeMx && klass == kClassIn) {
      // MX data is a 2-byte preference plus a name of at least one byte.
      if (length < 3) return answer;
      MxRecord record;
      record.preference = reader.U16();
      // The name must finish within the record's own data.
      if (!reader.Name(record.host) || reader.pos() > end) return answer;
      answer.records.push_back(record);
    }
    reader.MoveTo(end);
  }
  std::stable_sort(answer.records.begin(), answer.records.end(),
                   [](const MxRecord& a, const MxRecord& b) { return a.preference < b.preference; });
  if (answer.records.empty()) {
    answer.status = MxStatus::kNoRecords;
  } else if (answer.records.size() == 1 && answer.records.front().host.empty()) {
    answer.status = MxStatus::kNullMx;
    answer.records.clear();
  } else {
    answer.status = MxStatus::kFound;
  }
  return answer;
}

MxAnswer SystemMxResolver::Lookup(const std::string& domain) {
  struct __res_state state;
  std::memset(&state, 0, sizeof state);
  // Each lookup uses its own resolver state. If setup fails, the default answer carries kFailed.
  if (res_ninit(&state) != 0) return {};
  unsigned char reply[NS_MAXMSG];
  const int length = res_nquery(&state, domain.c_str(), kClassIn, kTypeMx, reply, sizeof reply);
  // The error code is read before res_nclose releases the state.
  const int error = state.res_h_errno;
  res_nclose(&state);
  if (length < 0) {
    MxAnswer answer;
    // The name exists without MX records, or does not exist: both mean "no MX".
    if (error == NO_DATA || error == HOST_NOT_FOUND) answer.status = MxStatus::kNoRecords;
    return answer;
  }
  return ParseMxReply(reply, static_cast<std::size_t>(length));
}

std::vector<std::string> MailHostsFor(const std::string& domain, MxResolver& resolver) {
  const MxAnswer answer = resolver.Lookup(domain);
  switch (answer.status) {
    case MxStatus::kFound: {
      std::vector<std::string> hosts;
      for (const MxRecord& record : answer.records) {
        if (!record.host.empty()) hosts.push_back(record.host);
      }
      return hosts;
    }
    case MxStatus::kNoRecords: return {domain};
    case MxStatus::kNullMx:
    // A null MX and a failed lookup both give an empty host list.
    case MxStatus::kFailed: break;
  }
  return {};
}

}  // namespace quillo
