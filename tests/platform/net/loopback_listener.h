// A listening TCP socket on 127.0.0.1 with a port the system chose, for tests.
#pragma once

#include <cstdint>
#include <string>

namespace quillo::test {

class LoopbackListener {
 public:
  explicit LoopbackListener(int backlog = 8);
  ~LoopbackListener();
  LoopbackListener(const LoopbackListener&) = delete;
  LoopbackListener& operator=(const LoopbackListener&) = delete;

  int fd() const { return fd_; }
  std::uint16_t port() const { return port_; }
  std::string address() const { return "127.0.0.1:" + std::to_string(port_); }

 private:
  int fd_ = -1;
  std::uint16_t port_ = 0;
};

// A loopback port on which nothing listens (it was free a moment ago).
std::uint16_t UnusedLoopbackPort();

}  // namespace quillo::test
