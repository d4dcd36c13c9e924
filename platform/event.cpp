#include "platform/event.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>

#include "platform/deadline.h"

namespace quillo {

namespace {

// poll() that restarts after signals with the time left.
int PollFor(pollfd* fds, nfds_t count, int timeoutMs) {
  const Deadline deadline(timeoutMs);
  for (;;) {
    const int ready = ::poll(fds, count, deadline.RemainingMs());
    if (ready >= 0 || errno != EINTR) return ready;
  }
}

}  // namespace

Event::Event(bool initiallySet) : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
  if (fd_ < 0) std::abort();  // out of descriptors: nothing sensible can go on
  if (initiallySet) Set();
}

Event::~Event() { ::close(fd_); }

void Event::Set() {
  const std::uint64_t one = 1;
  // The counter only saturates after 2^64 - 2 sets; a full counter is still "set".
  [[maybe_unused]] const ssize_t written = ::write(fd_, &one, sizeof one);
}

void Event::Reset() {
  std::uint64_t count = 0;
  [[maybe_unused]] const ssize_t read = ::read(fd_, &count, sizeof count);
}

bool Event::IsSet() const { return Wait(0); }

bool Event::Wait(int timeoutMs) const {
  pollfd fd{fd_, POLLIN, 0};
  return PollFor(&fd, 1, timeoutMs) > 0;
}

WaitResult WaitForEither(const Event& first, const Event& second, int timeoutMs) {
  pollfd fds[2] = {{first.fd(), POLLIN, 0}, {second.fd(), POLLIN, 0}};
  if (PollFor(fds, 2, timeoutMs) <= 0) return WaitResult::kTimeout;
  return (fds[0].revents & POLLIN) ? WaitResult::kFirst : WaitResult::kSecond;
}

}  // namespace quillo
