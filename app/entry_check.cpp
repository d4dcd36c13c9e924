#include "app/entry_check.h"

#include "mail/address_groups.h"
#include "mail/email_settings_check.h"

namespace quillo::app {

// The program's one entry rule: every check of the address entry comes here,
// and it is the rule the transport and quillo-tool apply.
bool IsValidEntry(std::string_view text) { return IsGroupName(text) || IsValidAddress(text); }

}  // namespace quillo::app
