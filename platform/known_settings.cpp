/*
 * Holds one static table of known settings and answers questions against it: lookup by section and
 * name, whether a section exists, "did you mean" suggestions for misspelt names and sections, and
 * checking or describing a value by the entry's kind. Every lookup is a linear scan of that table,
 * so table order decides which entry wins when several match. Sections and names are compared
 * after lowering ASCII case. Suggestions rest on an edit distance whose limit grows with the
 * length of the known name.
 */
#include "platform/known_settings.h"

#include <algorithm>
#include <charconv>
#include <vector>

#include "platform/text.h"

namespace quillo {

namespace {

using K = SettingKind;

// One meaning shared by the six .BAK entries below.
constexpr const char* kBackupMeaning = "saved entry of the assigned button, put back when the assignment is removed";

// Order matters: FindKnownSetting returns the first match and ClosestKnownSection the first close
// section. Rows leave minimum, maximum and choices at their defaults, so only kNumber rows carry a
// range and only kChoice rows a choices string.
const KnownSetting kTable[] = {
    {"Settings", "Autosend", K::kSwitchOn, "1", "count down after a recording stops and then send it; 0: keep it until Send"},
    {"Settings", "Autosendsecs", K::kNumber, "25", "seconds of that countdown; 0 sends as soon as the recording stops", 0, 3600},
    {"Settings", "RecordVolume", K::kNumber, "0", "record volume in dB (the window's slider)", -127, 127},
    {"Settings", "SoundInDeviceDevice", K::kText, "", "capture device by its ALSA name; empty: the default device"},
    {"Settings", "SoundInDeviceChannel", K::kNumber, "0", "mixer capture source of that device; 0: leave the mixer alone", 0, 255},
    {"Settings", "ShowStatus", K::kSwitchOff, "0", "show the status list instead of the favourites"},
    {"Settings", "ButtonNumber", K::kNumber, "5", "hardware button assigned to Quillo", 1, 9},
    {"Settings", "SaveRecordings", K::kSwitchOff, "0", "keep a copy of every attachment sent, in DefaultRecordFolder"},
    {"Settings", "FileNumber", K::kInternal, "1", "number of the next recording's file name (quilloN.wav); user scope"},
    {"Settings", "VoiceButtonResetCmd.BAK", K::kInternal, "", kBackupMeaning},
    {"Settings", "VoiceButtonIcon.BAK", K::kInternal, "", kBackupMeaning},
    {"Settings", "VoiceButtonWndCls.BAK", K::kInternal, "", kBackupMeaning},
    {"Settings", "VoiceButtonDefault.BAK", K::kInternal, "", kBackupMeaning},
    {"Settings", "VoiceButtonBtnWnd.BAK", K::kInternal, "0", kBackupMeaning},
    {"Settings", "VoiceButtonFlags.BAK", K::kInternal, "0", kBackupMeaning},
    {"FindPlay", "DefaultRecordFolder", K::kText, "", "folder of the copies SaveRecordings keeps; empty: the current folder"},
    {"Email", "UseMAPI", K::kSwitchOn, "1",
     "1: the local mail system (sendmail, else the Outbox folder); 0: the SMTP settings below"},
    {"Email", "UseSMTPHost", K::kSwitchOn, "1", "send through MailSMTPHost; 0: deliver directly to the recipients' mail exchangers"},
    {"Email", "MailSMTPHost", K::kText, "", "SMTP server: host or host:port"},
    {"Email", "SMTPSecurity", K::kChoice, "auto",
     "auto: STARTTLS when offered, implicit TLS on port 465; starttls; tls (implicit); none", 0, 0, "auto|starttls|tls|none"},
    {"Email", "AttachmentFormat", K::kChoice, "gsm",
     "how recordings are sent: gsm (GSM 06.10 WAV, 8000 Hz), mp3 or opus (16000 Hz when the recording has it)", 0, 0,
     "gsm|mp3|opus"},
    {"Email", "SMTPCAFile", K::kText, "", "a PEM file of extra CA certificates trusted for the server"},
    {"Email", "SMTPAuthOn", K::kSwitchOff, "0", "log in to the server (only over TLS unless SMTPSecurity is none)"},
    {"Email", "SMTPUserName", K::kText, "", "user name for the login"},
    {"Email", "SMTPPassword", K::kInternal, "", "the login password, stored protected: set it with `quillo-tool password set`"},
    {"Email", "SMTPPassphrase", K::kText, "(built in)", "protects the stored password; changing it makes a stored password unreadable"},
    {"Email", "SendDirect", K::kSwitchOn, "1",
     "when the server cannot be reached, deliver directly to the recipients' mail exchangers, from ReplyToEmail, "
     "without logging in"},
    {"Email", "ReplyToEmail", K::kText, "", "your address: sender and reply address of every message"},
    {"Email", "DefaultsSet", K::kInternal, "", "1 once the one-time defaults from a desktop mail account have run"},
    {"Email", "SetViewed", K::kInternal, "", "1 once the email settings dialog was confirmed"},
    {"Recent", "Count", K::kInternal, "0", "number of recent addresses; user scope"},
    {"Recent", "Item N", K::kInternal, "", "a recent address, numbered from 1; user scope"},
    {"Recent", "Current", K::kInternal, "0", "the recent address selected when Quillo last closed"},
};

bool EqualNoCase(std::string_view a, std::string_view b) { return ToLowerAscii(a) == ToLowerAscii(b); }

// "Item N" matches "Item 12".
bool NameMatches(const KnownSetting& setting, std::string_view name) {
  const std::string_view pattern = setting.name;
  // A plain name must match whole; only a pattern ending in " N" goes on to the numbered form.
  if (!pattern.ends_with(" N")) return EqualNoCase(pattern, name);
  // Drops only the N and keeps the space: "Item N" gives the stem "Item ", so "Item 12" leaves
  // "12" to check, while "Item " alone fails the size test below.
  const std::string_view stem = pattern.substr(0, pattern.size() - 1);
  if (name.size() <= stem.size() || !EqualNoCase(name.substr(0, stem.size()), stem)) return false;
  // Every remaining character must be an ASCII digit, with no sign or spaces; "Item 0" matches
  // too.
  return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(stem.size()), name.end(),
                     [](char c) { return c >= '0' && c <= '9'; });
}

// Levenshtein distance after lowering ASCII case, kept in one row of y.size()+1 cells: row[j]
// holds the cost of the part of x done so far against y's first j characters, and diagonal carries
// the previous row's row[j-1] before it is overwritten. For example "autosnd" against "Autosend"
// is 1, one insertion.
std::size_t Distance(std::string_view a, std::string_view b) {
  const std::string x = ToLowerAscii(a);
  const std::string y = ToLowerAscii(b);
  std::vector<std::size_t> row(y.size() + 1);
  for (std::size_t j = 0; j <= y.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= x.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= y.size(); ++j) {
      const std::size_t above = row[j];
      // Deletion, insertion, or substitution, which is free when the two letters match.
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (x[i - 1] == y[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[y.size()];
}

// Close enough to be a typo: two edits, or three in a long name.
bool IsClose(std::string_view typed, std::string_view known) {
  // The limit follows the known name's length: "MailSMTPHost" (12 letters) allows 3 edits, "Count"
  // allows 2.
  const std::size_t limit = known.size() >= 10 ? 3 : 2;
  return Distance(typed, known) <= limit;
}

bool ParseInt(std::string_view text, int& value) {
  std::string_view digits = text;
  // One leading plus is dropped because from_chars takes only a minus; "+25" parses as 25.
  if (digits.starts_with('+')) digits.remove_prefix(1);
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // The whole text must be consumed, so "25s" and "" fail; a value outside int range makes
  // from_chars report an error and fails too.
  return error == std::errc() && end == digits.data() + digits.size() && !digits.empty();
}

// "auto, starttls, tls, none".
std::string ChoiceList(const KnownSetting& setting) {
  std::string list;
  // A null choices pointer yields an empty list.
  for (const char* c = setting.choices; c && *c; ++c) {
    if (*c == '|') {
      list += ", ";
    } else {
      list.push_back(*c);
    }
  }
  return list;
}

}  // namespace

// The span views the static table, so it stays valid for the whole program.
std::span<const KnownSetting> KnownSettings() { return kTable; }

const KnownSetting* FindKnownSetting(std::string_view section, std::string_view name) {
  for (const KnownSetting& setting : kTable) {
    if (EqualNoCase(setting.section, section) && NameMatches(setting, name)) return &setting;
  }
  return nullptr;
}

bool IsKnownSection(std::string_view section) {
  return std::any_of(std::begin(kTable), std::end(kTable), [&](const KnownSetting& s) { return EqualNoCase(s.section, section); });
}

std::string ClosestKnownName(std::string_view section, std::string_view name) {
  // An unknown section widens the search to every entry.
  const bool anySection = !IsKnownSection(section);
  std::string best;
  std::size_t bestDistance = SIZE_MAX;
  for (const KnownSetting& setting : kTable) {
    if (!anySection && !EqualNoCase(setting.section, section)) continue;
    if (!IsClose(name, setting.name)) continue;
    const std::size_t distance = Distance(name, setting.name);
    // Only a strictly smaller distance replaces the best, so on a tie the earlier table entry
    // stays; IsClose has already capped the distance, so an empty result means nothing was within
    // reach.
    if (distance < bestDistance) {
      bestDistance = distance;
      best = setting.name;
    }
  }
  return best;
}

std::string ClosestKnownSection(std::string_view section) {
  // Returns the first entry in table order whose section is close enough, not the one at the least
  // distance; sections repeat, so the same section is tested once per entry.
  for (const KnownSetting& setting : kTable) {
    if (IsClose(section, setting.section)) return setting.section;
  }
  return std::string();
}

std::string CheckSettingValue(const KnownSetting& setting, std::string_view value) {
  switch (setting.kind) {
    case SettingKind::kText:
    // Any text is accepted for these kinds.
    case SettingKind::kInternal: return std::string();
    case SettingKind::kSwitchOn:
    case SettingKind::kSwitchOff:
      // Only the exact strings pass; an empty value is rejected here even though the kind reads
      // empty as on or off.
      if (value == "0" || value == "1") return std::string();
      return std::string(setting.name) + " is a switch: 1 (on) or 0 (off)";
    case SettingKind::kNumber: {
      int number = 0;
      // Bounds are inclusive: RecordVolume accepts -127 through 127, and "-128" fails.
      if (ParseInt(value, number) && number >= setting.minimum && number <= setting.maximum) return std::string();
      return std::string(setting.name) + " is a whole number from " + std::to_string(setting.minimum) + " to " +
             std::to_string(setting.maximum);
    }
    case SettingKind::kChoice: {
      const std::string choices = setting.choices;
      std::size_t start = 0;
      // Splits the choices on '|': for the last item find gives npos, bar becomes the size, and
      // start then passes the size, ending the loop. With "auto|starttls|tls|none" and the value
      // "TLS", the third item matches.
      while (start <= choices.size()) {
        const std::size_t bar = std::min(choices.find('|', start), choices.size());
        if (EqualNoCase(std::string_view(choices).substr(start, bar - start), value)) return std::string();
        start = bar + 1;
      }
      return std::string(setting.name) + " is one of: " + ChoiceList(setting);
    }
  }
  // Reached only for a kind outside the enumerators.
  return std::string();
}

std::string DescribeKind(const KnownSetting& setting) {
  switch (setting.kind) {
    case SettingKind::kText: return "text";
    // For example "number 0 to 3600" for Autosendsecs.
    case SettingKind::kNumber: return "number " + std::to_string(setting.minimum) + " to " + std::to_string(setting.maximum);
    case SettingKind::kSwitchOn: return "switch, empty means on";
    case SettingKind::kSwitchOff: return "switch, empty means off";
    case SettingKind::kChoice: return "one of " + ChoiceList(setting);
    case SettingKind::kInternal: return "kept by Quillo";
  }
  return std::string();
}

}  // namespace quillo
