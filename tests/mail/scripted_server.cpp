/*
 * Runs a fake SMTP peer on a background thread that serves one accepted connection per script, in
 * order. For each connection Run plays the steps: it sends replies, buffers incoming bytes and
 * records each heard line or message under mutex_, and can switch to TLS partway through. Every
 * wait polls in 50 ms slices and checks ending_, which Heard, Data and the destructor set before
 * joining the thread. After the join the recorded lines and messages are complete and no longer
 * change.
 */
#include "tests/mail/scripted_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/ssl.h>


namespace quillo::test {

// Each '\n'-separated line is sent with CRLF appended, so "250-a\n250 b" becomes "250-a\r\n250
// b\r\n". A trailing '\n' adds an empty CRLF line.
Step Say(const std::string& lines) {
  std::string text;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = lines.find('\n', start);
    text += lines.substr(start, end - start) + "\r\n";
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return {Step::Kind::kSay, text};
}
Step Hear() { return {Step::Kind::kHear, ""}; }
Step HearData() { return {Step::Kind::kHearData, ""}; }
Step Pause(int ms) { return {Step::Kind::kPause, "", ms}; }
Step HangUp() { return {Step::Kind::kHangUp, ""}; }
Step ReadSlowly(int ms) { return {Step::Kind::kReadSlowly, "", ms}; }
// Both paths travel in text, joined by a line break that Run splits on.
Step StartTls(const std::string& certificateFile, const std::string& keyFile) {
  return {Step::Kind::kStartTls, certificateFile + "\n" + keyFile};
}

ScriptedServer::ScriptedServer(std::vector<Script> connections) : scripts_(std::move(connections)) {
  // The thread starts at once, so a client may connect as soon as construction returns.
  thread_ = std::thread([this] { Serve(); });
}

ScriptedServer::~ScriptedServer() {
  ending_ = true;
  if (thread_.joinable()) thread_.join();
}

std::vector<std::string> ScriptedServer::Heard() {
  // Setting ending_ before joining lets waiting polls give up, so the join returns within about
  // one poll slice after the scripts stop.
  ending_ = true;
  if (thread_.joinable()) thread_.join();
  std::lock_guard lock(mutex_);
  return heard_;
}

std::vector<std::string> ScriptedServer::Data() {
  ending_ = true;
  if (thread_.joinable()) thread_.join();
  std::lock_guard lock(mutex_);
  return data_;
}

// Does not join the thread, so a test can watch messages arrive while the server is still running.
std::size_t ScriptedServer::MessagesSoFar() {
  std::lock_guard lock(mutex_);
  return data_.size();
}

void ScriptedServer::Serve() {
  for (const Script& script : scripts_) {
    // Wait for the next client, but give up once the test is over.
    pollfd fd{listener_.fd(), POLLIN, 0};
    int ready = 0;
    while ((ready = ::poll(&fd, 1, 50)) == 0) {
      // Because poll is checked first, a client already waiting is still accepted and served even
      // after ending_ is set.
      if (ending_) return;  // only once nobody is waiting to be accepted
    }
    if (ready < 0) return;
    // A failed accept, or a poll error, abandons the remaining scripts.
    const int client = ::accept4(listener_.fd(), nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) return;
    ++accepted_;
    Run(client, script);
    ::close(client);
  }
}

void ScriptedServer::Run(int client, const Script& script) {
  std::string pending;  // bytes read but not yet consumed
  SSL_CTX* context = nullptr;
  SSL* tls = nullptr;
  // Holds references, so it frees whatever context and session exist when Run leaves by any
  // return. The session is freed before its context.
  struct Cleanup {
    SSL_CTX*& context;
    SSL*& tls;
    ~Cleanup() {
      if (tls) SSL_free(tls);
      if (context) SSL_CTX_free(context);
    }
  } cleanup{context, tls};
  const auto readMore = [&]() {
    // Reads with a poll so that a test that ends early does not leave the thread blocked.
    while (!(tls && SSL_pending(tls) > 0)) {
      pollfd fd{client, POLLIN, 0};
      const int ready = ::poll(&fd, 1, 50);
      if (ready > 0) break;
      if (ending_) return false;
    }
    char buffer[4096];
    const ssize_t count = tls ? SSL_read(tls, buffer, sizeof buffer) : ::recv(client, buffer, sizeof buffer, 0);
    // Zero or less means the peer closed or the read failed, which ends the script.
    if (count <= 0) return false;
    pending.append(buffer, static_cast<std::size_t>(count));
    return true;
  };
  for (const Step& step : script) {
    switch (step.kind) {
      case Step::Kind::kSay:
        if (tls ? SSL_write(tls, step.text.data(), static_cast<int>(step.text.size())) <= 0
                : ::send(client, step.text.data(), step.text.size(), MSG_NOSIGNAL) < 0) {
          return;
        }
        break;
      case Step::Kind::kStartTls: {
        const std::size_t split = step.text.find('\n');
        context = SSL_CTX_new(TLS_server_method());
        if (!context ||
            SSL_CTX_use_certificate_file(context, step.text.substr(0, split).c_str(), SSL_FILETYPE_PEM) != 1 ||
            SSL_CTX_use_PrivateKey_file(context, step.text.substr(split + 1).c_str(), SSL_FILETYPE_PEM) != 1) {
          return;
        }
        tls = SSL_new(context);
        SSL_set_fd(tls, client);
        if (SSL_accept(tls) != 1) return;
        // Drops any plaintext bytes read before the handshake, so they are not mixed with TLS
        // data.
        pending.clear();
        break;
      }
      case Step::Kind::kHear: {
        std::size_t end;
        while ((end = pending.find("\r\n")) == std::string::npos) {
          if (!readMore()) return;
        }
        std::lock_guard lock(mutex_);
        heard_.push_back(pending.substr(0, end));
        pending.erase(0, end + 2);
        break;
      }
      case Step::Kind::kHearData: {
        std::size_t end;
        while ((end = pending.find("\r\n.\r\n")) == std::string::npos) {
          if (!readMore()) return;
        }
        std::lock_guard lock(mutex_);
        // The message is kept with its last CRLF but without the ".\r\n" end line. Doubled dots
        // are stored as received.
        data_.push_back(pending.substr(0, end + 2));
        heard_.push_back("<message>");
        pending.erase(0, end + 5);
        break;
      }
      case Step::Kind::kPause:
        for (int waited = 0; waited < step.ms && !ending_; waited += 10) ::usleep(10000);
        break;
      case Step::Kind::kHangUp: return;
      case Step::Kind::kReadSlowly: {
        const int small = 1024;
        ::setsockopt(client, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        for (int waited = 0; waited < step.ms && !ending_; waited += 10) ::usleep(10000);
        break;
      }
    }
  }
  // Let the client finish (QUIT and the like) before the connection goes.
  while (readMore()) {
  }
}

}  // namespace quillo::test
