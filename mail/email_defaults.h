// The one-time email defaults, taken from the desktop's mail account.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quillo {

// Registry keys and values of the desktop mail programs.
inline constexpr const char* kDefaultMailClientKey = "SOFTWARE\\Clients\\Mail";
inline constexpr const char* kExpressClientName = "Outlook Express";
inline constexpr const char* kExpressAccountsKey = "Software\\Microsoft\\Internet Account Manager";
inline constexpr const char* kExpressDefaultAccount = "Default Mail Account";
inline constexpr const char* kExpressDefaultAccountFallback = "00000001";
inline constexpr const char* kExpressAccountKeyFormat = "Software\\Microsoft\\Internet Account Manager\\Accounts\\%s";
inline constexpr const char* kOutlookClientName = "Microsoft Outlook";
inline constexpr const char* kOutlookProfilesKey =
    "Software\\Microsoft\\Windows NT\\CurrentVersion\\Windows Messaging Subsystem\\Profiles";
inline constexpr const char* kOutlookDefaultProfile = "DefaultProfile";
inline constexpr const char* kOutlookDefaultProfileFallback = "Outlook";
inline constexpr const char* kOutlookProfileKeyFormat =
    "Software\\Microsoft\\Windows NT\\CurrentVersion\\Windows Messaging Subsystem\\Profiles\\%s";
inline constexpr const char* kOutlookAccountMarker = "{ED475418-B0D6-11D2-8C3B-00104B2A6676}";

// When "DefaultsSet" is not yet on: turns it on and fills "MailSMTPHost" and
// "ReplyToEmail" from the desktop mail account, when one is found, and an
// empty "SMTPSecurity" when the account names its security.
void ApplyEmailDefaults();

// The desktop mail account: the registered default mail program's account,
// else the default account of the user's msmtp configuration, else the
// default Thunderbird profile's. `server` is "host" or "host:port";
// `security` (when given) an "SMTPSecurity" value, or empty when the
// account does not say. False when no server was found.
bool FindDesktopMailAccount(std::string& server, std::string& address, std::string* security = nullptr);

// The server ("host" or "host:port") and "from" address of the account named
// "default" in an msmtp configuration text, with what it inherits from
// "defaults" and from the accounts it names. False without such an account or host.
bool ReadMsmtpDefaultAccount(std::string_view config, std::string& server, std::string& address);

// The msmtp configuration files of the user, in the order msmtp reads them.
std::vector<std::string> MsmtpConfigPaths();

}  // namespace quillo
