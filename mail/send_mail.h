// Delivers one message by the user's email settings: through the local mail
// system, or by SMTP to the configured server or directly.
#pragma once

#include <string_view>

#include "mail/local_mail.h"
#include "mail/mail_request.h"
#include "mail/smtp_session.h"

namespace quillo {

class Event;

struct MailOptions {
  SmtpOptions smtp;
  LocalMailOptions local;
};

// 0 delivered, 1 stopped, 2 failed. An address, subject, reply address or
// attachment name holding a control character (CR, LF, ...), recipients that
// are not email addresses (mail/mailbox.h) or a reply address that is not one
// fail at once: nothing is sent. Settings of section "Email" are read afresh on each call.
int SendMail(const MailRequest& request, const Event* stop, const MailOptions& options = {},
             SendFailure* failure = nullptr);

// True when the text holds a byte below 32 or DEL.
bool HasControlCharacters(std::string_view text);

// A path with "~" or "~/..." at its start made absolute with $HOME, as a shell
// would; anything else (and "~user/...") as it is.
std::string ExpandUserHome(std::string_view path);

// The SMTP request the current settings make of a message.
SmtpRequest SmtpRequestFromSettings(const MailRequest& request);

}  // namespace quillo
