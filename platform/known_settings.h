// Every setting Quillo reads: section, name, kind, default and meaning, in
// one table that the command-line tool checks values against and that the
// README's list of settings is rendered from.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace quillo {

enum class SettingKind {
  kText,        // any text
  kNumber,      // decimal, within [minimum, maximum]
  kSwitchOn,    // "1"/"0"; empty or missing means on
  kSwitchOff,   // "1"/"0"; empty or missing means off
  kChoice,      // one of `choices` (compared without regard to case)
  kInternal,    // kept by Quillo itself; shown, but not meant to be set by hand
};

struct KnownSetting {
  const char* section;
  const char* name;  // a name ending in " N" stands for a numbered family ("Item N": "Item 1", "Item 2", …)
  SettingKind kind;
  const char* defaultValue;  // shown as the default; empty: none
  const char* meaning;
  int minimum = 0;
  int maximum = 0;
  const char* choices = nullptr;  // "auto|starttls|tls|none"
};

std::span<const KnownSetting> KnownSettings();

// The entry for a section and name (both without regard to case), or null.
const KnownSetting* FindKnownSetting(std::string_view section, std::string_view name);
// True when some known setting lives in the section.
bool IsKnownSection(std::string_view section);
// The known name closest to `name` in the section (or in any section when
// the section is unknown), for "did you mean"; empty when none is close.
std::string ClosestKnownName(std::string_view section, std::string_view name);
std::string ClosestKnownSection(std::string_view section);

// Empty when `value` suits the setting; otherwise one sentence saying what is allowed.
std::string CheckSettingValue(const KnownSetting& setting, std::string_view value);

// "text", "number 0–3600", "switch, default on", "auto | starttls | …".
std::string DescribeKind(const KnownSetting& setting);

}  // namespace quillo
