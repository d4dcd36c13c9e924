/*
 * Connects a non-blocking TCP socket to the first of several addresses that accepts. One deadline
 * is shared among the attempts, and a stop event is watched throughout.
 */
#include "platform/net/tcp_connect.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>

#include "platform/deadline.h"
#include "platform/event.h"
#include "platform/net/fd_wait.h"

namespace quillo {

namespace {

// One address: kNetDone, kNetStopped or kNetFailed.
int ConnectOne(const SocketAddress& address, int timeoutMs, const Event* stop, UniqueFd& socket) {
  UniqueFd fd(::socket(address.family(), SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (!fd.valid()) return kNetFailed;
  int result = ::connect(fd.get(), address.get(), address.length);
  // EINPROGRESS is the normal start of a non-blocking connect. EINTR is handled the same way,
  // since the connect carries on in the background.
  if (result != 0 && errno != EINPROGRESS && errno != EINTR) return kNetFailed;
  if (result != 0) {
    switch (WaitForFd(fd.get(), POLLOUT, timeoutMs, stop)) {
      case FdWait::kStopped: return kNetStopped;
      case FdWait::kTimeout:
      case FdWait::kError: return kNetFailed;
      case FdWait::kReady: break;
    }
    int error = 0;
    socklen_t length = sizeof error;
    // Writable only means the attempt ended, and SO_ERROR tells whether it succeeded.
    if (::getsockopt(fd.get(), SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) return kNetFailed;
  }
  // The socket is replaced only on success, so after ConnectTcp's Reset it stays invalid on
  // failure.
  socket = std::move(fd);
  return kNetDone;
}

}  // namespace

int ConnectTcp(const std::vector<SocketAddress>& addresses, int timeoutMs, const Event* stop, UniqueFd& socket) {
  socket.Reset();
  const Deadline deadline(timeoutMs);
  for (std::size_t i = 0; i < addresses.size(); ++i) {
    if (stop && stop->IsSet()) return kNetStopped;
    const int left = deadline.RemainingMs();
    if (left == 0) break;
    // With 9000 ms left and 3 addresses to go, this attempt gets 3000 ms. No limit (-1) stays -1.
    // A share that rounds down to 0 falls back to the whole remainder.
    const int share = left < 0 ? -1 : left / static_cast<int>(addresses.size() - i);
    const int result = ConnectOne(addresses[i], share > 0 ? share : left, stop, socket);
    if (result != kNetFailed) return result;
  }
  // A stop that arrives while the last attempt fails is still reported as stopped.
  return (stop && stop->IsSet()) ? kNetStopped : kNetFailed;
}

}  // namespace quillo
