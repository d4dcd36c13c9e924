// A small SMTP peer on loopback that follows a script, for what a real server
// will not do on command: odd replies, silence, dropped connections, slow reads.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/platform/net/loopback_listener.h"

namespace quillo::test {

struct Step {
  enum class Kind { kSay, kHear, kHearData, kPause, kHangUp, kReadSlowly, kStartTls };
  Kind kind;
  std::string text;  // kSay: sent as is; kStartTls: the certificate file, a line break, the key file
  int ms = 0;        // kPause: how long; kReadSlowly: how long before reading anything at all
};

// A reply: the lines joined with CR LF, ending in CR LF.
Step Say(const std::string& lines);
// Reads one line; it is recorded without its line break.
Step Hear();
// Reads the message up to and including the end-of-data line; recorded whole, end line excluded.
Step HearData();
Step Pause(int ms);
Step HangUp();
// Stops reading for `ms` with a tiny receive buffer, so that the client's sends stall.
Step ReadSlowly(int ms);
// The server's side of a TLS handshake (PEM files); every later step speaks TLS.
Step StartTls(const std::string& certificateFile, const std::string& keyFile);

using Script = std::vector<Step>;

class ScriptedServer {
 public:
  // One script per connection, taken in turn.
  explicit ScriptedServer(std::vector<Script> connections);
  explicit ScriptedServer(Script connection) : ScriptedServer(std::vector<Script>{std::move(connection)}) {}
  ~ScriptedServer();
  ScriptedServer(const ScriptedServer&) = delete;
  ScriptedServer& operator=(const ScriptedServer&) = delete;

  std::uint16_t port() const { return listener_.port(); }
  std::string address() const { return listener_.address(); }

  // Waits for the scripts to end (or the client to go), then gives what was heard.
  std::vector<std::string> Heard();
  // The messages read by HearData steps.
  std::vector<std::string> Data();
  int connections() const { return accepted_.load(); }
  // How many messages HearData steps have read so far; does not wait for the scripts.
  std::size_t MessagesSoFar();

 private:
  void Serve();
  void Run(int client, const Script& script);

  std::vector<Script> scripts_;
  LoopbackListener listener_;
  std::thread thread_;
  std::mutex mutex_;
  std::vector<std::string> heard_;
  std::vector<std::string> data_;
  std::atomic<int> accepted_{0};
  std::atomic<bool> ending_{false};
};

}  // namespace quillo::test
