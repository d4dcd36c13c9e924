// The confirmation rules of the email settings dialog, as a function: which
// message box to show (or none) and which values to write.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quillo {

inline constexpr unsigned kStopIcon = 16;

inline constexpr const char* kMailhostRequiredText =
    "If you choose SMTP you must enter a SMTP mailhost. Call your ISP if you don't know what your SMTP mailhost is.";
inline constexpr const char* kMailhostRequiredCaption = "Mailhost Required";
inline constexpr const char* kUserRequiredText =
    "If your SMTP server requires authentication, you must enter a SMTP username to connect to your server.";
inline constexpr const char* kUserRequiredCaption = "User Name Required";
inline constexpr const char* kPasswordRequiredText =
    "If your SMTP server requires authentication, you must enter a valid SMTP password to connect to your server.";
inline constexpr const char* kPasswordRequiredCaption = "Password Required";
inline constexpr const char* kReplyRequiredText =
    "If you choose SMTP you must enter a valid reply-to address. Enter your email address.";
inline constexpr const char* kReplyRequiredCaption = "Reply Email Required";
inline constexpr const char* kReplyInvalidText = "Please enter a valid reply-to email address.";

// What the dialog's controls hold when OK is pressed.
struct EmailSettingsForm {
  bool useMapi = false;        // radio 101
  bool useServer = false;      // radio 102
  bool directOnly = false;     // radio 117
  bool authenticate = false;   // check box 107
  bool tryDirect = false;      // check box 113
  std::string server;          // edit 103
  std::string user;            // edit 108
  std::string password;        // edit 110
  std::string replyTo;         // edit 105
};

struct MessageBoxSpec {
  std::string text;
  std::string caption;  // empty: the system's default caption
  unsigned icon = kStopIcon;
};

struct EmailSettingsDecision {
  // Values of section "Email" to write, in order; written also when a check
  // fails (those written before the failing check).
  std::vector<std::pair<std::string, std::string>> writes;
  std::optional<std::string> password;  // to store with SetSmtpPassword
  std::optional<MessageBoxSpec> message;
  bool confirmed = false;  // the dialog closes
};

EmailSettingsDecision CheckEmailSettings(const EmailSettingsForm& form);

// Writes the decision's values (and password) to the settings store.
void StoreEmailSettings(const EmailSettingsDecision& decision);

// The address rule of every entry (main window, reply address, `mail`,
// `send`): RecipientsProblem of mail/mailbox.h finds nothing. Each address of
// a list must pass, each a mailbox whose domain ends in a "." and at least
// two characters; names in the form "Anna <anna@example.org>" are allowed.
bool IsValidAddress(std::string_view address);

}  // namespace quillo
