#include "mail/email_defaults.h"

#include <cstdlib>
#include <map>

#include "mail/email_setting_names.h"
#include "mail/thunderbird_profile.h"
#include "platform/file.h"
#include "platform/path.h"
#include "platform/registry.h"
#include "platform/setting_names.h"
#include "platform/settings.h"
#include "platform/text.h"

namespace quillo {

namespace {

bool ReadExpressAccount(std::string& server, std::string& address) {
  std::string account;
  GetString(Hive::CurrentUser, kExpressAccountsKey, kExpressDefaultAccount, kExpressDefaultAccountFallback, account);
  const std::string key = Format(kExpressAccountKeyFormat, account.c_str());
  GetString(Hive::CurrentUser, key, "SMTP Email Address", "", address);
  return GetString(Hive::CurrentUser, key, "SMTP Server", "", server);
}

bool ReadOutlookAccount(std::string& server, std::string& address) {
  Registry* registry = Registry::Default();
  if (!registry) return false;
  std::string profile;
  GetString(Hive::CurrentUser, kOutlookProfilesKey, kOutlookDefaultProfile, kOutlookDefaultProfileFallback, profile);
  const std::string profileKey = Format(kOutlookProfileKeyFormat, profile.c_str());
  const auto subkeys = registry->SubkeyNames(Hive::CurrentUser, profileKey);
  if (!subkeys) return false;
  for (const std::string& subkey : *subkeys) {
    const std::string subkeyPath = profileKey + "\\" + subkey;
    const auto marker = registry->QueryValue(Hive::CurrentUser, subkeyPath, kOutlookAccountMarker);
    if (!marker || marker->data.size() < 4) continue;
    std::uint32_t number = 0;
    for (int i = 0; i < 4; ++i) number |= static_cast<std::uint32_t>(static_cast<unsigned char>(marker->data[i])) << (8 * i);
    const std::string accountKey = Format("%s\\%s\\%08d", profileKey.c_str(), subkey.c_str(), static_cast<int>(number));
    GetString(Hive::CurrentUser, accountKey, "Email", "", address);
    return GetString(Hive::CurrentUser, accountKey, "SMTP Server", "", server);
  }
  return false;
}

bool ReadRegisteredAccount(std::string& server, std::string& address) {
  std::string client;
  if (!GetString(Hive::LocalMachine, kDefaultMailClientKey, "", "", client)) return false;
  if (client == kExpressClientName) return ReadExpressAccount(server, address);
  if (client == kOutlookClientName) return ReadOutlookAccount(server, address);
  return false;
}

// The settings of one msmtp account that matter here.
struct MsmtpAccount {
  std::string host;
  std::string port;
  std::string from;
  std::string tls;          // "on" or "off"
  std::string tlsStartTls;  // "on" or "off"
  std::string auth;         // "off", "on" or a mechanism
  std::string user;
};

// An argument as msmtp reads it: trimmed, with surrounding quotation marks removed.
std::string Argument(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return std::string();
  text = text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
  return std::string(text);
}

void Inherit(MsmtpAccount& into, const MsmtpAccount& from) {
  if (!from.host.empty()) into.host = from.host;
  if (!from.port.empty()) into.port = from.port;
  if (!from.from.empty()) into.from = from.from;
  if (!from.tls.empty()) into.tls = from.tls;
  if (!from.tlsStartTls.empty()) into.tlsStartTls = from.tlsStartTls;
  if (!from.auth.empty()) into.auth = from.auth;
  if (!from.user.empty()) into.user = from.user;
}

// msmtp's TLS mode as an "SMTPSecurity" value; empty when the account does not say.
std::string SecurityOf(const MsmtpAccount& account) {
  if (account.tls == "off") return "none";
  if (account.tls != "on") return std::string();
  return account.tlsStartTls == "off" ? "tls" : "starttls";  // msmtp's tls_starttls is on unless turned off
}

}  // namespace

bool ReadMsmtpDefaultAccount(std::string_view config, std::string& server, std::string& address) {
  MailAccount account;
  const bool found = ReadMsmtpDefaultAccount(config, account);
  server = account.server;
  address = account.address;
  return found;
}

bool ReadMsmtpDefaultAccount(std::string_view config, MailAccount& result) {
  result = MailAccount{};
  MsmtpAccount defaults;
  std::map<std::string, MsmtpAccount> accounts;
  MsmtpAccount* current = &defaults;
  while (!config.empty()) {
    const std::size_t end = config.find('\n');
    std::string_view line = config.substr(0, end);
    config = end == std::string_view::npos ? std::string_view() : config.substr(end + 1);
    const std::size_t start = line.find_first_not_of(" \t");
    if (start == std::string_view::npos || line[start] == '#') continue;
    line = line.substr(start);
    const std::size_t space = line.find_first_of(" \t");
    const std::string_view command = line.substr(0, space);
    const std::string argument = space == std::string_view::npos ? std::string() : Argument(line.substr(space));
    if (command == "defaults") {
      current = &defaults;
    } else if (command == "account") {
      const std::size_t colon = argument.find(':');
      const std::string name = Argument(std::string_view(argument).substr(0, colon));
      MsmtpAccount account = defaults;
      if (colon != std::string::npos) {
        std::string_view parents = std::string_view(argument).substr(colon + 1);
        while (!parents.empty()) {
          const std::size_t comma = parents.find(',');
          const auto parent = accounts.find(Argument(parents.substr(0, comma)));
          if (parent != accounts.end()) Inherit(account, parent->second);
          parents = comma == std::string_view::npos ? std::string_view() : parents.substr(comma + 1);
        }
      }
      current = &(accounts[name] = account);
    } else if (command == "host") {
      current->host = argument;
    } else if (command == "port") {
      current->port = argument;
    } else if (command == "from") {
      current->from = argument;
    } else if (command == "tls") {
      current->tls = argument.empty() ? "on" : argument;  // a bare "tls" means on
    } else if (command == "tls_starttls") {
      current->tlsStartTls = argument.empty() ? "on" : argument;
    } else if (command == "auth") {
      current->auth = argument.empty() ? "on" : argument;
    } else if (command == "user") {
      current->user = argument;
    }
  }
  const auto chosen = accounts.find("default");
  if (chosen == accounts.end() || chosen->second.host.empty()) return false;
  const MsmtpAccount& account = chosen->second;
  result.server = account.host;
  if (!account.port.empty() && account.port != "25") result.server += ":" + account.port;
  result.address = account.from;
  result.security = SecurityOf(account);
  if (!account.auth.empty()) result.authOn = account.auth == "off" ? "0" : "1";
  result.user = account.user;
  return true;
}

std::vector<std::string> MsmtpConfigPaths() {
  std::vector<std::string> paths;
  const char* configHome = std::getenv("XDG_CONFIG_HOME");
  const char* home = std::getenv("HOME");
  if (configHome && *configHome) {
    paths.push_back(AppendPath(configHome, "msmtp/config"));
  } else if (home && *home) {
    paths.push_back(AppendPath(home, ".config/msmtp/config"));
  }
  if (home && *home) paths.push_back(AppendPath(home, ".msmtprc"));
  return paths;
}

bool FindDesktopMailAccount(std::string& server, std::string& address, std::string* security) {
  MailAccount account;
  const bool found = FindDesktopMailAccount(account);
  server = account.server;
  address = account.address;
  if (security) *security = account.security;
  return found;
}

bool FindDesktopMailAccount(MailAccount& account) {
  account = MailAccount{};
  if (ReadRegisteredAccount(account.server, account.address)) return true;
  account = MailAccount{};
  for (const std::string& path : MsmtpConfigPaths()) {
    if (const auto text = ReadWholeFile(path)) {
      // msmtp uses the first file it finds.
      if (ReadMsmtpDefaultAccount(*text, account)) return true;
      break;
    }
  }
  account = MailAccount{};
  ThunderbirdAccount thunderbird;
  if (!FindThunderbirdAccount(thunderbird)) return false;
  account.server = thunderbird.server;
  account.address = thunderbird.address;
  account.security = thunderbird.security;
  return true;
}

std::vector<std::pair<std::string, std::string>> ApplyEmailDefaults() {
  std::vector<std::pair<std::string, std::string>> written;
  const std::string done = GetSetting(settings::kEmail, settings::kDefaultsSet);
  if (SwitchDefaultOff(done)) return written;
  MarkEmailDefaultsDone();
  MailAccount account;
  if (!FindDesktopMailAccount(account)) return written;
  const auto fill = [&written](const char* name, const std::string& value) {
    if (value.empty() || !GetSetting(settings::kEmail, name).empty()) return false;
    const std::string kept = CutToUnits(value, kTextLimit);
    SetSetting(settings::kEmail, name, kept);
    written.emplace_back(name, kept);
    return true;
  };
  const bool serverImported = fill(settings::kMailSmtpHost, account.server);
  fill(settings::kReplyToEmail, account.address);
  fill(settings::kSmtpSecurity, account.security);
  fill(settings::kSmtpAuthOn, account.authOn);
  fill(settings::kSmtpUserName, account.user);
  // The imported server is meant to be used: without this the mail would go to the local mail system.
  if (serverImported) fill(settings::kUseMapi, "0");
  return written;
}

void MarkEmailDefaultsDone() { SetSetting(settings::kEmail, settings::kDefaultsSet, "1"); }

}  // namespace quillo
