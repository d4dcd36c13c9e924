/*
 * Builds string settings on Registry::Default(), with one registry key per section of the product
 * key. Reads can fall back from the user hive to the machine hive, and writes go to both hives or
 * to the user hive only. Every text read is cut by Cut. Numbers and switches are stored as text
 * and read back by ParseNumber, NumberOr and the Switch helpers. When the default store cannot be
 * opened, reads give the fallback and writes report kRegistryFailed or false.
 */
#include "platform/settings.h"

#include <climits>

#include "platform/text.h"

namespace quillo {

namespace {

// CutToUnits counts UTF-16 code units and never splits a character.
std::string Cut(std::string_view text) { return CutToUnits(text, kTextLimit); }

}  // namespace

std::string SectionKey(std::string_view section) {
  // The section goes in as an argument to %s, so a '%' in it is copied rather than read as a
  // format.
  return Format(kProductKeyFormat, Cut(section).c_str());
}

bool GetString(Hive hive, std::string_view key, std::string_view name, std::string_view fallback,
               std::string& out) {
  Registry* registry = Registry::Default();
  const auto value = registry ? registry->QueryValue(hive, key, name) : std::nullopt;
  // A value of another type, such as a Dword, is treated as missing: out gets the cut fallback and
  // the result is false.
  if (!value || value->type != ValueType::String) {
    out = Cut(fallback);
    return false;
  }
  // A stored terminator ends the text, as it would for a counted read.
  const std::string_view text(value->data.data(), value->data.find('\0') == std::string::npos
                                                      ? value->data.size()
                                                      : value->data.find('\0'));
  // Data "ab\0cd" reads as "ab", which Cut then limits.
  out = Cut(text);
  return true;
}

int SetString(Hive hive, std::string_view key, std::string_view name, std::string_view text) {
  Registry* registry = Registry::Default();
  if (!registry) return kRegistryFailed;
  // The text is stored whole; the length limit is applied only when it is read.
  return registry->SetValue(hive, key, name, RegistryValue{ValueType::String, std::string(text)});
}

// Each step is its own registry call. Results of DeleteValue and of the recursive calls are not
// checked, and the final DeleteKey decides the result. For an empty key, the hive root, everything
// below is removed but that DeleteKey returns kRegistryFailed.
int DeleteKeyTree(Hive hive, std::string_view key) {
  Registry* registry = Registry::Default();
  if (!registry) return kRegistryFailed;
  const auto values = registry->ValueNames(hive, key);
  if (!values) return kRegistryNotFound;
  for (const std::string& name : *values) registry->DeleteValue(hive, key, name);
  if (const auto subkeys = registry->SubkeyNames(hive, key)) {
    for (const std::string& subkey : *subkeys) DeleteKeyTree(hive, std::string(key) + "\\" + subkey);
  }
  return registry->DeleteKey(hive, key);
}

int WriteDword(Hive hive, std::string_view key, std::string_view name, std::uint32_t value) {
  Registry* registry = Registry::Default();
  if (!registry) return kRegistryFailed;
  std::string bytes(4, '\0');
  // Least significant byte first: 0x01020304 is stored as 04 03 02 01.
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
  return registry->SetValue(hive, key, name, RegistryValue{ValueType::Dword, bytes});
}

std::string GetSetting(std::string_view section, std::string_view name) {
  const std::string key = SectionKey(section);
  std::string out;
  // GetString is true for a stored empty string, so an empty user value hides the machine value. A
  // non-string user value falls through to the machine hive.
  if (GetString(Hive::CurrentUser, key, name, "", out)) return out;
  GetString(Hive::LocalMachine, key, name, "", out);
  return out;
}

std::string GetUserSetting(std::string_view section, std::string_view name) {
  std::string out;
  GetString(Hive::CurrentUser, SectionKey(section), name, "", out);
  return out;
}

void SetSetting(std::string_view section, std::string_view name, std::string_view text) {
  const std::string key = SectionKey(section);
  // The results of both writes are discarded.
  SetString(Hive::LocalMachine, key, name, text);
  SetString(Hive::CurrentUser, key, name, text);
}

void SetUserSetting(std::string_view section, std::string_view name, std::string_view text) {
  SetString(Hive::CurrentUser, SectionKey(section), name, text);
}

bool UpdateUserSetting(std::string_view section, std::string_view name,
                       const std::function<std::string(const std::string& current)>& change) {
  Registry* registry = Registry::Default();
  if (!registry) return false;
  return registry->UpdateValue(Hive::CurrentUser, SectionKey(section), name,
                               [&](const std::optional<RegistryValue>& value) {
                                 std::string text;
                                 if (value && value->type == ValueType::String) {
                                   // A missing or non-string value reaches change as "". find
                                   // returns npos when there is no NUL, and substr then keeps the
                                   // whole data.
                                   text = Cut(std::string_view(value->data).substr(0, value->data.find('\0')));
                                 }
                                 return RegistryValue{ValueType::String, change(text)};
                               }) == kRegistryOk;
}

// " -42x" gives -42 and text with no digits gives 0; only spaces and tabs are skipped. The clamp
// at INT_MAX + 1 keeps the sum from overflowing and lets "-99999999999" reach INT_MIN exactly. A
// positive overflow such as "99999999999" ends at INT_MAX.
int ParseNumber(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  long long value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > static_cast<long long>(INT_MAX) + 1) value = static_cast<long long>(INT_MAX) + 1;
  }
  if (negative) value = -value;
  if (value > INT_MAX) value = INT_MAX;
  return static_cast<int>(value);
}

// Only an empty text uses the fallback; " " and "x" give 0.
int NumberOr(std::string_view text, int fallback) { return text.empty() ? fallback : ParseNumber(text); }

// "" and "2" read on, while "0" and "0x" read off. " 0" reads on, since its first character is a
// space.
bool SwitchDefaultOn(std::string_view text) { return text.empty() || text.front() != '0'; }

bool SwitchDefaultOff(std::string_view text) { return !text.empty() && text.front() != '0'; }

std::string NumberText(int value) { return std::to_string(value); }

}  // namespace quillo
