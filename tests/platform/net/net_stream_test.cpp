/*
 * Exercises the TLS stream and the TCP helpers against real loopback sockets. TlsServer serves
 * exactly one connection on a background thread, and its destructor joins that thread, so each
 * test using one must connect to it once. NetStreamTest builds one TestCertificates for the whole
 * suite and skips every test if it could not be made. Handshake connects with ConnectTcp, moves
 * the socket into the NetStream and calls StartTls with a 5-second limit. It returns -1 when the
 * connect fails, otherwise StartTls's code: these tests expect 0 on success, 1 when stopped, and 2
 * for a refused certificate or unreadable CA file.
 */
#include "platform/net/net_stream.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <gtest/gtest.h>

#include "platform/event.h"
#include "platform/net/tcp_connect.h"
#include "tests/platform/net/loopback_listener.h"
#include "tests/support/temp_home.h"
#include "tests/support/test_certificates.h"

namespace quillo {
namespace {

using test::TestCertificates;

using Clock = std::chrono::steady_clock;


// A TLS server on loopback for one connection: handshake, then "hello\r\n".
// With `silent` it accepts the connection and never speaks.
class TlsServer {
 public:
  // Backlog 1 suffices for the single client; certificate and key are loaded before the thread
  // starts because Serve reads context_ from that thread.
  TlsServer(const TestCertificates& certificates, bool silent = false) : listener_(1) {
    context_ = SSL_CTX_new(TLS_server_method());
    SSL_CTX_use_certificate_file(context_, certificates.certificate().c_str(), SSL_FILETYPE_PEM);
    SSL_CTX_use_PrivateKey_file(context_, certificates.key().c_str(), SSL_FILETYPE_PEM);
    thread_ = std::thread([this, silent] { Serve(silent); });
  }
  ~TlsServer() {
    thread_.join();
    SSL_CTX_free(context_);
  }
  // The numeric address resolves to one IPv4 address at the listener's port.
  std::vector<SocketAddress> addresses() const { return ResolveHost("127.0.0.1", listener_.port()); }

 private:
  void Serve(bool silent) {
    const int client = ::accept(listener_.fd(), nullptr, nullptr);
    if (client < 0) return;
    // A 2-second receive timeout stops a client that never closes from holding the thread, and
    // with it the destructor's join, for ever.
    const timeval limit{2, 0};
    ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    if (silent) {
      char byte;
      // In silent mode the client's hello is read and discarded, never answered, so its handshake
      // keeps waiting until the peer closes or the timeout ends.
      while (::recv(client, &byte, 1, 0) > 0) {
      }
    } else {
      SSL* ssl = SSL_new(context_);
      SSL_set_fd(ssl, client);
      if (SSL_accept(ssl) == 1) {
        SSL_write(ssl, "hello\r\n", 7);
        char buffer[16];
        // Keeps the connection open while the client reads, until it closes or the timeout ends.
        SSL_read(ssl, buffer, sizeof buffer);  // until the client closes
      }
      SSL_free(ssl);
    }
    ::close(client);
  }

  test::LoopbackListener listener_;
  SSL_CTX* context_;
  std::thread thread_;
};

class NetStreamTest : public testing::Test {
 protected:
  // Certificates are made once for the suite and deleted after it; SetUp skips each test if making
  // them failed.
  static void SetUpTestSuite() { certificates_ = new TestCertificates(); }
  static void TearDownTestSuite() { delete certificates_; }
  void SetUp() override {
    if (!certificates_->ok()) GTEST_SKIP() << "openssl could not make test certificates";
  }

  // Connects to the server and runs the handshake.
  int Handshake(TlsServer& server, NetStream& stream, const std::string& caFile, const std::string& host,
                const Event* stop = nullptr) {
    UniqueFd socket;
    // -1 marks a failed TCP connect, apart from any code StartTls returns.
    if (ConnectTcp(server.addresses(), 2000, nullptr, socket) != kNetDone) return -1;
    stream.Attach(std::move(socket));
    return stream.StartTls({caFile}, host, 5000, stop);
  }

  static TestCertificates* certificates_;
};

TestCertificates* NetStreamTest::certificates_ = nullptr;

TEST_F(NetStreamTest, VerifiedHandshakeThenData) {
  // Both a host name and a numeric address must verify against the test certificate.
  for (const char* host : {"localhost", "127.0.0.1"}) {
    TlsServer server(*certificates_);
    NetStream stream;
    ASSERT_EQ(Handshake(server, stream, certificates_->ca(), host), 0) << host << ": " << stream.lastError();
    EXPECT_TRUE(stream.secure());
    std::string received;
    while (received.find("\r\n") == std::string::npos) {
      // Receive can still return kWouldBlock after a ready wait, as TLS may need more bytes to
      // finish a record; the loop then waits again.
      ASSERT_EQ(stream.WaitReadable(2000, nullptr), FdWait::kReady);
      char buffer[64];
      const ssize_t count = stream.Receive(buffer, sizeof buffer);
      if (count == NetStream::kWouldBlock) continue;
      ASSERT_GT(count, 0);
      received.append(buffer, static_cast<std::size_t>(count));
    }
    EXPECT_EQ(received, "hello\r\n");
  }
}

TEST_F(NetStreamTest, UntrustedOrMisnamedCertificatesAreRefused) {
  struct Case {
    const char* name;
    std::string caFile;
    const char* host;
    const char* why;
  };
  const Case cases[] = {
      {"CA not trusted", "", "localhost", "certificate not accepted"},
      {"another name", certificates_->ca(), "mail.example.org", "certificate not accepted"},
      {"another address", certificates_->ca(), "127.0.0.2", "certificate not accepted"},
      {"CA file missing", "/nonexistent/ca.pem", "localhost", "cannot read the CA file"},
  };
  for (const Case& c : cases) {
    TlsServer server(*certificates_);
    NetStream stream;
    EXPECT_EQ(Handshake(server, stream, c.caFile, c.host), 2) << c.name;
    EXPECT_NE(stream.lastError().find(c.why), std::string::npos) << c.name << ": " << stream.lastError();
    stream.Close();
  }
}

TEST_F(NetStreamTest, StopDuringTheHandshake) {
  TlsServer server(*certificates_, true);
  NetStream stream;
  Event stop;
  Clock::time_point setAt;
  // setAt is written on this thread and read only after join, which orders the write before the
  // read.
  std::thread later([&stop, &setAt] {
    // Late enough for the handshake to be waiting on the silent server, even in a sanitizer build.
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    setAt = Clock::now();
    stop.Set();
  });
  // The silent server never answers, so only the stop event can end the handshake before its
  // 5-second limit.
  EXPECT_EQ(Handshake(server, stream, certificates_->ca(), "localhost", &stop), 1);
  const auto returnedAt = Clock::now();
  later.join();
  // The handshake must notice the event within 200 ms of Set, not at its own timeout.
  EXPECT_LT(returnedAt - setAt, std::chrono::milliseconds(200));
  stream.Close();
}

TEST(ConnectTcpTest, MovesOnToTheNextAddress) {
  test::LoopbackListener listener;
  // Nothing listens on the first address, so ConnectTcp must go on to the listener's address
  // appended after it.
  std::vector<SocketAddress> addresses = ResolveHost("127.0.0.1", test::UnusedLoopbackPort());
  const std::vector<SocketAddress> good = ResolveHost("127.0.0.1", listener.port());
  addresses.insert(addresses.end(), good.begin(), good.end());
  UniqueFd socket;
  EXPECT_EQ(ConnectTcp(addresses, 2000, nullptr, socket), kNetDone);
  EXPECT_TRUE(socket.valid());
  // The dead address alone fails, and the socket that held the earlier connection is left invalid.
  EXPECT_EQ(ConnectTcp({addresses.front()}, 2000, nullptr, socket), kNetFailed);
  EXPECT_FALSE(socket.valid());
}

TEST(ResolveHostTest, NumericAndUnknownHosts) {
  const auto v4 = ResolveHost("127.0.0.1", 25);
  ASSERT_EQ(v4.size(), 1u);
  // IPv4 is written address:port; IPv6 below is bracketed so the colon before the port stands
  // apart.
  EXPECT_EQ(AddressText(v4[0]), "127.0.0.1:25");
  const auto v6 = ResolveHost("::1", 587);
  ASSERT_EQ(v6.size(), 1u);
  EXPECT_EQ(AddressText(v6[0]), "[::1]:587");
  EXPECT_TRUE(ResolveHost("host.invalid", 25).empty());
  // A name under .invalid cannot resolve, and an empty host also yields no address.
  EXPECT_TRUE(ResolveHost("", 25).empty());
}

}  // namespace
}  // namespace quillo
