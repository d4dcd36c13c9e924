/*
 * Turns what the email settings dialog holds at OK into an ordered list of "Email" values to
 * write, a password to store and at most one stop-icon message box. The checks run in a fixed
 * order, and the first one that fails returns at once with the writes collected so far, the
 * message, and `confirmed` still false. StoreEmailSettings then applies any decision, refused ones
 * included, to the settings store.
 */
#include "mail/email_settings_check.h"

#include "mail/email_defaults.h"
#include "mail/mailbox.h"
#include "mail/password_store.h"
#include "platform/setting_names.h"
#include "platform/settings.h"
#include "platform/text.h"

namespace quillo {

namespace {

const char* Flag(bool on) { return on ? "1" : "0"; }

// Takes the decision by value and returns the copy with the message set, so the writes already
// collected are kept and `confirmed` stays false.
EmailSettingsDecision Refuse(EmailSettingsDecision decision, const char* text, const char* caption) {
  decision.message = MessageBoxSpec{text, caption, kStopIcon};
  return decision;
}

}  // namespace

// True exactly when RecipientsProblem returns empty text, so a list of several addresses can pass
// here.
bool IsValidAddress(std::string_view address) { return RecipientsProblem(address).empty(); }

EmailSettingsDecision CheckEmailSettings(const EmailSettingsForm& form) {
  EmailSettingsDecision decision;
  // UseMapi is written first, so it is stored even when a later check refuses.
  decision.writes.emplace_back(settings::kUseMapi, Flag(form.useMapi));
  // Every text is cut to kTextLimit before any check, so the checks and the writes see the same
  // cut value.
  std::string server = CutToUnits(form.server, kTextLimit);
  const std::string user = CutToUnits(form.user, kTextLimit);
  const std::string password = CutToUnits(form.password, kTextLimit);
  std::string replyTo = CutToUnits(form.replyTo, kTextLimit);

  // Only the SMTP choice trims and checks the server; otherwise the untrimmed text is still
  // written below.
  if (form.useServer) {
    server = Trim(server);
    if (server.empty()) return Refuse(decision, kMailhostRequiredText, kMailhostRequiredCaption);
    if (form.authenticate && user.empty()) return Refuse(decision, kUserRequiredText, kUserRequiredCaption);
    if (form.authenticate && password.empty()) {
      return Refuse(decision, kPasswordRequiredText, kPasswordRequiredCaption);
    }
    // SendDirect comes from the "try direct" box when a server is chosen, and from the "direct
    // only" radio otherwise.
    decision.writes.emplace_back(settings::kSendDirect, Flag(form.tryDirect));
  } else {
    decision.writes.emplace_back(settings::kSendDirect, Flag(form.directOnly));
  }
  // A reply address is needed whenever mail leaves without MAPI, through a server or directly.
  if (form.useServer || form.directOnly) {
    replyTo = Trim(replyTo);
    if (replyTo.empty()) return Refuse(decision, kReplyRequiredText, kReplyRequiredCaption);
    // The reply address is also the envelope sender: one address, no name or list.
    if (!IsValidAddress(replyTo) || !IsMailbox(replyTo)) return Refuse(decision, kReplyInvalidText, "");
  }
  decision.writes.emplace_back(settings::kUseSmtpHost, Flag(form.useServer));
  decision.writes.emplace_back(settings::kMailSmtpHost, server);
  decision.writes.emplace_back(settings::kSmtpUserName, user);
  // The password is kept out of `writes`, so StoreEmailSettings stores it through SetSmtpPassword.
  decision.password = password;
  decision.writes.emplace_back(settings::kReplyToEmail, replyTo);
  decision.writes.emplace_back(settings::kSmtpAuthOn, Flag(form.authenticate));
  decision.writes.emplace_back(settings::kSetViewed, "1");
  decision.confirmed = true;
  return decision;
}

void StoreEmailSettings(const EmailSettingsDecision& decision) {
  // CheckEmailSettings always adds the UseMapi write, so for its decisions this marks the defaults
  // as done before anything is written.
  if (!decision.writes.empty() || decision.password) MarkEmailDefaultsDone();
  for (const auto& [name, value] : decision.writes) SetSetting(settings::kEmail, name, value);
  if (decision.password) SetSmtpPassword(*decision.password);
}

}  // namespace quillo
