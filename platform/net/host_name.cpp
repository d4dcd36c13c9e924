/*
 * Finds the name this machine is known by on the network. It resolves the host name to IPv4
 * addresses and takes the first, or else the last private, link-local or loopback address after
 * it. It then prefers that address's reverse name, then the canonical name, then "localhost".
 */
#include "platform/net/host_name.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <unistd.h>

#include <climits>
#include <cstring>

namespace quillo {

bool IsLocalIpv4(unsigned long address) {
  return (address >> 24) == 10 || (address >> 20) == (0xAC10u >> 4) || (address >> 16) == 0xC0A8 ||
         (address >> 16) == 0xA9FE || (address >> 16) == 0x7F00;
}

std::string LookupLocalHostName() {
  char host[HOST_NAME_MAX + 1] = {};
  // One byte is held back so the name stays terminated even when gethostname truncates it.
  if (::gethostname(host, sizeof host - 1) != 0 || host[0] == '\0') return "localhost";

  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_CANONNAME;
  addrinfo* list = nullptr;
  if (::getaddrinfo(host, nullptr, &hints, &list) != 0) return "localhost";
  const addrinfo* chosen = list;
  for (const addrinfo* each = list ? list->ai_next : nullptr; each; each = each->ai_next) {
    const auto* v4 = reinterpret_cast<const sockaddr_in*>(each->ai_addr);
    if (IsLocalIpv4(ntohl(v4->sin_addr.s_addr))) chosen = each;
  }
  std::string name;
  char reverse[NI_MAXHOST] = {};
  if (chosen && ::getnameinfo(chosen->ai_addr, chosen->ai_addrlen, reverse, sizeof reverse, nullptr, 0,
                              NI_NAMEREQD) == 0) {
    name = reverse;
  } else if (list && list->ai_canonname && *list->ai_canonname) {
    name = list->ai_canonname;
  }
  ::freeaddrinfo(list);
  return name.empty() ? "localhost" : name;
}

}  // namespace quillo
