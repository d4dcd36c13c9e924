// A non-blocking TCP connect with a time limit and a stop event.
#pragma once

#include <vector>

#include "platform/net/socket_address.h"
#include "platform/net/unique_fd.h"

namespace quillo {

class Event;

// Results shared by the network operations.
inline constexpr int kNetDone = 0;
inline constexpr int kNetStopped = 1;
inline constexpr int kNetFailed = 2;

// Tries the addresses in turn until one connects, all within `timeoutMs`:
// each attempt may use the time left divided among the addresses left, so a
// silent address does not starve the others. `socket` is closed first and
// holds the connected, non-blocking socket on success; it is left invalid
// otherwise. A stop is noticed at once.
int ConnectTcp(const std::vector<SocketAddress>& addresses, int timeoutMs, const Event* stop, UniqueFd& socket);

}  // namespace quillo
