#include "app/entry_check.h"

#include <string>

#include "mail/address_groups.h"
#include "mail/email_settings_check.h"
#include "platform/text.h"

namespace quillo::app {

namespace {

// Characters no bare mailbox holds: an entry with one of them would reach
// the mail server as something other than an address ("a b@c.com",
// "x@y.com> NOTIFY=NEVER").
bool HasForeignCharacter(std::string_view text) {
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = text.find(',', start);
    const std::string part = Trim(text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
    if (part.empty()) return true;
    for (const char c : part) {
      if (static_cast<unsigned char>(c) <= 32 || c == 127) return true;
      if (std::string_view("<>()[]\\;:\"").find(c) != std::string_view::npos) return true;
    }
    if (comma == std::string_view::npos) return false;
    start = comma + 1;
  }
}

}  // namespace

// The program's one entry rule: every check of the address entry comes here.
bool IsValidEntry(std::string_view text) {
  if (IsGroupName(text)) return true;
  return IsValidAddress(text) && !HasForeignCharacter(text);
}

}  // namespace quillo::app
