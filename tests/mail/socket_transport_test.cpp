/*
 * Tests the mail transport against a scripted loopback server: parsing a server string into host
 * and port, address and list helpers, base64 line wrapping, reading multi-line replies, connecting
 * under a time limit, and sending under a byte budget. Each socket test builds a ScriptedServer, a
 * MailConnection with ShortLimits, and connects before reading or sending. Waits end in one of
 * three ways: success, a limit running out, or a stop Event being set from another thread by
 * DelayedSet. The tests read the connect and send results as 0 for success, 2 for failure or
 * timeout and 1 for a stop.
 */
#include "mail/socket_transport.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "mail/base64.h"
#include "platform/event.h"
#include "tests/mail/scripted_server.h"

namespace quillo {
namespace {

using test::HangUp;
using test::Hear;
using test::Pause;
using test::ReadSlowly;
using test::Say;
using test::ScriptedServer;
using Clock = std::chrono::steady_clock;

// Whole milliseconds since the given instant, used to check that a wait lasted close to its limit.
int ElapsedMs(Clock::time_point since) {
  return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count());
}

// Every limit is a fraction of a second, so timeout tests stay short. The connect limit is longer
// so that a normal loopback connect is never cut off.
TransportLimits ShortLimits() {
  TransportLimits limits;
  limits.connectMs = 2000;
  limits.replyMs = 300;
  limits.commandSendMs = 300;
  limits.bodySendMs = 300;
  return limits;
}

// Sets an event after a delay, from another thread, and tells when.
class DelayedSet {
 public:
  // The time is read just before Set, so SinceSetMs measures from the moment the waiting code
  // could first see the stop.
  DelayedSet(Event& event, int ms) : thread_([this, &event, ms] {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    setAt_ = Clock::now();
    event.Set();
  }) {}
  // Joining here keeps the thread from outliving the Event it holds by reference.
  ~DelayedSet() { Join(); }
  // Milliseconds from the set until now.
  int SinceSetMs() {
    // The time is read before joining, so a slow join does not add to the measured span. The join
    // also makes the thread's write to setAt_ visible before it is read.
    const auto now = Clock::now();
    Join();
    return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(now - setAt_).count());
  }

 private:
  void Join() {
    if (thread_.joinable()) thread_.join();
  }
  // Written only by the thread, and read only after Join.
  Clock::time_point setAt_;
  std::thread thread_;
};

// A missing port gives 25. Digits stop at the first non-digit, so "25x" gives 25 and "a:1:2" gives
// host "a" with port 1. An empty port gives 0.
TEST(ParseServerTest, SplitsHostAndPort) {
  struct Case {
    const char* server;
    const char* host;
    int port;
  };
  const Case cases[] = {
      {"mail.isp.com", "mail.isp.com", 25},
      {"mail.isp.com:587", "mail.isp.com", 587},
      {"mail.isp.com:65537", "mail.isp.com", 1},  // modulo 65536
      {"mail.isp.com:", "mail.isp.com", 0},
      {"mail.isp.com:25x", "mail.isp.com", 25},
      {"a:1:2", "a", 1},
      {"", "", 25},
  };
  for (const Case& c : cases) {
    std::string host;
    EXPECT_EQ(ParseServer(c.server, host), c.port) << c.server;
    EXPECT_EQ(host, c.host) << c.server;
  }
}

// Both an address with no '@' and one with nothing after it report not found and leave the domain
// empty.
TEST(AddressHelpersTest, DomainOfTakesTheTextAfterTheLastAt) {
  struct Case {
    const char* address;
    bool found;
    const char* domain;
  };
  const Case cases[] = {
      {"bob@example.org", true, "example.org"},
      {"a@b@example.org", true, "example.org"},
      {"no-at-sign", false, ""},
      {"bob@", false, ""},
  };
  for (const Case& c : cases) {
    std::string domain;
    EXPECT_EQ(DomainOf(c.address, domain), c.found) << c.address;
    EXPECT_EQ(domain, c.domain) << c.address;
  }
  // A 200-character domain comes back cut to 119 characters, not refused.
  std::string domain;
  ASSERT_TRUE(DomainOf("x@" + std::string(200, 'd'), domain));
  EXPECT_EQ(domain.size(), 119u);
}

// Each call returns the text up to the next comma and moves position past it. An empty field
// between two commas gives an empty token, and the last field leaves position empty.
TEST(AddressHelpersTest, SplitTokenWalksAList) {
  std::string_view position = "a@x.org,b@y.org,,c";
  EXPECT_EQ(SplitToken(position, ','), "a@x.org");
  EXPECT_EQ(SplitToken(position, ','), "b@y.org");
  EXPECT_EQ(SplitToken(position, ','), "");
  EXPECT_EQ(SplitToken(position, ','), "c");
  EXPECT_TRUE(position.empty());
  // A 150-character token is cut to 119 characters, but position still moves past the whole token
  // to "next".
  const std::string longList = std::string(150, 'z') + ",next";
  position = longList;
  EXPECT_EQ(SplitToken(position, ','), std::string(119, 'z'));
  EXPECT_EQ(position, "next");
}

TEST(Base64Test, EncodesRfc4648Vectors) {
  const std::pair<const char*, const char*> vectors[] = {
      {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"}, {"\xff\xfe\xfd", "//79"}};
  for (const auto& [plain, encoded] : vectors) EXPECT_EQ(Base64Encode(plain), encoded) << plain;
}

TEST(Base64Test, LinesHoldAtMost76Characters) {
  struct Case {
    std::size_t bytes;
    std::vector<std::size_t> lineLengths;  // without CR LF
  };
  // 57 input bytes make exactly one 76-character line, and 58 spill 4 characters onto a second
  // line. Empty input still ends with one CR LF, which is a single line of length 0.
  const Case cases[] = {{0, {0}}, {57, {76}}, {58, {76, 4}}, {114, {76, 76}}};
  for (const Case& c : cases) {
    StringSink sink;
    ASSERT_EQ(SendBase64(sink, std::string(c.bytes, 'x')), 0);
    std::vector<std::size_t> lengths;
    std::string_view rest = sink.bytes();
    while (!rest.empty()) {
      const std::size_t end = rest.find("\r\n");
      ASSERT_NE(end, std::string_view::npos);
      lengths.push_back(end);
      rest.remove_prefix(end + 2);
    }
    EXPECT_EQ(lengths, c.lineLengths) << c.bytes;
  }
  // The lone 58th byte 'x' encodes as "eA==", so the padding falls on the last line.
  StringSink sink;
  SendBase64(sink, std::string(58, 'x'));
  EXPECT_TRUE(sink.bytes().ends_with("eA==\r\n"));
}

// Connects a fresh connection to the scripted server.
void Connect(MailConnection& connection, const ScriptedServer& server) {
  ASSERT_EQ(ConnectWithTimeout(connection, MakeAddress(server.address())), 0);
}

// The code comes from the final line, the one without a '-' after the code. A line that is only a
// code counts, and text with no number gives 0.
TEST(ReadReplyTest, ReadsTheCodeOfTheFinalLine) {
  struct Case {
    const char* name;
    test::Script script;
    int code;
  };
  const Case cases[] = {
      {"multi-line EHLO answer", {Say("250-mail.example.org\n250-STARTTLS\n250 AUTH LOGIN")}, 250},
      {"code without text", {Say("220")}, 220},
      {"lines arriving in pieces",
       {Say("250-first"), Pause(50), Say("250-second"), Pause(50), Say("251 last")},
       251},
      {"very long lines", {Say("250-" + std::string(500, 'x') + "\n354 " + std::string(300, 'y'))}, 354},
      {"no number", {Say("hello")}, 0},
  };
  for (const Case& c : cases) {
    ScriptedServer server(c.script);
    MailConnection connection(nullptr, ShortLimits());
    Connect(connection, server);
    EXPECT_EQ(ReadReply(connection), c.code) << c.name;
  }
}

// Every line of the reply is kept, including its code and separator, so the extension lines can be
// read after the call.
TEST(ReadReplyTest, KeepsTheLinesForTheExtensions) {
  ScriptedServer server({Say("250-mail.example.org\n250-STARTTLS\n250 AUTH LOGIN PLAIN")});
  MailConnection connection(nullptr, ShortLimits());
  Connect(connection, server);
  ASSERT_EQ(ReadReply(connection), 250);
  EXPECT_THAT(connection.replyLines(), testing::ElementsAre("250-mail.example.org", "250-STARTTLS",
                                                            "250 AUTH LOGIN PLAIN"));
}

// "250 injected" arrives in the same read as the final line "220 first" and is discarded. The next
// ReadReply waits for new bytes and returns 221.
TEST(ReadReplyTest, DropsBytesAfterTheFinalLineOfARead) {
  ScriptedServer server({Say("220 first\n250 injected"), Pause(100), Say("221 later")});
  MailConnection connection(nullptr, ShortLimits());
  Connect(connection, server);
  EXPECT_EQ(ReadReply(connection), 220);
  EXPECT_EQ(ReadReply(connection), 221);
}

TEST(ReadReplyTest, SilenceAndClosedConnectionsGiveZero) {
  {
    // The server stays silent past the 300 ms reply limit, so the result is 0 after at least 250
    // ms. A reply cut off by a hang-up also gives 0.
    ScriptedServer server({Pause(1000)});
    MailConnection connection(nullptr, ShortLimits());
    Connect(connection, server);
    const auto start = Clock::now();
    EXPECT_EQ(ReadReply(connection), 0);
    EXPECT_GE(ElapsedMs(start), 250);
  }
  {
    ScriptedServer server({Say("250-half a reply"), HangUp()});
    MailConnection connection(nullptr, ShortLimits());
    Connect(connection, server);
    EXPECT_EQ(ReadReply(connection), 0);
  }
}

// The reply limit is 5 s, but the stop set at 100 ms must end the wait within 200 ms of being set.
TEST(ReadReplyTest, StopEndsTheWaitAtOnce) {
  ScriptedServer server({Pause(3000)});
  Event stop;
  TransportLimits limits = ShortLimits();
  limits.replyMs = 5000;
  MailConnection connection(&stop, limits);
  Connect(connection, server);
  DelayedSet later(stop, 100);
  EXPECT_EQ(ReadReply(connection), 0);
  EXPECT_LT(later.SinceSetMs(), 200);
}

// A listener whose queue is full: a further connect neither succeeds nor fails.
class FullListener {
 public:
  // The three nonblocking connects are not checked; they only fill the queue. The pause gives them
  // time to settle before a test connects.
  FullListener() : listener_(0) {
    const std::vector<SocketAddress> target = MakeAddress(listener_.address());
    for (int i = 0; i < 3; ++i) {
      fillers_.push_back(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0));
      ::connect(fillers_.back(), target[0].get(), target[0].length);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ~FullListener() {
    for (const int fd : fillers_) ::close(fd);
  }
  std::string address() const { return listener_.address(); }

 private:
  test::LoopbackListener listener_;
  std::vector<int> fillers_;
};

// A refused port, a name that does not resolve, and an empty address list all give 2. The failed
// socket is left closed.
TEST(ConnectTest, RefusedAndUnresolvableFail) {
  MailConnection connection(nullptr, ShortLimits());
  const int closedPort = test::UnusedLoopbackPort();
  EXPECT_EQ(ConnectWithTimeout(connection, MakeAddress("127.0.0.1:" + std::to_string(closedPort))), 2);
  EXPECT_FALSE(connection.stream().open());
  EXPECT_EQ(ConnectWithTimeout(connection, MakeAddress("host.invalid")), 2);
  EXPECT_EQ(ConnectWithTimeout(connection, {}), 2);
}

// With a 300 ms connect limit, the hanging connect must fail with 2 and only after at least 250
// ms.
TEST(ConnectTest, TimeLimitEndsAHangingConnect) {
  FullListener full;
  TransportLimits limits = ShortLimits();
  limits.connectMs = 300;
  MailConnection connection(nullptr, limits);
  const auto start = Clock::now();
  EXPECT_EQ(ConnectWithTimeout(connection, MakeAddress(full.address())), 2);
  EXPECT_GE(ElapsedMs(start), 250);
  EXPECT_FALSE(connection.stream().open());
}

// The stop gives 1 rather than 2, arrives long before the 10 s limit, and leaves the socket
// closed.
TEST(ConnectTest, StopDuringConnectGivesOneAndClosesTheSocket) {
  FullListener full;
  Event stop;
  TransportLimits limits = ShortLimits();
  limits.connectMs = 10000;
  MailConnection connection(&stop, limits);
  DelayedSet later(stop, 100);
  EXPECT_EQ(ConnectWithTimeout(connection, MakeAddress(full.address())), 1);
  EXPECT_LT(later.SinceSetMs(), 200);
  EXPECT_FALSE(connection.stream().open());
}

TEST(SendBytesTest, SendsEverythingToAReader) {
  ScriptedServer server({test::HearData()});
  MailConnection connection(nullptr, ShortLimits());
  Connect(connection, server);
  // The payload ends in the CR LF dot CR LF terminator. The server is expected to record 100002
  // bytes, the text without the final ".\r\n".
  std::string big(100000, 'a');
  big += "\r\n.\r\n";
  EXPECT_EQ(SendBytes(connection, big, 2000), 0);
  // Closing first lets the server finish its read before Data is inspected.
  connection.stream().Close();
  ASSERT_EQ(server.Data().size(), 1u);
  EXPECT_EQ(server.Data()[0].size(), 100002u);
}

TEST(SendBytesTest, AStalledReaderExhaustsTheBudgetOrIsStopped) {
  // 16 MiB is more than the socket buffers take up front, so the sender must block on the slow
  // reader.
  const std::string huge(16 << 20, 'a');
  {
    ScriptedServer server({ReadSlowly(3000)});
    MailConnection connection(nullptr, ShortLimits());
    Connect(connection, server);
    const auto start = Clock::now();
    // A 300 ms budget gives 2 well before the reader's 3 s pause ends.
    EXPECT_EQ(SendBytes(connection, huge, 300), 2);
    EXPECT_LT(ElapsedMs(start), 2500);
  }
  {
    ScriptedServer server({ReadSlowly(3000)});
    Event stop;
    MailConnection connection(&stop, ShortLimits());
    Connect(connection, server);
    DelayedSet later(stop, 100);
    // With a 20 s budget, only the stop can end the send, and it gives 1.
    EXPECT_EQ(SendBytes(connection, huge, 20000), 1);
    EXPECT_LT(later.SinceSetMs(), 200);
  }
}

// The name must be non-empty, at most 119 characters, and free of space, CR and LF.
TEST(LocalHostNameTest, GivesAShortNonEmptyName) {
  const std::string name = LocalHostName();
  EXPECT_FALSE(name.empty());
  EXPECT_LE(name.size(), 119u);
  EXPECT_EQ(name.find_first_of(" \r\n"), std::string::npos);
}

}  // namespace
}  // namespace quillo
