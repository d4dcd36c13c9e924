// Socket addresses of a host, IPv6 and IPv4 alike.
#pragma once

#include <sys/socket.h>

#include <cstdint>
#include <string>
#include <vector>

namespace quillo {

struct SocketAddress {
  sockaddr_storage storage{};
  socklen_t length = 0;

  int family() const { return storage.ss_family; }
  const sockaddr* get() const { return reinterpret_cast<const sockaddr*>(&storage); }
};

// The stream addresses of `host` (a name, or a numeric IPv4 or IPv6 address)
// on `port`, as getaddrinfo ranks them, then interleaved so that the two
// families take turns. Empty when the name cannot be resolved.
std::vector<SocketAddress> ResolveHost(const std::string& host, std::uint16_t port);

// "192.0.2.1:25" or "[2001:db8::1]:25".
std::string AddressText(const SocketAddress& address);

// True for a numeric IPv4 or IPv6 address (no lookup needed).
bool IsNumericHost(const std::string& host);

}  // namespace quillo
