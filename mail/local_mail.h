// The local mail system: the composed message is piped to
// `sendmail -i -- ADDRESS...` (started without a shell, with a clean signal
// state; its exit status decides), or, when the machine
// has no sendmail, written as an RFC 5322 file into the data folder's
// "Outbox" for a mail program to pick up.
#pragma once

#include <string>

#include "mail/mail_request.h"

namespace quillo {

class Event;
struct SendFailure;

inline constexpr const char* kOutboxFolderName = "Outbox";

struct LocalMailOptions {
  std::string sendmail;     // the program to run; empty: FindSendmail()
  std::string outbox;       // the Outbox folder; empty: "Outbox" in the data folder
  int stallMs = 30000;      // how long sendmail may refuse input, and then take to finish
  int graceMs = 2000;       // after SIGTERM (stop or time limit), how long before SIGKILL
};

// "sendmail" on PATH, else /usr/sbin/sendmail or /usr/lib/sendmail; empty when none is executable.
std::string FindSendmail();

// True when sendmail took the message (exit status 0) or, without sendmail,
// when the Outbox file was written.
bool MapiSend(const MailRequest& request, const Event* stop, const LocalMailOptions& options = {},
              SendFailure* failure = nullptr);

}  // namespace quillo
