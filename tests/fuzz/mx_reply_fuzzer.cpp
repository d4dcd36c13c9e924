// The DNS reply parser of the mail-exchanger lookup.
#include <cstdint>

#include "platform/net/mx_lookup.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const quillo::MxAnswer answer = quillo::ParseMxReply(data, size);
  for (const quillo::MxRecord& record : answer.records) {
    if (record.host.empty() && answer.status == quillo::MxStatus::kFound) return 0;
  }
  return 0;
}
