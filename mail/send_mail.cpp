/*
 * Checks one outgoing message and hands it to the local mail system or to SMTP, depending on the
 * "Email" settings. SendMail runs every check before anything is sent: control characters,
 * recipient syntax, the reply address and whether each attachment can be read. The first check
 * that fails goes through Refuse, which fills the failure record and returns 2. Only when all
 * checks pass does it call MapiSend, or build an SmtpRequest from the settings and call SmtpSend.
 */
#include "mail/send_mail.h"

#include <unistd.h>

#include <cstdlib>

#include "mail/email_setting_names.h"
#include "mail/mailbox.h"
#include "mail/password_store.h"
#include "platform/event.h"
#include "platform/path.h"
#include "platform/setting_names.h"
#include "platform/settings.h"

namespace quillo {

namespace {

// The first field that could smuggle lines into a header, the envelope or the pipe; empty when none.
std::string UnsafeField(const MailRequest& request, const std::string& server) {
  // The checks run in a fixed order and only the first offending field is named. The server name
  // is empty when the local mail system is used, so that check passes then.
  if (HasControlCharacters(request.to)) return "recipient address";
  if (HasControlCharacters(request.subject)) return "subject";
  if (HasControlCharacters(request.replyTo)) return "reply address";
  if (HasControlCharacters(server)) return "server name";
  // Only the file name of each attachment is checked, since that part is what can reach the
  // message; the folders above it are not checked.
  for (const std::string& path : request.attachments) {
    if (HasControlCharacters(FileNameOf(path))) return "attachment name";
  }
  return std::string();
}

// An attachment that cannot be read would go out empty: refuse before anything is sent.
std::string UnreadableAttachment(const MailRequest& request) {
  for (const std::string& path : request.attachments) {
    // The check uses access() at this moment with the process's real IDs, so an attachment must be
    // readable now to be accepted.
    if (::access(path.c_str(), R_OK) != 0) return path;
  }
  return std::string();
}

// The code is 0 because no server has replied at this point. The 2 returned is SendMail's "failed"
// result.
int Refuse(SendFailure* failure, const char* step, std::string detail) {
  if (failure) *failure = {step, 0, std::move(detail)};
  return 2;
}

}  // namespace

// For example, with HOME "/home/a/" and path "~/x", the trailing slash is dropped and "/x" is
// appended, giving "/home/a/x". A bare "~" returns HOME unchanged, and an unset or empty HOME
// leaves the path as it is.
std::string ExpandUserHome(std::string_view path) {
  if (path != "~" && !path.starts_with("~/")) return std::string(path);
  const char* home = std::getenv("HOME");
  if (!home || !*home) return std::string(path);
  std::string expanded(home);
  if (path.size() > 1) {
    if (!expanded.empty() && expanded.back() == '/') expanded.pop_back();
    expanded += path.substr(1);
  }
  return expanded;
}

bool HasControlCharacters(std::string_view text) {
  for (const char c : text) {
    // The cast keeps bytes of 128 and above, such as UTF-8 sequences, from turning negative and
    // counting as control characters. Tab, CR and LF all fall below 32.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 32 || byte == 127) return true;
  }
  return false;
}

// A server is set only when "use the SMTP host" is on, which is its default. A user name and
// password are set only when SMTP authentication is on, which defaults to off.
SmtpRequest SmtpRequestFromSettings(const MailRequest& request) {
  const auto setting = [](const char* name) { return GetSetting(settings::kEmail, name); };
  SmtpRequest smtp;
  smtp.to = request.to;
  smtp.replyTo = request.replyTo;
  smtp.subject = request.subject;
  smtp.body = request.body;
  smtp.attachments = request.attachments;
  smtp.messageKey = request.messageKey;
  const bool useServer = SwitchDefaultOn(setting(settings::kUseSmtpHost));
  if (useServer) smtp.server = setting(settings::kMailSmtpHost);
  if (SwitchDefaultOff(setting(settings::kSmtpAuthOn))) {
    smtp.user = setting(settings::kSmtpUserName);
    GetSmtpPassword(smtp.password);
  }
  // With no server configured, direct sending is forced on whatever the setting says, so the
  // message can still go out through the recipients' mail exchangers.
  smtp.sendDirect = !useServer || SwitchDefaultOn(setting(settings::kSendDirect));
  smtp.security = ParseSmtpSecurity(setting(settings::kSmtpSecurity));
  smtp.caFile = ExpandUserHome(setting(settings::kSmtpCaFile));
  return smtp;
}

int SendMail(const MailRequest& request, const Event* stop, const MailOptions& options, SendFailure* failure) {
  // An empty or missing setting does not start with '0', so in that case the local mail system is
  // used.
  const bool useSmtp = GetSetting(settings::kEmail, settings::kUseMapi).starts_with('0');
  const std::string server = useSmtp ? GetSetting(settings::kEmail, settings::kMailSmtpHost) : std::string();
  const std::string unsafe = UnsafeField(request, server);
  if (!unsafe.empty()) return Refuse(failure, "check", "control characters in the " + unsafe);
  std::vector<Recipient> recipients;
  std::string problem;
  if (!ParseRecipients(request.to, recipients, problem)) return Refuse(failure, "recipient", problem);
  if (!request.replyTo.empty() && !IsMailbox(request.replyTo)) {
    return Refuse(failure, "check", "the reply address is not one email address: " + request.replyTo);
  }
  const std::string unreadable = UnreadableAttachment(request);
  if (!unreadable.empty()) return Refuse(failure, "attachment", "cannot read " + unreadable);

  if (!useSmtp) {
    if (MapiSend(request, stop, options.local, failure)) return 0;
    // A failed local send counts as stopped (1) only when the stop event has been set; otherwise
    // it is a failure (2).
    return (stop && stop->IsSet()) ? 1 : 2;
  }
  return SmtpSend(SmtpRequestFromSettings(request), stop, options.smtp, failure);
}

}  // namespace quillo
