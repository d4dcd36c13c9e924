/*
 * Reads the outgoing-mail settings of a Thunderbird profile. ThunderbirdFolders lists the
 * candidate roots, and DefaultProfileFolder picks one profile from each root's profiles.ini.
 * ReadUserPrefs pulls name and value pairs out of that profile's prefs.js with the small literal
 * reader Cursor. ReadThunderbirdAccount then walks the accounts to the first identity that has
 * both an address and an SMTP host. FindThunderbirdAccount chains these steps and stops at the
 * first root that yields an account; files are only read.
 */
#include "mail/thunderbird_profile.h"

#include <cstdlib>
#include <map>

#include "platform/file.h"
#include "platform/path.h"
#include "platform/text.h"

namespace quillo {

namespace {

// Empty pieces are kept, because the loop runs while start <= size: "a,,b" gives three parts, "a,"
// gives "a" and "", and "" gives one empty part.
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find(separator, start);
    if (end == std::string::npos) end = text.size();
    parts.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// A read position over the text after `user_pref` on one line; Take, String and Bare each skip
// leading spaces and advance past what they consume.
class Cursor {
 public:
  explicit Cursor(std::string_view text) : text_(text) {}
  void SkipSpaces() {
    while (pos_ < text_.size() && IsSpace(text_[pos_])) ++pos_;
  }
  bool Take(char c) {
    SkipSpaces();
    if (pos_ >= text_.size() || text_[pos_] != c) return false;
    ++pos_;
    return true;
  }
  bool AtEnd() const { return pos_ >= text_.size(); }
  // Valid only when !AtEnd(); every caller checks that first.
  char Peek() const { return text_[pos_]; }

  // A JavaScript string literal in double or single quotes.
  bool String(std::string& out) {
    SkipSpaces();
    if (AtEnd() || (Peek() != '"' && Peek() != '\'')) return false;
    const char quote = text_[pos_++];
    out.clear();
    while (pos_ < text_.size()) {
      const char c = text_[pos_++];
      if (c == quote) return true;
      // A raw newline inside the quotes ends the literal unsuccessfully.
      if (c == '\n') return false;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (pos_ >= text_.size()) return false;
      const char e = text_[pos_++];
      // Escapes other than n, t, r, u and x keep the escaped character itself, so a backslash
      // before a quote yields the quote and a doubled backslash yields one backslash.
      switch (e) {
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        case 'u':
        case 'x': {
          const std::size_t digits = e == 'u' ? 4 : 2;
          if (pos_ + digits > text_.size()) return false;
          char32_t value = 0;
          for (std::size_t i = 0; i < digits; ++i) {
            const char h = text_[pos_++];
            const int v = (h >= '0' && h <= '9') ? h - '0' : (h >= 'a' && h <= 'f') ? h - 'a' + 10 : (h >= 'A' && h <= 'F') ? h - 'A' + 10 : -1;
            if (v < 0) return false;
            value = value * 16 + static_cast<char32_t>(v);
          }
          AppendUtf8(out, value);
          break;
        }
        default: out += e; break;
      }
    }
    // The text ran out before the closing quote.
    return false;
  }

  // A number, true or false: the characters up to the closing parenthesis.
  bool Bare(std::string& out) {
    SkipSpaces();
    const std::size_t start = pos_;
    while (pos_ < text_.size() && text_[pos_] != ')' && !IsSpace(text_[pos_])) ++pos_;
    out = std::string(text_.substr(start, pos_ - start));
    return !out.empty();
  }

 private:
  // Values reach at most 0xFFFF (four hex digits), so one to three bytes are enough.
  static void AppendUtf8(std::string& out, char32_t c) {
    if (c >= 0xD800 && c <= 0xDFFF) c = 0xFFFD;  // a lone surrogate half is no character
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

// The text before the first comma, trimmed; the whole list when there is no comma.
std::string FirstItem(const std::string& list) {
  const std::size_t comma = list.find(',');
  return Trim(comma == std::string::npos ? list : list.substr(0, comma));
}

// try_ssl: 2 STARTTLS, 3 TLS from the first byte. Anything else (none, or
// the old "if available") becomes automatic: defaults never turn encryption off.
std::string SecurityOf(const std::string& trySsl) {
  if (trySsl == "2") return "starttls";
  if (trySsl == "3") return "tls";
  return "auto";
}

}  // namespace

// After leading spaces, a line must read user_pref ( "name" , value ). A line failing any step is
// skipped, and anything after the closing parenthesis is ignored. Example:
// user_pref("mail.smtpserver.smtp1.port", 587); gives the pair (mail.smtpserver.smtp1.port, 587).
std::vector<std::pair<std::string, std::string>> ReadUserPrefs(std::string_view prefs) {
  std::vector<std::pair<std::string, std::string>> values;
  constexpr std::string_view kCall = "user_pref";
  std::size_t lineStart = 0;
  while (lineStart < prefs.size()) {
    std::size_t lineEnd = prefs.find('\n', lineStart);
    if (lineEnd == std::string_view::npos) lineEnd = prefs.size();
    std::string_view line = prefs.substr(lineStart, lineEnd - lineStart);
    // Advanced before parsing so that every `continue` below moves on to the next line.
    lineStart = lineEnd + 1;
    std::size_t first = 0;
    while (first < line.size() && IsSpace(line[first])) ++first;
    if (line.substr(first, kCall.size()) != kCall) continue;
    Cursor cursor(line.substr(first + kCall.size()));
    std::string name;
    std::string value;
    if (!cursor.Take('(') || !cursor.String(name) || !cursor.Take(',')) continue;
    cursor.SkipSpaces();
    const bool quoted = !cursor.AtEnd() && (cursor.Peek() == '"' || cursor.Peek() == '\'');
    if (!(quoted ? cursor.String(value) : cursor.Bare(value)) || !cursor.Take(')')) continue;
    values.emplace_back(std::move(name), std::move(value));
  }
  return values;
}

bool ReadThunderbirdAccount(std::string_view prefs, ThunderbirdAccount& account) {
  account = {};
  std::map<std::string, std::string> pref;
  for (auto& [name, value] : ReadUserPrefs(prefs)) pref[name] = value;  // a later line wins, as in Thunderbird
  auto get = [&pref](const std::string& name) {
    const auto it = pref.find(name);
    return it == pref.end() ? std::string() : it->second;
  };

  // The default account, else the first account that has an identity.
  std::vector<std::string> accounts;
  // The default account is tried first and may come up again from the list; the repeat only costs
  // a second identical check.
  if (const std::string chosen = get("mail.accountmanager.defaultaccount"); !chosen.empty()) accounts.push_back(chosen);
  // A missing or empty list yields one empty key, which looks up "mail.account..identities".
  for (const std::string& item : Split(get("mail.accountmanager.accounts"), ',')) accounts.push_back(Trim(item));
  for (const std::string& accountKey : accounts) {
    const std::string identity = FirstItem(get("mail.account." + accountKey + ".identities"));
    if (identity.empty()) continue;
    const std::string address = Trim(get("mail.identity." + identity + ".useremail"));
    std::string serverKey = get("mail.identity." + identity + ".smtpServer");
    // An identity without its own server falls back to the profile's default server.
    if (serverKey.empty()) serverKey = get("mail.smtp.defaultserver");
    const std::string host = Trim(get("mail.smtpserver." + serverKey + ".hostname"));
    // An account lacking an address or a host is passed over instead of ending the search with
    // partial values.
    if (address.empty() || host.empty()) continue;
    const std::string port = Trim(get("mail.smtpserver." + serverKey + ".port"));
    account.server = host;
    // No port, 0 or 25 leaves a bare host; host mx with port 587 gives "mx:587".
    if (!port.empty() && port != "0" && port != "25") account.server += ":" + port;
    account.address = address;
    account.security = SecurityOf(Trim(get("mail.smtpserver." + serverKey + ".try_ssl")));
    return true;
  }
  return false;
}

// Parses the INI into sections: lines before any section are dropped, and a repeated key
// overwrites the earlier one. An Install section's Default is always joined to `base`. A Profile's
// Path is joined unless IsRelative=0, and even then a Path not starting with '/' is joined.
std::string DefaultProfileFolder(std::string_view profilesIni, const std::string& base) {
  struct Section {
    std::string name;
    std::map<std::string, std::string> values;
  };
  std::vector<Section> sections;
  for (const std::string& raw : Split(std::string(profilesIni), '\n')) {
    std::string line = Trim(raw);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    if (line.front() == '[' && line.back() == ']') {
      sections.push_back({line.substr(1, line.size() - 2), {}});
    } else if (const std::size_t eq = line.find('='); eq != std::string::npos && !sections.empty()) {
      sections.back().values[Trim(line.substr(0, eq))] = Trim(line.substr(eq + 1));
    }
  }
  auto folder = [&base](const std::string& path, bool relative) {
    if (path.empty()) return std::string();
    return relative || path.front() != '/' ? AppendPath(base, path) : path;
  };
  for (const Section& s : sections) {
    // rfind(prefix, 0) == 0 is a starts-with test: any section whose name begins with "Install"
    // counts.
    if (s.name.rfind("Install", 0) == 0 && s.values.count("Default")) return folder(s.values.at("Default"), true);
  }
  const Section* chosen = nullptr;
  for (const Section& s : sections) {
    if (s.name.rfind("Profile", 0) != 0 || !s.values.count("Path")) continue;
    if (!chosen) chosen = &s;
    // The first Profile section with a Path is kept as the fallback; a later one with Default=1
    // replaces it and ends the search.
    if (s.values.count("Default") && s.values.at("Default") == "1") {
      chosen = &s;
      break;
    }
  }
  if (!chosen) return {};
  const auto relative = chosen->values.find("IsRelative");
  return folder(chosen->values.at("Path"), relative == chosen->values.end() || relative->second != "0");
}

// An unset or empty HOME gives no folders, so FindThunderbirdAccount returns false at once.
std::vector<std::string> ThunderbirdFolders() {
  const char* home = std::getenv("HOME");
  if (!home || !*home) return {};
  return {AppendPath(home, ".thunderbird"), AppendPath(home, ".var/app/org.mozilla.Thunderbird/.thunderbird"),
          AppendPath(home, "snap/thunderbird/common/.thunderbird")};
}

// Roots are tried in the order ThunderbirdFolders gives them, and a root whose files are missing
// or hold no usable account is skipped. Each ReadThunderbirdAccount call resets `account`, so
// after false it holds empty fields, or stays untouched when no prefs.js was read.
bool FindThunderbirdAccount(ThunderbirdAccount& account) {
  for (const std::string& base : ThunderbirdFolders()) {
    const auto ini = ReadWholeFile(AppendPath(base, "profiles.ini"));
    if (!ini) continue;
    const std::string profile = DefaultProfileFolder(*ini, base);
    if (profile.empty()) continue;
    if (const auto prefs = ReadWholeFile(AppendPath(profile, "prefs.js")); prefs && ReadThunderbirdAccount(*prefs, account)) return true;
  }
  return false;
}

}  // namespace quillo
