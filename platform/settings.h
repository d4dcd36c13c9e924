// The settings store: short text values in sections of the product key, in a
// user hive and a machine hive.
//
// Reading rules: a text is cut to 119 characters; numbers are decimal text
// ("%d") whose conversion stops at the first non-digit, with the caller's
// default when the text is empty; switches are "1"/"0" and read either
// "default on" (off only when the text starts with "0") or "default off" (on
// only when non-empty and not starting with "0").
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/registry.h"

namespace quillo {

inline constexpr const char* kProductKeyFormat = "Software\\Tessaly\\Quillo\\%s";
inline constexpr const char* kWindowsVersionKey = "Software\\Microsoft\\Windows\\CurrentVersion";

// The key of a section of the product key ("Software\Tessaly\Quillo\<section>").
std::string SectionKey(std::string_view section);

// Low-level operations on the default store. `name` empty means the key's default value.
// GetString: true when found; otherwise `out` is `fallback` and the result false.
bool GetString(Hive hive, std::string_view key, std::string_view name, std::string_view fallback,
               std::string& out);
int SetString(Hive hive, std::string_view key, std::string_view name, std::string_view text);
// Removes every value, then every subkey (recursively), then the key itself.
int DeleteKeyTree(Hive hive, std::string_view key);
int WriteDword(Hive hive, std::string_view key, std::string_view name, std::uint32_t value);

// Section operations.
// User hive first, then the machine hive; empty when neither has the value.
std::string GetSetting(std::string_view section, std::string_view name);
// User hive only.
std::string GetUserSetting(std::string_view section, std::string_view name);
// Machine hive first, then the user hive (also when the machine write fails).
void SetSetting(std::string_view section, std::string_view name, std::string_view text);
// User hive only.
void SetUserSetting(std::string_view section, std::string_view name, std::string_view text);
// User hive only: reads the value (empty when missing) and stores what
// `change` makes of it in one transaction, so that two processes never read
// the same value. False when the store cannot be written (nothing changed).
bool UpdateUserSetting(std::string_view section, std::string_view name,
                       const std::function<std::string(const std::string& current)>& change);

// Value readings.
// Decimal conversion: leading spaces, an optional sign, digits up to the first non-digit.
int ParseNumber(std::string_view text);
// ParseNumber, or `fallback` when the text is empty.
int NumberOr(std::string_view text, int fallback);
bool SwitchDefaultOn(std::string_view text);
bool SwitchDefaultOff(std::string_view text);
std::string NumberText(int value);

}  // namespace quillo
