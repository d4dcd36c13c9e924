/*
 * Looks for an existing desktop mail account to pre-fill the SMTP host, the reply-to address and
 * the security setting. FindDesktopMailAccount tries the default mail client named in the
 * registry, then the first msmtp configuration file found, then FindThunderbirdAccount, and stops
 * at the first source that succeeds. ApplyEmailDefaults drives the search from the settings store
 * and writes a marker before searching.
 */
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

// Reads the default account name, with a fallback, then that account's key. Only the server read
// decides the result, so the address may come back empty.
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
    // The marker's first four bytes form a little-endian number, written as eight zero-padded
    // digits to name the account key: bytes 05 00 00 00 give 00000005.
    for (int i = 0; i < 4; ++i) number |= static_cast<std::uint32_t>(static_cast<unsigned char>(marker->data[i])) << (8 * i);
    const std::string accountKey = Format("%s\\%s\\%08d", profileKey.c_str(), subkey.c_str(), static_cast<int>(number));
    GetString(Hive::CurrentUser, accountKey, "Email", "", address);
    // The first subkey with a usable marker decides the result; later subkeys are not tried even
    // when its server cannot be read.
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
};

// An argument as msmtp reads it: trimmed, with surrounding quotation marks removed.
std::string Argument(std::string_view text) {
  // Trims spaces and tabs at the start and also carriage returns at the end, then strips one pair
  // of enclosing double quotes, so  "a b" followed by a carriage return gives a b.
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return std::string();
  text = text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
  return std::string(text);
}

void Inherit(MsmtpAccount& into, const MsmtpAccount& from) {
  // Only non-empty fields override, so a parent that leaves a field unset keeps the value already
  // inherited.
  if (!from.host.empty()) into.host = from.host;
  if (!from.port.empty()) into.port = from.port;
  if (!from.from.empty()) into.from = from.from;
}

}  // namespace

bool ReadMsmtpDefaultAccount(std::string_view config, std::string& server, std::string& address) {
  server.clear();
  address.clear();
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
      // An account starts as a copy of the defaults as they stand now. Each parent after the colon
      // that is already defined is laid over it in order, with a later parent winning per field.
      // Unknown parents are ignored, and redefining a name replaces the earlier account.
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
    }
  }
  const auto chosen = accounts.find("default");
  // Only an account named default that has a host counts. Port 25 or no port keeps the bare host;
  // otherwise host h with port 587 gives h:587.
  if (chosen == accounts.end() || chosen->second.host.empty()) return false;
  server = chosen->second.host;
  if (!chosen->second.port.empty() && chosen->second.port != "25") server += ":" + chosen->second.port;
  address = chosen->second.from;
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
  // The resulting list holds zero to two paths, with the XDG path, or its HOME fallback, first.
  if (home && *home) paths.push_back(AppendPath(home, ".msmtprc"));
  return paths;
}

bool FindDesktopMailAccount(std::string& server, std::string& address, std::string* security) {
  server.clear();
  address.clear();
  if (security) security->clear();
  if (ReadRegisteredAccount(server, address)) return true;
  // A failed registry read may have filled one output, so both are cleared again.
  server.clear();
  address.clear();
  for (const std::string& path : MsmtpConfigPaths()) {
    if (const auto text = ReadWholeFile(path)) {
      // msmtp uses the first file it finds.
      if (ReadMsmtpDefaultAccount(*text, server, address)) return true;
      // A readable file without a usable default account ends the msmtp search and falls through
      // to FindThunderbirdAccount.
      break;
    }
  }
  ThunderbirdAccount thunderbird;
  if (!FindThunderbirdAccount(thunderbird)) return false;
  server = thunderbird.server;
  address = thunderbird.address;
  if (security) *security = thunderbird.security;
  return true;
}

void ApplyEmailDefaults() {
  const std::string done = GetSetting(settings::kEmail, settings::kDefaultsSet);
  if (SwitchDefaultOff(done)) return;
  // The marker is written before the search, so it is set whether or not an account is found.
  SetSetting(settings::kEmail, settings::kDefaultsSet, "1");
  std::string server;
  std::string address;
  std::string security;
  if (FindDesktopMailAccount(server, address, &security)) {
    // Host and reply-to are overwritten, cut to kTextLimit units, while security is filled only
    // when the setting is still empty.
    SetSetting(settings::kEmail, settings::kMailSmtpHost, CutToUnits(server, kTextLimit));
    SetSetting(settings::kEmail, settings::kReplyToEmail, CutToUnits(address, kTextLimit));
    if (!security.empty() && GetSetting(settings::kEmail, settings::kSmtpSecurity).empty()) {
      SetSetting(settings::kEmail, settings::kSmtpSecurity, security);
    }
  }
}

}  // namespace quillo
