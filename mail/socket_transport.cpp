/*
 * The TCP layer beneath the SMTP session. A MailConnection writes through SendBytes, using the
 * body or command stall budget. ReadReply gathers a reply's lines until the final one and returns
 * its numeric code. ConnectWithTimeout drops any open stream and attaches a new socket only on
 * success. Each loop checks the connection's stop event, and each wait watches it. The helpers
 * split "host:port", addresses and tokens, cutting the text they keep with CutToUnits to
 * kTextLimit.
 */
#include "mail/socket_transport.h"

#include <chrono>
#include <cstdlib>

#include "platform/deadline.h"
#include "platform/event.h"
#include "platform/net/host_name.h"
#include "platform/net/tcp_connect.h"
#include "platform/text.h"

namespace quillo {

// A null stop event never stops; otherwise the event alone decides.
bool MailConnection::StopRequested() const { return stop_ && stop_->IsSet(); }

int MailConnection::Write(std::string_view bytes, SendBudget budget) {
  // Only kBody gets bodySendMs; every other budget gets commandSendMs. The problem text is set
  // only for result 2, so a stop leaves it empty.
  const int budgetMs = budget == SendBudget::kBody ? limits_.bodySendMs : limits_.commandSendMs;
  const int result = SendBytes(*this, bytes, budgetMs);
  problem_ = result == 2 ? "the connection broke or stalled while sending" : std::string();
  return result;
}

std::uint16_t ParseServer(std::string_view server, std::string& host, std::uint16_t defaultPort) {
  const std::size_t colon = server.find(':');
  host = std::string(server.substr(0, colon));
  if (colon == std::string_view::npos) return defaultPort;
  unsigned port = 0;
  // Digits are read until the first non-digit. The modulo at each step keeps the value bounded:
  // "h:587x" gives 587, "h:70000" gives 4464, and "h:" gives 0, not the default port.
  for (std::size_t i = colon + 1; i < server.size() && server[i] >= '0' && server[i] <= '9'; ++i) {
    port = (port * 10 + static_cast<unsigned>(server[i] - '0')) % 65536;
  }
  return static_cast<std::uint16_t>(port);
}

std::vector<SocketAddress> ResolveAddress(const std::string& host, std::uint16_t port) {
  return ResolveHost(host, port);
}

std::vector<SocketAddress> MakeAddress(std::string_view server) {
  std::string host;
  const std::uint16_t port = ParseServer(server, host);
  return ResolveAddress(host, port);
}

int ConnectWithTimeout(MailConnection& connection, const std::vector<SocketAddress>& addresses) {
  connection.stream().Close();
  // An empty list fails without trying, and the stream is already closed.
  if (addresses.empty()) return kNetFailed;
  UniqueFd socket;
  const int result = ConnectTcp(addresses, connection.limits().connectMs, connection.stop(), socket);
  // The new socket is attached only on success, so after a failure or a stop the stream stays
  // closed.
  if (result == kNetDone) connection.stream().Attach(std::move(socket));
  return result;
}

int ReadReply(MailConnection& connection) { return ReadReply(connection, connection.limits().replyMs); }

int ReadReply(MailConnection& connection, int limitMs) {
  std::vector<std::string>& lines = connection.mutableReplyLines();
  // Lines and problem are cleared first, so a stop returns 0 with no stale lines and no problem
  // text.
  lines.clear();
  connection.SetProblem(std::string());
  const auto fail = [&connection](std::string problem) {
    connection.SetProblem(std::move(problem));
    return 0;
  };
  // A peer that trickles bytes or continuation lines must not hold the sender for ever.
  const Deadline deadline(limitMs);
  std::string line;
  std::size_t lineBytes = 0;
  std::size_t lineCount = 0;
  for (;;) {
    if (connection.StopRequested()) return 0;
    const int left = deadline.RemainingMs();
    // The limit is rounded up to whole seconds: 40000 ms reads "40 s" and 1500 ms reads "2 s".
    const std::string late = Format("no complete reply from the server within %d s", (limitMs + 999) / 1000);
    if (left == 0) return fail(late);
    switch (connection.stream().WaitReadable(left, connection.stop())) {
      case FdWait::kReady: break;
      case FdWait::kTimeout: return fail(late);
      case FdWait::kStopped: return 0;
      case FdWait::kError: return fail("the connection failed");
    }
    char chunk[kReplyReadSize];
    const ssize_t count = connection.stream().Receive(chunk, sizeof chunk);
    // Readiness can still yield no data; that only means waiting again against the same deadline.
    if (count == NetStream::kWouldBlock) continue;
    if (count == 0) return fail("the server closed the connection");
    if (count < 0) return fail("the connection failed");
    for (ssize_t i = 0; i < count; ++i) {
      const char byte = chunk[i];
      // Every byte of the line counts, the line break too, even bytes past the 118 that are kept.
      // Storage and bytes received are therefore bounded separately.
      if (++lineBytes > kReplyLineMax) {
        return fail(Format("the server sent a reply line longer than %zu bytes", kReplyLineMax));
      }
      if (byte != '\n') {
        if (line.size() < kReplyLineLimit) line += byte;
        continue;
      }
      if (++lineCount > kReplyLinesMax) {
        return fail(Format("the server sent a reply of more than %zu lines", kReplyLinesMax));
      }
      if (!line.empty() && line.back() == '\r') line.pop_back();
      // "250-SIZE" continues the reply. "250 OK" and a bare "250" end it.
      const bool final = line.size() <= 3 || line[3] != '-';
      // Lines beyond kReplyLinesKept are still read and counted toward kReplyLinesMax but not
      // stored.
      if (lines.size() < MailConnection::kReplyLinesKept) lines.push_back(line);
      // atoi reads the leading digits, so a final line without them yields 0, just like a failure.
      if (final) return std::atoi(line.c_str());
      line.clear();
      lineBytes = 0;
    }
  }
}

int SendBytes(MailConnection& connection, std::string_view bytes, int budgetMs) {
  using Clock = std::chrono::steady_clock;
  std::size_t done = 0;
  int budget = budgetMs;
  for (;;) {
    if (connection.StopRequested()) return 1;
    if (done == bytes.size()) return 0;
    const std::size_t piece = std::min(kSendPieceSize, bytes.size() - done);
    const ssize_t sent = connection.stream().Send(bytes.data() + done, piece);
    if (sent == NetStream::kError) return 2;
    if (sent > 0) {
      done += static_cast<std::size_t>(sent);
      if (done == bytes.size()) return 0;
      // A whole piece taken means the socket still has room, so the next piece goes without
      // waiting. A short send, zero or a would-block falls through to the wait.
      if (static_cast<std::size_t>(sent) == kSendPieceSize) continue;
    }
    // The socket took less than offered: wait until it drains, charging the wait to the budget.
    if (budget <= 0) return 2;
    const auto started = Clock::now();
    switch (connection.stream().WaitWritable(budget, connection.stop())) {
      case FdWait::kReady: break;
      case FdWait::kStopped: return 1;
      case FdWait::kTimeout:
      case FdWait::kError: return 2;
    }
    // Elapsed time is measured on the steady clock, so a change to the wall clock cannot refund or
    // drain the budget.
    budget -= static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started).count());
  }
}

int SendText(ByteSink& sink, std::string_view text) { return sink.Write(text, SendBudget::kCommand); }

std::string LocalHostName() { return CutToUnits(LookupLocalHostName(), kTextLimit); }

bool DomainOf(std::string_view address, std::string& domain) {
  domain.clear();
  const std::size_t at = address.rfind('@');
  // rfind takes the last "@": "a@b@c" gives "c". For "user@" the result is false and the domain is
  // left empty.
  if (at == std::string_view::npos || at + 1 == address.size()) return false;
  domain = CutToUnits(address.substr(at + 1), kTextLimit);
  return true;
}

std::string SplitToken(std::string_view& position, char delimiter) {
  const std::size_t end = position.find(delimiter);
  std::string token = CutToUnits(position.substr(0, end), kTextLimit);
  // Without the delimiter the whole rest becomes the token and position becomes empty. "a,b"
  // yields "a" and then "b".
  position = end == std::string_view::npos ? std::string_view() : position.substr(end + 1);
  return token;
}

}  // namespace quillo
