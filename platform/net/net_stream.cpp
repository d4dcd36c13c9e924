/*
 * Wraps one connected socket as a byte stream, either plain or passed through OpenSSL via the
 * lazily loaded function pointers. The constructor or Attach supplies the socket, and StartTls may
 * then layer TLS over it. Receive, Send and the Wait calls work on whichever layer is active. A
 * TLS read or write can need the opposite socket direction, so Receive and Send store in
 * readWants_ and writeWants_ the poll event the next wait must use. Close frees the TLS objects
 * before the socket.
 */
#include "platform/net/net_stream.h"

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>

#include "platform/deadline.h"
#include "platform/event.h"
#include "platform/net/openssl_library.h"
#include "platform/net/socket_address.h"

namespace quillo {

namespace {

std::string OpenSslErrorText() {
  const unsigned long code = ERR_get_error();
  // The rest of the queue is dropped so the next failure reports its own error.
  ERR_clear_error();
  if (code == 0) return "no detail";
  char text[256];
  ERR_error_string_n(code, text, sizeof text);
  return text;
}

SSL_CTX* MakeClientContext(const TlsSettings& settings, std::string& error) {
  SSL_CTX* context = SSL_CTX_new(TLS_client_method());
  if (!context) {
    error = "cannot create a TLS context: " + OpenSslErrorText();
    return nullptr;
  }
  // TLS 1.2 is the minimum. Partial writes let Send report how much went out, and the
  // moving-buffer mode lets a retried write pass the same bytes from a different address.
  SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
  SSL_CTX_set_mode(context, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
  SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
  // A system store that cannot be loaded is not fatal. Its queued error is cleared so it is not
  // later taken for the cause of another failure.
  if (SSL_CTX_set_default_verify_paths(context) != 1) ERR_clear_error();
  if (!settings.caFile.empty() &&
      SSL_CTX_load_verify_locations(context, settings.caFile.c_str(), nullptr) != 1) {
    error = "cannot read the CA file " + settings.caFile + ": " + OpenSslErrorText();
    SSL_CTX_free(context);
    return nullptr;
  }
  return context;
}

}  // namespace

NetStream::~NetStream() { Close(); }

void NetStream::Close() {
  if (ssl_) {
    if (socket_.valid()) {
      SigpipeGuard guard;
      SSL_shutdown(ssl_);  // one non-blocking close_notify; the peer's answer is not awaited
    }
    SSL_free(ssl_);
    ssl_ = nullptr;
    // Clears whatever the shutdown queued.
    ERR_clear_error();
  }
  if (context_) {
    SSL_CTX_free(context_);
    context_ = nullptr;
  }
  socket_.Reset();
  // Reset so that a later plain stream waits in the plain direction.
  readWants_ = writeWants_ = 0;
}

void NetStream::Attach(UniqueFd socket) {
  Close();
  socket_ = std::move(socket);
}

int NetStream::StartTls(const TlsSettings& settings, const std::string& hostName, int timeoutMs,
                        const Event* stop) {
  if (!socket_.valid() || ssl_) {
    lastError_ = "no plain connection to secure";
    return 2;
  }
  if (!LoadOpenSsl(lastError_)) return 2;
  context_ = MakeClientContext(settings, lastError_);
  if (!context_) return 2;
  ssl_ = SSL_new(context_);
  if (!ssl_ || SSL_set_fd(ssl_, socket_.get()) != 1) {
    lastError_ = "cannot start TLS: " + OpenSslErrorText();
    return 2;
  }
  X509_VERIFY_PARAM* param = SSL_get0_param(ssl_);
  // A wildcard must be the whole leftmost label, as in *.example.com, not part of one.
  X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
  const bool numeric = IsNumericHost(hostName);
  const int named = numeric ? X509_VERIFY_PARAM_set1_ip_asc(param, hostName.c_str())
                            : X509_VERIFY_PARAM_set1_host(param, hostName.c_str(), hostName.size());
  // An empty name, or one OpenSSL rejects, leaves nothing to check the certificate against, so no
  // handshake is attempted.
  if (hostName.empty() || named != 1) {
    lastError_ = "no host name to verify the certificate against";
    return 2;
  }
  // SNI is sent only for names, since numeric addresses are not allowed in it.
  if (!numeric) SSL_set_tlsext_host_name(ssl_, hostName.c_str());

  // One deadline covers every round of the handshake, so all the waits together stay within
  // timeoutMs.
  const Deadline deadline(timeoutMs);
  for (;;) {
    int result = 0;
    {
      SigpipeGuard guard;
      result = SSL_connect(ssl_);
    }
    if (result == 1) return 0;
    const int error = SSL_get_error(ssl_, result);
    short wanted = 0;
    if (error == SSL_ERROR_WANT_READ) {
      wanted = POLLIN;
    } else if (error == SSL_ERROR_WANT_WRITE) {
      wanted = POLLOUT;
    } else {
      // A failed certificate check is reported with its reason. Otherwise the queued OpenSSL error
      // explains the failure.
      const long verify = SSL_get_verify_result(ssl_);
      lastError_ = verify != X509_V_OK ? std::string("certificate not accepted: ") +
                                             X509_verify_cert_error_string(verify)
                                       : "TLS handshake failed: " + OpenSslErrorText();
      ERR_clear_error();
      return 2;
    }
    switch (WaitForFd(socket_.get(), wanted, deadline.RemainingMs(), stop)) {
      case FdWait::kReady: break;
      case FdWait::kStopped: lastError_ = "stopped"; return 1;
      case FdWait::kTimeout: lastError_ = "TLS handshake timed out"; return 2;
      case FdWait::kError: lastError_ = "TLS handshake failed"; return 2;
    }
  }
}

FdWait NetStream::WaitReadable(int timeoutMs, const Event* stop) {
  // Data already decrypted inside OpenSSL does not wake poll, so it counts as ready unless stop is
  // set.
  if (ssl_ && SSL_pending(ssl_) > 0 && !(stop && stop->IsSet())) return FdWait::kReady;
  // The wait follows readWants_ from the last Receive, which may be POLLOUT. Zero means the plain
  // POLLIN.
  return WaitForFd(socket_.get(), readWants_ ? readWants_ : POLLIN, timeoutMs, stop);
}

FdWait NetStream::WaitWritable(int timeoutMs, const Event* stop) {
  return WaitForFd(socket_.get(), writeWants_ ? writeWants_ : POLLOUT, timeoutMs, stop);
}

ssize_t NetStream::TlsResult(int result, short& wantEvents) {
  // Cleared first, so a success puts the next wait back on the plain direction.
  wantEvents = 0;
  if (result > 0) return result;
  switch (SSL_get_error(ssl_, result)) {
    case SSL_ERROR_WANT_READ: wantEvents = POLLIN; return kWouldBlock;
    case SSL_ERROR_WANT_WRITE: wantEvents = POLLOUT; return kWouldBlock;
    case SSL_ERROR_ZERO_RETURN: return 0;
    default:
      lastError_ = "TLS error: " + OpenSslErrorText();
      return kError;
  }
}

ssize_t NetStream::Receive(void* buffer, std::size_t size) {
  if (!socket_.valid()) return kError;
  if (ssl_) {
    SigpipeGuard guard;
    const int result = SSL_read(ssl_, buffer, static_cast<int>(size));
    const ssize_t outcome = TlsResult(result, readWants_);
    // A peer that drops the connection without a TLS close counts as closed.
    if (outcome == kError && result == 0) return 0;
    return outcome;
  }
  const ssize_t count = ::recv(socket_.get(), buffer, size, 0);
  if (count >= 0) return count;
  // EINTR is folded into kWouldBlock, so the caller just waits and tries again.
  if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return kWouldBlock;
  // A reset connection reads as closed, matching the TLS path.
  if (errno == ECONNRESET) return 0;
  return kError;
}

ssize_t NetStream::Send(const void* data, std::size_t size) {
  if (!socket_.valid()) return kError;
  if (ssl_) {
    SigpipeGuard guard;
    const ssize_t outcome = TlsResult(SSL_write(ssl_, data, static_cast<int>(size)), writeWants_);
    // For a writer, SSL_write returning 0 is a failure rather than a closed peer.
    return outcome == 0 ? kError : outcome;
  }
  // MSG_NOSIGNAL stops a closed peer from raising SIGPIPE. The TLS path relies on SigpipeGuard,
  // because OpenSSL writes to the socket itself.
  const ssize_t count = ::send(socket_.get(), data, size, MSG_NOSIGNAL);
  if (count >= 0) return count;
  if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return kWouldBlock;
  return kError;
}

}  // namespace quillo
