// The desktop mail accounts the one-time defaults read: an msmtp
// configuration, and Thunderbird's prefs.js and profiles.ini.
#include <cstdint>
#include <string>

#include "mail/email_defaults.h"
#include "mail/thunderbird_profile.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quillo;
  const std::string_view text = fuzz::AsText(data, size);
  MailAccount account;
  ReadMsmtpDefaultAccount(text, account);
  ReadUserPrefs(text);
  ThunderbirdAccount thunderbird;
  ReadThunderbirdAccount(text, thunderbird);
  DefaultProfileFolder(text, fuzz::ScratchFolder());
  return 0;
}
