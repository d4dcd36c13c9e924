/*
 * Sends one message at once through SendMail rather than through the spool. The options set the
 * recipients, subject, body file and attachments. The recipients and subject are checked, and the
 * reply address comes from the email settings. SIGINT and SIGTERM set a static Event that SendMail
 * watches, so a signal cancels the send. SendMail's result chooses the output line and the exit
 * status.
 */
#include <signal.h>

#include <iostream>
#include <string>

#include "mail/mailbox.h"
#include "mail/send_mail.h"
#include "platform/event.h"
#include "platform/file.h"
#include "platform/setting_names.h"
#include "platform/settings.h"
#include "platform/text.h"
#include "tools/quillo_tool/commands.h"

namespace quillo::tool {

namespace {

constexpr const char* kUsage = "mail --to ADDRESSES [--subject TEXT] [--body-file FILE] [--attach FILE]...";

// Set by SIGINT and SIGTERM: the send stops as the delivery worker's would.
Event* g_stop = nullptr;
// This holds the number of the latest stop signal, which later sets the exit status of a cancelled
// send.
volatile sig_atomic_t g_signal = 0;

void OnStopSignal(int signalNumber) {
  g_signal = signalNumber;
  if (g_stop) g_stop->Set();  // a write(2) to an eventfd: safe in a signal handler
}

}  // namespace

int MailCommand(Args& args) {
  bool missing = false;
  MailRequest request;
  std::string bodyFile;
  const bool haveTo = args.TakeOption("--to", request.to, missing);
  // Without --subject, the voice message subject is used.
  if (!args.TakeOption("--subject", request.subject, missing)) request.subject = kVoiceMessageSubject;
  const bool haveBody = args.TakeOption("--body-file", bodyFile, missing);
  // --attach may be given any number of times, and each one adds a file.
  request.attachments = args.TakeAll("--attach", missing);
  // Every word must be taken by an option; any leftover word, or an option missing its value,
  // gives the usage line.
  if (!haveTo || missing || args.size() != 0) return Usage(kUsage);
  if (const std::string problem = RecipientsProblem(request.to); !problem.empty()) return Fail(kExitUsage, problem);
  // A line break in the subject would start a header of its own: the caller's mistake, refused as such.
  if (HasControlCharacters(request.subject)) return Fail(kExitUsage, "the subject holds a control character");
  if (haveBody) {
    const auto body = ReadWholeFile(bodyFile);
    if (!body) return Fail(kExitFailed, "cannot read " + bodyFile);
    request.body = *body;
  }
  request.replyTo = GetSetting(settings::kEmail, settings::kReplyToEmail);

  // The Event is static, so it outlives this call, and the signal handler can still reach it.
  static Event stop;
  g_stop = &stop;
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);

  SendFailure failure;
  const int result = SendMail(request, &stop, {}, &failure);
  // Falling back to the recipient's server directly is reported unless the send was cancelled.
  if (failure.direct && result != 1) {
    std::cerr << "quillo-tool: the mail server could not be reached; the message "
              << (result == 0 ? "went" : "was tried") << " directly to the recipient's mail server"
              << " (\"SendDirect\" 0 turns this off)\n";
  }
  switch (result) {
    case 0:
      std::cout << "delivered to " << EscapeControls(request.to) << "\n";
      return kExitOk;
    // When no signal number was recorded, the exit status is computed as if SIGINT had arrived.
    case 1: return Fail(ExitForSignal(g_signal != 0 ? g_signal : SIGINT), "cancelled during " + failure.step);
    default: {
      std::string message = "sending failed at " + failure.step;
      // The server's reply code is shown only when it is not zero.
      if (failure.replyCode != 0) message += " (server reply " + std::to_string(failure.replyCode) + ")";
      if (!failure.detail.empty()) message += ": " + failure.detail;
      return Fail(kExitFailed, message);
    }
  }
}

}  // namespace quillo::tool
