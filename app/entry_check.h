// The one rule for what the address entry may hold before a recording
// starts or a favourite is added: a valid address (or a comma-separated list
// whose last address is valid), or the name of a group.
#pragma once

#include <string_view>

namespace quillo::app {

bool IsValidEntry(std::string_view text);

}  // namespace quillo::app
