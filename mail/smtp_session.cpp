#include "mail/smtp_session.h"

#include <cstdlib>

#include "mail/base64.h"
#include "mail/mailbox.h"
#include "mail/mime_composer.h"
#include "platform/event.h"
#include "platform/net/mx_lookup.h"
#include "platform/text.h"

namespace quillo {

namespace {

constexpr std::uint16_t kSubmissionPort = 587;

constexpr const char* kSenderFormat = "Quillo@%s";
constexpr std::size_t kProtocolTextLimit = 119;  // bytes of a name or address on a protocol line
constexpr std::uint16_t kImplicitTlsPort = 465;
// The message is delivered once the end of data is accepted: QUIT only gets a short wait.
constexpr int kQuitReplyMs = 3000;

// True when a line of the EHLO reply after the first names the extension.
bool Offers(const std::vector<std::string>& lines, std::string_view extension) {
  for (std::size_t i = 1; i < lines.size(); ++i) {
    if (lines[i].size() < 4) continue;
    const std::string_view rest = std::string_view(lines[i]).substr(4);
    if (EqualsIgnoreCase(rest.substr(0, rest.find(' ')), extension)) return true;
  }
  return false;
}

// The SIZE limit of an EHLO reply (RFC 1870); 0 when none is given.
std::uint64_t OfferedSize(const std::vector<std::string>& lines) {
  for (std::size_t i = 1; i < lines.size(); ++i) {
    if (lines[i].size() < 8 || !EqualsIgnoreCase(std::string_view(lines[i]).substr(4, 4), "SIZE")) continue;
    return std::strtoull(lines[i].c_str() + 8, nullptr, 10);
  }
  return 0;
}

// Counts what a composed message would send.
class CountingSink : public ByteSink {
 public:
  int Write(std::string_view bytes, SendBudget) override {
    count_ += bytes.size();
    return 0;
  }
  bool StopRequested() const override { return false; }
  std::uint64_t count() const { return count_; }

 private:
  std::uint64_t count_ = 0;
};

std::string Megabytes(std::uint64_t bytes) {
  if (bytes < 100'000) return Format("%llu bytes", static_cast<unsigned long long>(bytes));
  return Format("%.1f MB", static_cast<double>(bytes) / 1e6);
}

class Dialogue {
 public:
  Dialogue(const SmtpRequest& request, const Event* stop, const SmtpOptions& options, SendFailure* failure)
      : request_(request), options_(options), failure_(failure), connection_(stop, options.limits) {}

  int Send();

 private:
  int SendDirect();
  // The dialogue on an open connection.
  int Converse();
  int Hello(bool extended);
  int SecureIfWanted(bool& ehloDone);
  int Authenticate();
  int Deliver(const std::string& sender);

  // One command line and its reply code; 0 when sending failed or nothing came back.
  int Command(const std::string& line) {
    if (SendText(connection_, line) != 0) return 0;
    return ReadReply(connection_);
  }
  int Fail(const char* step, int code, std::string detail = {}) {
    connection_.stream().Close();
    const bool stopped = connection_.StopRequested();
    if (failure_) {
      // Recipients settled by earlier runs (direct sending, one run per address) stay known.
      SendFailure settled = std::move(*failure_);
      *failure_ = {step, code, stopped ? "stopped" : EscapeControls(detail)};
      failure_->accepted = std::move(settled.accepted);
      failure_->refused = std::move(settled.refused);
      failure_->direct = settled.direct;
    }
    return stopped ? 1 : 2;
  }
  std::string LastReply() const {
    return connection_.replyLines().empty() ? std::string() : connection_.replyLines().back();
  }
  // What to tell the user about a reply: the server's own words, or why none came.
  std::string Reason(int code) const {
    if (code == 0 && !connection_.problem().empty()) return connection_.problem();
    if (code == 0) return "no reply from the server";
    return LastReply();
  }

  SmtpRequest request_;
  const SmtpOptions& options_;
  SendFailure* failure_;
  MailConnection connection_;
  std::vector<Recipient> recipients_;
  bool viaServer_ = false;
  bool sizeOffered_ = false;
  std::uint64_t sizeLimit_ = 0;  // 0: none given
  std::string tlsHost_;  // the name the server's certificate must carry
  std::uint16_t port_ = kSmtpPort;
};

int Dialogue::Send() {
  // Only whole mailboxes reach a command line: nothing else can add parameters or commands.
  std::string problem;
  if (!ParseRecipients(request_.to, recipients_, problem)) return Fail("recipient", 0, problem);
  if (!request_.replyTo.empty() && !IsMailbox(request_.replyTo)) {
    return Fail("MAIL FROM", 0, "the reply address is not one email address: " + request_.replyTo);
  }
  if (!request_.server.empty()) {
    std::string host;
    port_ = ParseServer(request_.server, host);
    const int result = ConnectWithTimeout(connection_, ResolveAddress(host, port_));
    if (result == 1) return Fail("connect", 0);
    if (result == 0) {
      viaServer_ = true;
      tlsHost_ = host;
      return Converse();
    }
    if (!request_.sendDirect) return Fail("connect", 0, "cannot connect to " + request_.server);
  }
  if (failure_) failure_->direct = true;
  return SendDirect();
}

int Dialogue::SendDirect() {
  connection_.stream().Close();
  if (recipients_.size() > 1) {
    // One run per address, each trying the server again first; the first that fails ends the send.
    for (const Recipient& recipient : recipients_) {
      SmtpRequest single = request_;
      single.to = RecipientText(recipient);
      const int result = SmtpSend(single, connection_.stop(), options_, failure_);
      if (result != 0) return result;
    }
    return 0;
  }
  std::string domain;
  if (!DomainOf(recipients_.front().address, domain)) {
    return Fail("recipient", 0, "no domain in " + recipients_.front().address);
  }
  SystemMxResolver systemResolver;
  const std::vector<std::string> hosts =
      MailHostsFor(domain, options_.resolver ? *options_.resolver : systemResolver);
  if (hosts.empty()) return Fail("MX lookup", 0, "no mail exchanger for " + domain);
  for (const std::string& host : hosts) {
    const int result = ConnectWithTimeout(connection_, ResolveAddress(host, options_.directPort));
    if (result == 1) return Fail("connect", 0);
    if (result == 0) {
      tlsHost_ = host;
      port_ = options_.directPort;
      return Converse();
    }
  }
  return Fail("connect", 0, "cannot connect to the mail exchangers of " + domain);
}

int Dialogue::Converse() {
  const SmtpSecurity security = request_.security;
  const bool implicitTls =
      viaServer_ && (security == SmtpSecurity::kTls || (security == SmtpSecurity::kAuto && port_ == kImplicitTlsPort));
  if (implicitTls) {
    const int result =
        connection_.stream().StartTls({request_.caFile}, tlsHost_, options_.limits.tlsHandshakeMs, connection_.stop());
    if (result != 0) {
      std::string error = connection_.stream().lastError();
      // A plain server greets in clear text, which the handshake cannot read.
      if (!connection_.StopRequested() && error.find("certificate") == std::string::npos) {
        error += "; if the server speaks plain SMTP first (as on ports 25 and 587), set \"SMTPSecurity\" starttls";
      }
      return Fail("TLS", 0, error);
    }
  }
  int code = ReadReply(connection_);
  if (code != 220) {
    std::string reason = Reason(code);
    // A server that expects TLS from the start says nothing until it gets it.
    if (code == 0 && viaServer_ && !connection_.stream().secure() && !connection_.StopRequested() &&
        port_ != kSmtpPort && port_ != kSubmissionPort) {
      reason += "; if the server expects TLS from the start (as on port 465), set \"SMTPSecurity\" tls";
    }
    return Fail("greeting", code, reason);
  }

  // EHLO tells whether the server offers STARTTLS; HELO is kept for servers that refuse EHLO.
  const bool wantsExtensions = !request_.user.empty() || (security != SmtpSecurity::kNone && !connection_.stream().secure());
  bool ehloDone = wantsExtensions;
  code = Hello(wantsExtensions);
  // Only a server that does not know EHLO gets HELO; a 421 has closed the connection.
  if (code >= 500 && code < 600 && wantsExtensions && !connection_.StopRequested()) {
    const std::string refusal = LastReply();
    const int ehloCode = code;
    code = Hello(false);
    // A server that hangs up on HELO too: its answer to EHLO is the one worth reporting.
    if (code == 0 && !connection_.StopRequested()) return Fail("EHLO", ehloCode, refusal);
    ehloDone = false;
  }
  if (code != 250) return Fail(ehloDone ? "EHLO" : "HELO", code, Reason(code));

  code = SecureIfWanted(ehloDone);
  if (code != 0) return code;
  // The last EHLO reply (after STARTTLS, the second) says what the server takes.
  sizeOffered_ = ehloDone && Offers(connection_.replyLines(), "SIZE");
  sizeLimit_ = sizeOffered_ ? OfferedSize(connection_.replyLines()) : 0;
  if (viaServer_ && !request_.user.empty()) {
    // The password never goes out in clear unless the user chose "none"; nor does the message go unauthenticated.
    if (!connection_.stream().secure() && security != SmtpSecurity::kNone) {
      return Fail("authentication", 0,
                  "the server offers no TLS, so the password was not sent (\"SMTPAuthOn\" is 1): use the server's TLS "
                  "port with \"SMTPSecurity\" tls, or set \"SMTPAuthOn\" 0");
    }
    code = Authenticate();
    if (code != 0) return code;
  }

  std::string sender = request_.replyTo;
  if (sender.empty()) {
    std::string host;
    ParseServer(request_.server, host);
    if (host.empty() && !DomainOf(recipients_.front().address, host)) return Fail("MAIL FROM", 0, "no sender domain");
    sender = CutToUnits(Format(kSenderFormat, host.c_str()), kTextLimit);
    if (!IsMailbox(sender)) return Fail("MAIL FROM", 0, "no sender address can be made of the server name " + host);
  }
  return Deliver(sender);
}

int Dialogue::Hello(bool extended) {
  const std::string name = CutToBytes(options_.localName.empty() ? LocalHostName() : options_.localName,
                                      kProtocolTextLimit);
  return Command((extended ? "EHLO " : "HELO ") + name + "\r\n");
}

int Dialogue::SecureIfWanted(bool& ehloDone) {
  const SmtpSecurity security = request_.security;
  if (security == SmtpSecurity::kNone || connection_.stream().secure()) return 0;
  const bool required = security == SmtpSecurity::kStartTls || security == SmtpSecurity::kTls;
  if (!ehloDone || !Offers(connection_.replyLines(), "STARTTLS")) {
    return required ? Fail("STARTTLS", 0, "the server does not offer STARTTLS") : 0;
  }
  const int code = Command("STARTTLS\r\n");
  if (code != 220) return required ? Fail("STARTTLS", code, Reason(code)) : 0;
  const int result =
      connection_.stream().StartTls({request_.caFile}, tlsHost_, options_.limits.tlsHandshakeMs, connection_.stop());
  if (result != 0) return Fail("TLS", 0, connection_.stream().lastError());
  // What the server said before TLS no longer counts (RFC 3207): greet again.
  const int again = Hello(true);
  if (again != 250) return Fail("EHLO", again, Reason(again));
  return 0;
}

int Dialogue::Authenticate() {
  int code = Command("AUTH LOGIN\r\n");
  if (code != 334) {
    if (code == 0) return Fail("AUTH LOGIN", 0, Reason(0));
    return Fail("AUTH LOGIN", code,
                LastReply() + " (AUTH LOGIN not offered: set \"SMTPAuthOn\" 0 if the server needs no login)");
  }
  // Each credential goes whole on one line (RFC 4954), however long an API key is.
  code = Command(Base64Encode(request_.user) + "\r\n");
  if (code != 334) return code == 0 ? Fail("AUTH LOGIN", 0, "no answer to the user name: " + Reason(0)) : 0;
  code = Command(Base64Encode(request_.password) + "\r\n");
  if (code == 535) return Fail("AUTH LOGIN", code, "the server refused the user name or password: " + LastReply());
  if (code != 235) return Fail("AUTH LOGIN", code, Reason(code));
  return 0;
}

int Dialogue::Deliver(const std::string& sender) {
  MailRequest message{request_.to, request_.subject, request_.body, request_.attachments, request_.replyTo,
                      request_.messageKey};
  ComposeOptions compose;
  compose.now = options_.now;
  std::string sizeParameter;
  if (sizeOffered_) {
    CountingSink counter;
    SendMessage(counter, message, sender, compose);
    const std::uint64_t size = counter.count() + 5;  // and the end-of-data line
    if (sizeLimit_ != 0 && size > sizeLimit_) {
      return Fail("size", 0,
                  "the message is " + Megabytes(size) + ", the server accepts at most " + Megabytes(sizeLimit_));
    }
    sizeParameter = Format(" SIZE=%llu", static_cast<unsigned long long>(size));
  }
  int code = Command("MAIL FROM:<" + sender + ">" + sizeParameter + "\r\n");
  if (code != 250) return Fail("MAIL FROM", code, Reason(code));

  std::vector<std::string> accepted;
  int refusal = 0;
  std::string refusalText;
  for (const Recipient& recipient : recipients_) {
    code = Command("RCPT TO:<" + recipient.address + ">\r\n");
    if (code == 250 || code == 251) {
      accepted.push_back(recipient.address);
    } else {
      // Silence or a dropped connection is not a refusal: nothing more can be said on it.
      if (connection_.StopRequested() || code == 0) return Fail("RCPT TO", code, Reason(code));
      refusal = code;
      refusalText = recipient.address + ": " + LastReply();
      if (failure_) failure_->refused.push_back({recipient.address, code, LastReply()});
    }
  }
  if (accepted.empty()) return Fail("RCPT TO", refusal, refusalText);

  code = Command("DATA\r\n");
  if (code != 354) return Fail("DATA", code, Reason(code));

  const int written = SendMessage(connection_, message, sender, compose);
  if (connection_.StopRequested()) return Fail("message", 0);
  // Without the end-of-data line the server drops what it got so far.
  if (written != 0) {
    if (connection_.problem().empty()) return Fail("message", 0, "an attachment could not be read");
    // A server that refuses the message mid-way may have said why before it closed.
    const std::string broke = connection_.problem();
    code = ReadReply(connection_, std::min(options_.limits.replyMs, kQuitReplyMs));
    if (code >= 400) return Fail("message", code, LastReply());
    return Fail("message", 0, broke);
  }

  // The server may take long to accept a message; giving up early would send it again later.
  connection_.SetReplyMs(options_.limits.finalReplyMs);
  code = Command("\r\n.\r\n");
  connection_.SetReplyMs(options_.limits.replyMs);
  if (code != 250) return Fail("end of data", code, Reason(code));
  if (failure_) failure_->accepted.insert(failure_->accepted.end(), accepted.begin(), accepted.end());
  if (options_.onAccepted) options_.onAccepted(accepted);
  if (SendText(connection_, "QUIT\r\n") == 0) ReadReply(connection_, std::min(options_.limits.replyMs, kQuitReplyMs));
  connection_.stream().Close();
  return 0;
}

}  // namespace

SmtpSecurity ParseSmtpSecurity(std::string_view text) {
  const std::string value = ToLowerAscii(Trim(text));
  if (value == "starttls") return SmtpSecurity::kStartTls;
  if (value == "tls") return SmtpSecurity::kTls;
  if (value == "none") return SmtpSecurity::kNone;
  return SmtpSecurity::kAuto;
}

std::vector<std::string> SplitAddresses(std::string_view list) {
  std::vector<std::string> addresses;
  while (!list.empty()) {
    const std::size_t comma = list.find(',');
    std::string address(list.substr(0, comma));
    list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
    const std::size_t first = address.find_first_not_of(" \t");
    if (first == std::string::npos) continue;
    addresses.push_back(address.substr(first, address.find_last_not_of(" \t") - first + 1));
  }
  return addresses;
}

int SmtpSend(const SmtpRequest& request, const Event* stop, const SmtpOptions& options, SendFailure* failure) {
  Dialogue dialogue(request, stop, options, failure);
  return dialogue.Send();
}

}  // namespace quillo
