// Waiting for a descriptor together with a stop event, so that a stop is
// noticed at once instead of at the end of a time slice.
#pragma once

namespace quillo {

class Event;

enum class FdWait { kReady, kTimeout, kStopped, kError };

// Waits until `fd` is ready for `events` (POLLIN and/or POLLOUT), `stop` is
// set (nullptr: never), or `timeoutMs` passes (-1: no limit). A stop already
// set wins over a ready descriptor. A descriptor in error or hung up counts as
// ready: the following read or write reports it.
FdWait WaitForFd(int fd, short events, int timeoutMs, const Event* stop);

// Blocks SIGPIPE on this thread while alive, so that writing to a closed pipe
// or socket fails with EPIPE instead of ending the process; a SIGPIPE raised
// meanwhile is consumed before the old mask returns.
class SigpipeGuard {
 public:
  SigpipeGuard();
  ~SigpipeGuard();
  SigpipeGuard(const SigpipeGuard&) = delete;
  SigpipeGuard& operator=(const SigpipeGuard&) = delete;

 private:
  bool wasBlocked_ = false;
};

}  // namespace quillo
