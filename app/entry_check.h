// The one rule for what the address entry may hold before a recording
// starts or a favourite is added: recipients as people write them (addresses,
// "Name <address>", lists separated by "," or ";"; see mail/mailbox.h), or
// the name of a group.
#pragma once

#include <string_view>

namespace quillo::app {

bool IsValidEntry(std::string_view text);

}  // namespace quillo::app
