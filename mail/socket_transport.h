// The TCP layer under the SMTP session: name resolution, connecting with a
// time limit, numeric replies, sending with a stall budget, and the small
// address helpers. Every wait also watches the connection's stop event, so a
// stop is noticed at once.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "mail/byte_sink.h"
#include "platform/net/net_stream.h"
#include "platform/net/socket_address.h"

namespace quillo {

class Event;

inline constexpr std::uint16_t kSmtpPort = 25;
inline constexpr std::size_t kReplyLineLimit = 118;  // bytes kept of one reply line
inline constexpr std::size_t kReplyReadSize = 64;    // bytes read at a time
inline constexpr std::size_t kSendPieceSize = 1024;  // bytes offered to the socket at a time

// Time limits of one connection, in milliseconds.
struct TransportLimits {
  int connectMs = 10000;     // the whole connect, over every address of the host
  int tlsHandshakeMs = 20000;
  int replyMs = 40000;       // silence that ends a wait for a reply
  int finalReplyMs = 600000; // the reply to the final "." (RFC 5321 4.5.3.2.6: 10 minutes)
  int commandSendMs = 20000; // stall budget of a protocol or base64 line
  int bodySendMs = 30000;    // stall budget of a piece of the message text
};

// One SMTP connection: the stream, the stop event and the limits, plus the
// lines of the last reply (for the server's extensions and for diagnostics).
class MailConnection : public ByteSink {
 public:
  explicit MailConnection(const Event* stop, TransportLimits limits = {}) : stop_(stop), limits_(limits) {}

  NetStream& stream() { return stream_; }
  const Event* stop() const { return stop_; }
  const TransportLimits& limits() const { return limits_; }
  // How long the next replies may take (the final "." waits longer than the rest).
  void SetReplyMs(int ms) { limits_.replyMs = ms; }
  bool StopRequested() const override;
  int Write(std::string_view bytes, SendBudget budget) override;

  // The lines of the last reply without their line break (each cut to 118
  // bytes; at most kReplyLinesKept of them).
  const std::vector<std::string>& replyLines() const { return replyLines_; }
  std::vector<std::string>& mutableReplyLines() { return replyLines_; }
  static constexpr std::size_t kReplyLinesKept = 64;

 private:
  NetStream stream_;
  const Event* stop_;
  TransportLimits limits_;
  std::vector<std::string> replyLines_;
};

// Splits "host:port": the host before the first ":", and the decimal number
// after it taken modulo 65536; without ":" the default port.
std::uint16_t ParseServer(std::string_view server, std::string& host, std::uint16_t defaultPort = kSmtpPort);

// The addresses of a host name or numeric address; empty when it cannot be resolved.
std::vector<SocketAddress> ResolveAddress(const std::string& host, std::uint16_t port);

// ParseServer with port 25 by default, then ResolveAddress.
std::vector<SocketAddress> MakeAddress(std::string_view server);

// Closes a connection still open, then connects to the addresses in turn within
// the connect limit. 0 connected, 1 stopped, 2 failed; the stream is closed
// after a failure or a stop.
int ConnectWithTimeout(MailConnection& connection, const std::vector<SocketAddress>& addresses);

// Reads one reply, multi-line or not, and returns its code. 0 when the reply
// limit passes without data, when stopped, or when the peer closes. Bytes that
// follow the final line in the same read are dropped.
int ReadReply(MailConnection& connection);

// Sends all bytes, at most 1024 at a time. `budgetMs` is the time the socket
// may stall in all; it is not restored between stalls. 0 sent, 1 stopped, 2 failed.
int SendBytes(MailConnection& connection, std::string_view bytes, int budgetMs);

// A protocol line (or any text) with the command stall budget.
int SendText(ByteSink& sink, std::string_view text);

// The name the machine greets servers with, at most 119 characters.
std::string LocalHostName();

// The text after the last "@", at most 119 characters; false when there is no
// "@" or nothing after it.
bool DomainOf(std::string_view address, std::string& domain);

// The text up to `delimiter` (or the end), at most 119 characters kept;
// `position` moves past the delimiter.
std::string SplitToken(std::string_view& position, char delimiter);

}  // namespace quillo
