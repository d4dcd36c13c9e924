// The SMTP dialogue: to the configured server, or directly to each
// recipient's mail exchanger when there is no server or it cannot be reached
// and direct sending is allowed; EHLO or HELO, STARTTLS, AUTH LOGIN, the
// envelope, the MIME message and QUIT.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "mail/socket_transport.h"
#include "platform/clock.h"

namespace quillo {

class Event;
class MxResolver;

enum class SmtpSecurity {
  kAuto,      // STARTTLS whenever offered; implicit TLS on port 465
  kStartTls,  // STARTTLS required
  kTls,       // implicit TLS on the server's port (STARTTLS required when sending directly)
  kNone,      // never TLS; the password may then go out in the clear
};

// "auto", "starttls", "tls", "none" (any case); anything else is "auto".
SmtpSecurity ParseSmtpSecurity(std::string_view text);

struct SmtpRequest {
  std::string to;  // recipients, comma-separated
  std::string replyTo;
  std::string subject;
  std::string body;
  std::vector<std::string> attachments;
  std::string server;  // "host" or "host:port"; empty: direct sending only
  std::string user;    // empty: no authentication
  std::string password;
  bool sendDirect = true;  // fall back to the recipients' own mail exchangers
  SmtpSecurity security = SmtpSecurity::kAuto;
  std::string caFile;  // extra trusted CA certificates
  std::string messageKey{};  // see MailRequest
};

// What the dialogue needs from its surroundings; tests replace each.
struct SmtpOptions {
  TransportLimits limits;
  MxResolver* resolver = nullptr;            // nullptr: the system resolver
  std::uint16_t directPort = kSmtpPort;      // port of the recipients' exchangers
  std::string localName;                     // the greeting name; empty: LocalHostName()
  Seconds now = 0;                           // the Date of the message; 0: the current time
  // Called as soon as the server has taken the message (its reply to the
  // final "."), before QUIT, with the addresses it accepted: the sooner the
  // delivered mark is written, the fewer duplicates a crash can cause.
  std::function<void(const std::vector<std::string>& accepted)> onAccepted;
};

struct RecipientRefusal {
  std::string address;
  int replyCode = 0;
  std::string reply;
};

// Where a send went wrong, for the one who asked.
struct SendFailure {
  std::string step;   // "connect", "greeting", "EHLO", "STARTTLS", "AUTH LOGIN", "MAIL FROM", ...
  int replyCode = 0;  // the server's reply, 0 when there was none
  std::string detail;
  // Filled by SMTP also when the send succeeds: the addresses a server took
  // the message for, and those it refused at RCPT (the message counts as
  // delivered only for the first).
  std::vector<std::string> accepted{};
  std::vector<RecipientRefusal> refused{};
  // Set when the message went (or was tried) straight to the recipients'
  // mail exchangers: the server was unreachable and "SendDirect" allowed it,
  // or no server is used.
  bool direct = false;
};

// 0 delivered, 1 stopped, 2 failed.
int SmtpSend(const SmtpRequest& request, const Event* stop, const SmtpOptions& options = {},
             SendFailure* failure = nullptr);

// The addresses of a comma-separated list, spaces around each removed, empty ones skipped.
std::vector<std::string> SplitAddresses(std::string_view list);

}  // namespace quillo
