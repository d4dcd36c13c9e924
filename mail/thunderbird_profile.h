// The mail account of the user's default Thunderbird profile, for the
// one-time email defaults: the default identity's address and its outgoing
// server's host, port and security, read from the profile's "prefs.js".
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quillo {

struct ThunderbirdAccount {
  std::string server;    // "host", or "host:port" for a port other than 25
  std::string address;   // the identity's address
  std::string security;  // "starttls", "tls" or "auto" (SMTPSecurity values)
};

// The values of the `user_pref("name", value);` lines of a prefs.js text:
// strings unescaped, numbers and booleans as written. Malformed lines are skipped.
std::vector<std::pair<std::string, std::string>> ReadUserPrefs(std::string_view prefs);

// The default account's first identity and the outgoing server it names
// (or the default server). False when there is no identity with an address
// and a server host.
bool ReadThunderbirdAccount(std::string_view prefs, ThunderbirdAccount& account);

// The default profile's folder from a profiles.ini text of the folder
// `base`: the first install's default, else the profile marked Default=1,
// else the first profile. Empty when the text names none.
std::string DefaultProfileFolder(std::string_view profilesIni, const std::string& base);

// Where Thunderbird keeps its profiles: its own folder in the home, then
// the Flatpak and Snap ones.
std::vector<std::string> ThunderbirdFolders();

// The account of the first folder that has a default profile with one.
bool FindThunderbirdAccount(ThunderbirdAccount& account);

}  // namespace quillo
