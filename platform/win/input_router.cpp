/*
 * Holds one router: RouteRawInput answers false while none is set, and each SetRawInputRouter call
 * replaces the previous one.
 */
#include "platform/win/input_router.h"

namespace quillo::win::detail {

namespace {
RawInputRouter registered = nullptr;
}  // namespace

void SetRawInputRouter(RawInputRouter router) { registered = router; }

bool RouteRawInput(const MSG& raw, MSG* out) { return registered != nullptr && registered(raw, out); }

}  // namespace quillo::win::detail
