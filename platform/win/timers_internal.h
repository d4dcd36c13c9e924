#pragma once

#include "platform/win/types.h"

namespace quillo::win::detail {

// -1 when no timer runs.
int MillisecondsToNextTimer();
// A WM_TIMER for the first due timer, which is then rescheduled.
bool TakeDueTimer(MSG* msg, bool remove);
// Replaces the clock (null: the real monotonic clock).
void SetClockOverride(const std::int64_t* nowMs);

}  // namespace quillo::win::detail
