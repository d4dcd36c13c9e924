// Mail-exchanger (MX) lookup: where mail for a domain is delivered.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace quillo {

struct MxRecord {
  int preference = 0;
  std::string host;
};

enum class MxStatus {
  kFound,      // records holds the exchangers, best preference first
  kNoRecords,  // the domain has no MX records (or does not exist)
  kNullMx,     // the domain says it accepts no mail (a single MX of ".")
  kFailed,     // no usable answer (resolver error, malformed reply)
};

struct MxAnswer {
  MxStatus status = MxStatus::kFailed;
  std::vector<MxRecord> records;
};

// Reads the MX records of a DNS reply message (RFC 1035), records sorted by
// preference (stable among equals).
MxAnswer ParseMxReply(const unsigned char* message, std::size_t size);

class MxResolver {
 public:
  virtual ~MxResolver() = default;
  virtual MxAnswer Lookup(const std::string& domain) = 0;
};

// Asks the system resolver (res_nquery).
class SystemMxResolver : public MxResolver {
 public:
  MxAnswer Lookup(const std::string& domain) override;
};

// The hosts to try for mail to `domain`, in order: its exchangers by
// preference, or the domain itself when it has no MX records (RFC 5321
// section 5.1). Empty for a null MX or when the lookup failed.
std::vector<std::string> MailHostsFor(const std::string& domain, MxResolver& resolver);

}  // namespace quillo
