/*
 * Lets a later launch hand a message to the instance already running for the same name. Claim
 * takes an exclusive, non-blocking flock on "<name>.lock" in the runtime folder; the holder is
 * primary and may Listen on "<name>.sock", while other instances call Send. Send writes one
 * tab-separated line; the primary's acceptor thread checks the peer's uid, reads and decodes the
 * line, queues CarryOut on the UI thread and answers OK or ERR. The destructor stops and joins
 * that thread, removes the socket and releases the lock.
 */
#include "platform/win/single_instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/deadline.h"
#include "platform/folders.h"
#include "platform/path.h"
#include "platform/win/message_loop.h"
#include "platform/win/window.h"

namespace quillo::win {

namespace {

// Reading stops once the line reaches this many bytes, so it may end up to one buffer past it.
constexpr std::size_t kMaxLine = 1024;
constexpr const char* kVerb = "HANDOVER";

// Empty fields are kept: "a\t\tb" gives three parts, and an empty line one empty part.
std::vector<std::string> Split(const std::string& line, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = line.find(separator, start);
    parts.push_back(line.substr(start, end - start));
    if (end == std::string::npos) return parts;
    start = end + 1;
  }
}

// A tab or newline inside a field would shift or end the record.
bool Clean(const std::string& field) { return field.find_first_of("\t\n") == std::string::npos; }

// "HANDOVER\tclass\ttitle\tmessage\twParam\tlParam[\ttoken]\n"
std::string Encode(const HandOver& h, const std::string& token) {
  std::string line = std::string(kVerb) + "\t" + h.windowClass + "\t" + h.windowTitle + "\t" + std::to_string(h.message) + "\t" +
                     std::to_string(h.wParam) + "\t" + std::to_string(h.lParam);
  if (!token.empty()) line += "\t" + token;
  return line + "\n";
}

// Numeric fields must be non-empty and fully consumed by strtoul, strtoull or strtoll. The token
// is written only when a seventh field exists; otherwise *token is left as it was.
bool Decode(const std::string& line, HandOver* out, std::string* token) {
  const auto parts = Split(line, '\t');
  if ((parts.size() != 6 && parts.size() != 7) || parts[0] != kVerb) return false;
  char* end = nullptr;
  const unsigned long message = std::strtoul(parts[3].c_str(), &end, 10);
  if (*end || parts[3].empty()) return false;
  const unsigned long long wParam = std::strtoull(parts[4].c_str(), &end, 10);
  if (*end || parts[4].empty()) return false;
  const long long lParam = std::strtoll(parts[5].c_str(), &end, 10);
  if (*end || parts[5].empty()) return false;
  out->windowClass = parts[1];
  out->windowTitle = parts[2];
  out->message = static_cast<UINT>(message);
  out->wParam = static_cast<WPARAM>(wParam);
  out->lParam = static_cast<LPARAM>(lParam);
  if (parts.size() == 7) *token = parts[6];
  return true;
}

bool FillAddress(const std::string& path, sockaddr_un* address) {
  std::memset(address, 0, sizeof *address);
  address->sun_family = AF_UNIX;
  // The memset leaves the terminating zero; a path that would fill sun_path entirely is refused.
  if (path.size() >= sizeof address->sun_path) return false;
  std::memcpy(address->sun_path, path.c_str(), path.size());
  return true;
}

// Only a peer running as the same user may hand over.
bool SameUser(int fd) {
  ucred credentials{};
  socklen_t size = sizeof credentials;
  // SO_PEERCRED reports the uid of the process at the other end of the connection.
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0) return false;
  return credentials.uid == ::getuid();
}

}  // namespace

// Runs on the UI thread. The environment variable is set before SetForegroundWindow so the raise
// can use it; the answer is PostMessage's.
bool CarryOut(const HandOver& handOver, const std::string& activationToken) {
  HWND target = FindWindow(handOver.windowClass, handOver.windowTitle);
  if (!target) return false;
  // The presenter's raise hands the token to the desktop (SDL reads it from the environment).
  if (!activationToken.empty()) ::setenv("XDG_ACTIVATION_TOKEN", activationToken.c_str(), 1);
  SetForegroundWindow(target);
  return PostMessage(target, handOver.message, handOver.wParam, handOver.lParam);
}

// Always answers an instance; only the flock result decides whether it is primary.
std::unique_ptr<SingleInstance> SingleInstance::Claim(const std::string& name) {
  std::unique_ptr<SingleInstance> instance(new SingleInstance);
  const std::string folder = RuntimeFolder();
  instance->socketPath_ = AppendPath(folder, name + ".sock");
  const std::string lockPath = AppendPath(folder, name + ".lock");
  instance->lockFd_ = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  // Without a lock file, lockFd_ stays -1 and the instance is not made primary here.
  if (instance->lockFd_ < 0) return instance;  // cannot tell: act as the only one
  // LOCK_NB fails at once when another process holds the lock; the kernel drops the lock when the
  // descriptor closes, including when the process dies.
  if (::flock(instance->lockFd_, LOCK_EX | LOCK_NB) == 0) {
    instance->primary_ = true;
  } else {
    ::close(instance->lockFd_);
    instance->lockFd_ = -1;
  }
  return instance;
}

SingleInstance::~SingleInstance() {
  // Stop is signalled before joining because AcceptLoop only returns when stop_.fd() becomes
  // readable or poll fails.
  stop_.Set();
  if (acceptor_.joinable()) acceptor_.join();
  // The socket file is removed only by the instance that bound it.
  if (listenFd_ >= 0) {
    ::close(listenFd_);
    ::unlink(socketPath_.c_str());
  }
  if (lockFd_ >= 0) ::close(lockFd_);  // releases the lock
}

bool SingleInstance::Listen() {
  // Only the primary listens, and only once.
  if (!primary_ || listenFd_ >= 0) return false;
  sockaddr_un address;
  if (!FillAddress(socketPath_, &address)) return false;
  ::unlink(socketPath_.c_str());  // left behind by an instance that crashed; we hold the lock
  listenFd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listenFd_ < 0) return false;
  if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listenFd_, 4) != 0) {
    ::close(listenFd_);
    listenFd_ = -1;
    return false;
  }
  ::chmod(socketPath_.c_str(), 0600);
  // The thread starts last, once listenFd_ is bound and listening.
  acceptor_ = std::thread([this] { AcceptLoop(); });
  return true;
}

void SingleInstance::AcceptLoop() {
  for (;;) {
    pollfd fds[2] = {{listenFd_, POLLIN, 0}, {stop_.fd(), POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // Stop is checked before accepting, so a connection pending at shutdown is dropped.
    if (fds[1].revents) return;
    const int peer = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (peer < 0) continue;
    std::string line;
    // A peer of another user gets no read: the line stays empty and the answer is ERR.
    if (SameUser(peer)) {
      // The whole read of one connection is limited to two seconds, so a slow peer stalls the loop
      // no longer.
      const Deadline deadline(2000);
      char buffer[256];
      while (line.size() < kMaxLine && line.find('\n') == std::string::npos) {
        pollfd in{peer, POLLIN, 0};
        if (::poll(&in, 1, deadline.RemainingMs()) <= 0) break;
        const ssize_t got = ::read(peer, buffer, sizeof buffer);
        if (got <= 0) break;
        line.append(buffer, static_cast<std::size_t>(got));
      }
    }
    HandOver handOver;
    std::string token;
    const std::size_t newline = line.find('\n');
    // Only text before the first newline is decoded; anything after it is ignored.
    const bool ok = newline != std::string::npos && Decode(line.substr(0, newline), &handOver, &token);
    // Captured by value because it runs later on the UI thread. OK means queued, not that the
    // window was found.
    if (ok) RunOnUiThread([handOver, token] { CarryOut(handOver, token); });
    const char* answer = ok ? "OK\n" : "ERR\n";
    [[maybe_unused]] const ssize_t written = ::write(peer, answer, std::strlen(answer));
    ::close(peer);
  }
}

bool SingleInstance::Send(const HandOver& handOver, int timeoutMs, const std::string& activationToken) {
  // Only a secondary sends, and fields holding a tab or newline are refused.
  if (primary_ || !Clean(handOver.windowClass) || !Clean(handOver.windowTitle)) return false;
  // A token that cannot travel in one field is left out: the window still comes forward where it may.
  const std::string token = Clean(activationToken) && activationToken.size() <= 256 ? activationToken : std::string();
  sockaddr_un address;
  if (!FillAddress(socketPath_, &address)) return false;
  // One deadline covers both the connect retries and the wait for the answer.
  const Deadline deadline(timeoutMs);
  // The running instance may still be starting: try until the time is up.
  for (;;) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    // After a successful connect no retry follows; the result is whether the reply begins with
    // "OK".
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
      const std::string line = Encode(handOver, token);
      bool ok = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
      char answer[8] = {};
      pollfd in{fd, POLLIN, 0};
      ok = ok && ::poll(&in, 1, deadline.RemainingMs()) > 0 && ::read(fd, answer, sizeof answer - 1) > 0 &&
           std::strncmp(answer, "OK", 2) == 0;
      ::close(fd);
      return ok;
    }
    ::close(fd);
    // Connect is retried every 20 ms until the deadline has passed.
    if (deadline.RemainingMs() <= 0) return false;
    ::usleep(20000);
  }
}

}  // namespace quillo::win
