// The one entry through which the message loop turns raw input (what the
// presenter and tests inject) into messages for windows. The input layer
// registers its router when it first queues input, so the loop knows
// nothing of focus, capture, menus or modal state.
#pragma once

#include "platform/win/types.h"

namespace quillo::win::detail {

// Turns one raw input message into the message for its window; false when
// no window gets it (the input was consumed, for instance by menu mode, or
// went to a window that takes no input now).
using RawInputRouter = bool (*)(const MSG& raw, MSG* out);

void SetRawInputRouter(RawInputRouter router);
// Routes through the registered router; without one, raw input is dropped.
bool RouteRawInput(const MSG& raw, MSG* out);

}  // namespace quillo::win::detail
