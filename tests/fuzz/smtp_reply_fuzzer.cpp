// The SMTP reply reader, fed through a real socket: every reply in the bytes
// is read until the peer's end.
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

#include "mail/socket_transport.h"
#include "platform/net/unique_fd.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quillo;
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) std::abort();
  // Larger inputs than the socket buffer would block the writer: libFuzzer's
  // -max_len keeps inputs well below it.
  std::size_t done = 0;
  while (done < size) {
    const ssize_t wrote = ::write(ends[1], data + done, size - done);
    if (wrote <= 0) std::abort();
    done += static_cast<std::size_t>(wrote);
  }
  ::close(ends[1]);
  TransportLimits limits;
  limits.replyMs = 1000;
  MailConnection connection(nullptr, limits);
  connection.stream().Attach(UniqueFd(ends[0]));
  for (int replies = 0; replies < 1000; ++replies) {
    if (ReadReply(connection) == 0) break;
    if (connection.replyLines().size() > MailConnection::kReplyLinesKept) std::abort();
    for (const std::string& line : connection.replyLines()) {
      if (line.size() > kReplyLineLimit) std::abort();
    }
  }
  return 0;
}
