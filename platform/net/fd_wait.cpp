/*
 * Waits on a descriptor with poll alongside the stop event's descriptor, and blocks SIGPIPE for a
 * scope. Each poll gets the time left on one deadline, so a retry after a signal does not lengthen
 * the wait.
 */
#include "platform/net/fd_wait.h"

#include <poll.h>
#include <signal.h>

#include <cerrno>
#include <ctime>

#include "platform/deadline.h"
#include "platform/event.h"

namespace quillo {

FdWait WaitForFd(int fd, short events, int timeoutMs, const Event* stop) {
  if (stop && stop->IsSet()) return FdWait::kStopped;
  const Deadline deadline(timeoutMs);
  pollfd fds[2] = {{fd, events, 0}, {stop ? stop->fd() : -1, POLLIN, 0}};
  for (;;) {
    const int ready = ::poll(fds, stop ? 2 : 1, deadline.RemainingMs());
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return FdWait::kError;
    if (ready == 0) return FdWait::kTimeout;
    // Checked before the descriptor, so a stop that arrives together with data still reports
    // kStopped; POLLERR and POLLHUP fall through to kReady.
    if (stop && (fds[1].revents & POLLIN)) return FdWait::kStopped;
    if (fds[0].revents & POLLNVAL) return FdWait::kError;
    return FdWait::kReady;
  }
}

SigpipeGuard::SigpipeGuard() {
  sigset_t pipeOnly;
  sigemptyset(&pipeOnly);
  sigaddset(&pipeOnly, SIGPIPE);
  sigset_t old;
  pthread_sigmask(SIG_BLOCK, &pipeOnly, &old);
  // Remembers the old state so that the destructor leaves an outer block in place.
  wasBlocked_ = sigismember(&old, SIGPIPE) == 1;
}

SigpipeGuard::~SigpipeGuard() {
  if (wasBlocked_) return;
  sigset_t pipeOnly;
  sigemptyset(&pipeOnly);
  sigaddset(&pipeOnly, SIGPIPE);
  // Take back a SIGPIPE raised while blocked so that it is not delivered on unblocking.
  const timespec zero{0, 0};
  while (sigtimedwait(&pipeOnly, nullptr, &zero) == SIGPIPE) {
  }
  pthread_sigmask(SIG_UNBLOCK, &pipeOnly, nullptr);
}

}  // namespace quillo
