// Recipients as people type them: the parser and the one-mailbox check.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "mail/mailbox.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quillo;
  const std::string_view text = fuzz::AsText(data, size);
  std::vector<Recipient> recipients;
  std::string problem;
  if (ParseRecipients(text, recipients, problem)) {
    for (const Recipient& recipient : recipients) {
      // Whatever the parser lets through is one mailbox, fit for a protocol line.
      if (!IsMailbox(recipient.address)) std::abort();
      if (recipient.address.find_first_of("<>\r\n") != std::string::npos) std::abort();
    }
  } else if (problem.empty()) {
    std::abort();  // a refusal always names what is wrong
  }
  IsMailbox(text);
  RecipientsProblem(text);
  return 0;
}
