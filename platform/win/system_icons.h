// The information, question, exclamation and stop icons of message boxes,
// drawn once at 32 x 32.
#pragma once

#include "platform/win/types.h"

namespace quillo::win::detail {

HICON SystemIcon(int id);
bool IsSystemIcon(HICON icon);

}  // namespace quillo::win::detail
