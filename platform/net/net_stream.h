// A connected TCP stream, plain or TLS, with waits that watch a stop event.
//
// TLS is verified against the system's certificate store, plus an optional
// extra CA file; the peer's certificate must name the host that was asked for.
// There is no way to switch verification off.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>

#include "platform/net/fd_wait.h"
#include "platform/net/unique_fd.h"

typedef struct ssl_st SSL;
typedef struct ssl_ctx_st SSL_CTX;

namespace quillo {

struct TlsSettings {
  std::string caFile;  // extra trusted CA certificates (PEM); empty: the system store only
};

class NetStream {
 public:
  NetStream() = default;
  explicit NetStream(UniqueFd socket) : socket_(std::move(socket)) {}
  ~NetStream();
  NetStream(const NetStream&) = delete;
  NetStream& operator=(const NetStream&) = delete;

  bool open() const { return socket_.valid(); }
  bool secure() const { return ssl_ != nullptr; }
  int fd() const { return socket_.get(); }
  // Ends TLS politely when it runs, then closes the socket.
  void Close();
  // Takes a new socket (closing the old stream first).
  void Attach(UniqueFd socket);

  // The TLS handshake on the open socket, with `hostName` as the name the
  // certificate must carry (a numeric address is checked as an address).
  // 0 done, 1 stopped, 2 failed; lastError() tells why.
  int StartTls(const TlsSettings& settings, const std::string& hostName, int timeoutMs, const Event* stop);

  // Waits until Receive has something to give (or the peer closed).
  FdWait WaitReadable(int timeoutMs, const Event* stop);
  // Waits until Send can make progress.
  FdWait WaitWritable(int timeoutMs, const Event* stop);

  // Bytes read (> 0), 0 when the peer closed, kWouldBlock, or kError.
  ssize_t Receive(void* buffer, std::size_t size);
  // Bytes sent (> 0), kWouldBlock, or kError. After kWouldBlock the same
  // bytes must be offered again.
  ssize_t Send(const void* data, std::size_t size);

  static constexpr ssize_t kWouldBlock = -1;
  static constexpr ssize_t kError = -2;

  const std::string& lastError() const { return lastError_; }

 private:
  // What the TLS layer waits for after its last call (POLLIN or POLLOUT).
  ssize_t TlsResult(int result, short& wantEvents);

  UniqueFd socket_;
  SSL_CTX* context_ = nullptr;
  SSL* ssl_ = nullptr;
  short readWants_ = 0;   // 0: the plain direction
  short writeWants_ = 0;
  std::string lastError_;
};

}  // namespace quillo
