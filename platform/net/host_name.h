// The name this machine calls itself by on the network.
#pragma once

#include <string>

namespace quillo {

// The name of the machine's preferred address: its first address, replaced by
// any later one that is private, link-local or loopback; that address's
// reverse name, else the canonical form of the host name, else "localhost".
std::string LookupLocalHostName();

// True for 10/8, 172.16/12, 192.168/16, 169.254/16 and 127.0/16 (IPv4, host byte order).
bool IsLocalIpv4(unsigned long address);

}  // namespace quillo
