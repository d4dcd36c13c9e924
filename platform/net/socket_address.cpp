/*
 * Resolves host names to stream socket addresses, formats addresses as text and recognizes numeric
 * hosts, using getaddrinfo, inet_ntop and inet_pton.
 */
#include "platform/net/socket_address.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>

#include <cstring>

namespace quillo {

std::vector<SocketAddress> ResolveHost(const std::string& host, std::uint16_t port) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  // The port goes in as decimal text, so AI_NUMERICSERV avoids a service lookup.
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* list = nullptr;
  const std::string service = std::to_string(port);
  if (host.empty() || ::getaddrinfo(host.c_str(), service.c_str(), &hints, &list) != 0) return {};
  std::vector<SocketAddress> first;   // the family getaddrinfo ranks highest
  std::vector<SocketAddress> second;  // the other family
  for (const addrinfo* each = list; each; each = each->ai_next) {
    // Entries too large for sockaddr_storage, or neither IPv4 nor IPv6, are skipped.
    if (each->ai_addrlen > sizeof(sockaddr_storage)) continue;
    if (each->ai_family != AF_INET && each->ai_family != AF_INET6) continue;
    SocketAddress address;
    std::memcpy(&address.storage, each->ai_addr, each->ai_addrlen);
    address.length = each->ai_addrlen;
    // The family of the first kept entry fills first, and the other family fills second. Each list
    // keeps getaddrinfo's order.
    if (first.empty() || first.front().family() == address.family()) {
      first.push_back(address);
    } else {
      second.push_back(address);
    }
  }
  ::freeaddrinfo(list);
  std::vector<SocketAddress> turns;
  // Alternates starting with first: A1 A2 A3 in first and B1 in second give A1 B1 A2 A3.
  for (std::size_t i = 0; i < first.size() || i < second.size(); ++i) {
    if (i < first.size()) turns.push_back(first[i]);
    if (i < second.size()) turns.push_back(second[i]);
  }
  return turns;
}

std::string AddressText(const SocketAddress& address) {
  // INET6_ADDRSTRLEN also fits any IPv4 text. The zero fill makes a failed inet_ntop leave an
  // empty address.
  char text[INET6_ADDRSTRLEN] = {};
  if (address.family() == AF_INET) {
    const auto* v4 = reinterpret_cast<const sockaddr_in*>(&address.storage);
    ::inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text);
    return std::string(text) + ":" + std::to_string(ntohs(v4->sin_port));
  }
  if (address.family() == AF_INET6) {
    const auto* v6 = reinterpret_cast<const sockaddr_in6*>(&address.storage);
    ::inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof text);
    return "[" + std::string(text) + "]:" + std::to_string(ntohs(v6->sin6_port));
  }
  return "?";
}

bool IsNumericHost(const std::string& host) {
  unsigned char buffer[sizeof(in6_addr)];
  // The buffer fits the larger binary form. Only the parse result matters.
  return ::inet_pton(AF_INET, host.c_str(), buffer) == 1 || ::inet_pton(AF_INET6, host.c_str(), buffer) == 1;
}

}  // namespace quillo
