/*
 * Implements `setting get|set|delete|list` on a registry-style store with a current-user hive and
 * a local-machine hive. SettingCommand first looks for the scope and list flags, then dispatches
 * by verb and argument count to one helper per verb. Without a scope, get reads the user hive
 * before the machine hive, and delete removes the value from both. Set checks the value against
 * the known-settings table before opening the store. Listing shows binary values only by their
 * size, so the protected password is never printed.
 */
#include <iostream>
#include <optional>
#include <string>

#include "platform/folders.h"
#include "platform/known_settings.h"
#include "platform/registry.h"
#include "platform/settings.h"
#include "platform/text.h"
#include "tools/quillo_tool/commands.h"

namespace quillo::tool {

namespace {

constexpr const char* kUsage =
    "setting get [--user|--machine] SECTION NAME | setting set [--user|--machine] SECTION NAME VALUE | "
    "setting delete [--user|--machine] SECTION NAME | setting list [--known [--markdown]] [SECTION]";

// kDefault means neither --user nor --machine was given; each helper decides which hives that
// covers.
enum class Scope { kDefault, kUser, kMachine };

// Every hive other than CurrentUser is printed as "machine".
const char* HiveName(Hive hive) { return hive == Hive::CurrentUser ? "user" : "machine"; }

// How a stored value is shown: text as it is, numbers in decimal, binary values by size only
// (the protected password is binary and must never be shown).
std::string Shown(const RegistryValue& value) {
  switch (value.type) {
    case ValueType::String: return value.data;
    // A DWORD is read little-endian from at most four bytes; for example, data "\x10\x27\0\0"
    // gives 0x2710, shown as 10000. Shorter data uses only the bytes present.
    case ValueType::Dword: {
      std::uint32_t number = 0;
      for (std::size_t i = 0; i < 4 && i < value.data.size(); ++i) {
        number |= static_cast<std::uint32_t>(static_cast<unsigned char>(value.data[i])) << (8 * i);
      }
      return std::to_string(number);
    }
    case ValueType::Binary: return "<binary, " + std::to_string(value.data.size()) + " bytes>";
  }
  // Reached only when the type is none of the three cases above; the value is then shown as empty.
  return std::string();
}

// A user value shadows a machine value. --machine skips the user hive, and --user skips the
// machine fallback.
int Get(Scope scope, const std::string& section, const std::string& name) {
  const std::string key = SectionKey(section);
  std::string value;
  bool found = false;
  if (scope != Scope::kMachine) found = GetString(Hive::CurrentUser, key, name, "", value);
  if (!found && scope != Scope::kUser) found = GetString(Hive::LocalMachine, key, name, "", value);
  if (!found) return Fail(kExitFailed, "no value " + section + "\\" + name);
  std::cout << value << "\n";
  return kExitOk;
}

// Warns about a section or name Quillo never reads (a typo makes a dead
// entry); refuses a value a known setting cannot take. Empty: go ahead.
int CheckBeforeSet(const std::string& section, const std::string& name, const std::string& value, bool& refused) {
  // A warning returns kExitOk with refused left false, so Set still writes the value. Only a
  // refusal stops it.
  refused = false;
  const KnownSetting* known = FindKnownSetting(section, name);
  if (!known) {
    std::string hint;
    // For an unknown section, the closest section is suggested. For a known section with an
    // unknown name, the closest name is suggested. If nothing is close, a name gets no hint and a
    // section gets "(no such section)".
    if (!IsKnownSection(section)) {
      const std::string close = ClosestKnownSection(section);
      hint = close.empty() ? " (no such section)" : " (did you mean section " + close + "?)";
    } else if (const std::string close = ClosestKnownName(section, name); !close.empty()) {
      hint = " (did you mean " + close + "?)";
    }
    std::cerr << "quillo-tool: warning: Quillo does not read " << section << "\\" << name << hint
              << "; `quillo-tool setting list --known` lists what it reads\n";
    return kExitOk;
  }
  // SMTPPassword is refused whatever its value, because only the password command stores it in
  // protected form.
  if (std::string_view(known->name) == "SMTPPassword") {
    refused = true;
    return Fail(kExitUsage, "the password is stored protected: use `quillo-tool password set`");
  }
  // CheckSettingValue returns an empty string when the value is acceptable; any other text is the
  // reason for refusing.
  if (const std::string problem = CheckSettingValue(*known, value); !problem.empty()) {
    refused = true;
    return Fail(kExitUsage, problem);
  }
  return kExitOk;
}

int Set(Scope scope, const std::string& section, const std::string& name, const std::string& value) {
  bool refused = false;
  const int checked = CheckBeforeSet(section, name, value, refused);
  // The check runs before the store is opened, so a bad value is reported even when no store
  // exists.
  if (refused) return checked;
  if (!Registry::Default()) return Fail(kExitFailed, "cannot open the settings store " + SettingsStorePath());
  switch (scope) {
    // Default and user scope go through the settings layer. Only machine scope writes the hive
    // directly, and only there is the result code checked.
    case Scope::kDefault: SetSetting(section, name, value); break;
    case Scope::kUser: SetUserSetting(section, name, value); break;
    case Scope::kMachine:
      if (SetString(Hive::LocalMachine, SectionKey(section), name, value) != kRegistryOk) {
        return Fail(kExitFailed, "cannot write " + section + "\\" + name);
      }
      break;
  }
  return kExitOk;
}

// Without a scope, both hives are tried. A hive that lacks the value is skipped, and the command
// fails only when neither hive had it or a delete fails.
int Delete(Scope scope, const std::string& section, const std::string& name) {
  Registry* registry = Registry::Default();
  if (!registry) return Fail(kExitFailed, "cannot open the settings store " + SettingsStorePath());
  bool deleted = false;
  for (const Hive hive : {Hive::CurrentUser, Hive::LocalMachine}) {
    if (scope == Scope::kUser && hive != Hive::CurrentUser) continue;
    if (scope == Scope::kMachine && hive != Hive::LocalMachine) continue;
    // QueryValue serves as the existence test, so a value missing from one hive is not an error.
    if (!registry->QueryValue(hive, SectionKey(section), name)) continue;
    if (registry->DeleteValue(hive, SectionKey(section), name) != kRegistryOk) {
      return Fail(kExitFailed, "cannot delete " + section + "\\" + name);
    }
    deleted = true;
  }
  if (!deleted) return Fail(kExitFailed, "no value " + section + "\\" + name);
  return kExitOk;
}

void ListSection(Registry& registry, Hive hive, const std::string& section) {
  const std::string key = SectionKey(section);
  const auto names = registry.ValueNames(hive, key);
  // A section key that does not exist in this hive prints nothing.
  if (!names) return;
  for (const std::string& name : *names) {
    if (const auto value = registry.QueryValue(hive, key, name)) {
      // Each line has the form "user SECTION NAME = shown value".
      std::cout << HiveName(hive) << " " << section << " " << name << " = " << Shown(*value) << "\n";
    }
  }
}

int List(const std::string& section) {
  Registry* registry = Registry::Default();
  if (!registry) return Fail(kExitFailed, "cannot open the settings store " + SettingsStorePath());
  // The user hive is listed before the machine hive, so a name stored in both appears twice.
  for (const Hive hive : {Hive::CurrentUser, Hive::LocalMachine}) {
    if (!section.empty()) {
      ListSection(*registry, hive, section);
      continue;
    }
    const auto sections = registry->SubkeyNames(hive, SectionKey(""));
    // A missing root key yields an empty list instead of an error.
    for (const std::string& each : sections.value_or(std::vector<std::string>{})) {
      ListSection(*registry, hive, each);
    }
  }
  return kExitOk;
}

// Each setting Quillo reads, with its stored value or its default.
int ListKnown(const std::string& section) {
  Registry* registry = Registry::Default();
  if (!registry) return Fail(kExitFailed, "cannot open the settings store " + SettingsStorePath());
  for (const KnownSetting& setting : KnownSettings()) {
    // The section filter ignores ASCII case, so a filter typed in lower case matches a section
    // named in mixed case.
    if (!section.empty() && ToLowerAscii(section) != ToLowerAscii(setting.section)) continue;
    const std::string name = setting.name;
    std::string shown;
    // A name ending in " N" stands for a numbered family of values. It is not looked up; the user
    // is pointed to `setting list` instead.
    if (name.ends_with(" N")) {
      shown = "(numbered: see `setting list " + std::string(setting.section) + "`)";
    } else if (name == "SMTPPassword") {
      const std::string key = SectionKey(setting.section);
      // The password is stored under its name with a leading underscore. Only whether it exists is
      // reported, never its content.
      const bool stored = registry->QueryValue(Hive::CurrentUser, key, "_" + name) ||
                          registry->QueryValue(Hive::LocalMachine, key, "_" + name);
      shown = stored ? "<stored, protected>" : "(not set)";
    } else {
      std::optional<RegistryValue> value = registry->QueryValue(Hive::CurrentUser, SectionKey(setting.section), name);
      if (!value) value = registry->QueryValue(Hive::LocalMachine, SectionKey(setting.section), name);
      // An empty string counts as unset and shows the default, the same as a missing value.
      if (value && !(value->type == ValueType::String && value->data.empty())) {
        shown = Shown(*value);
      } else {
        // An empty default is printed as "(default: empty)" so the line never ends in a bare "= ".
        shown = *setting.defaultValue ? std::string("(default: ") + setting.defaultValue + ")" : "(default: empty)";
      }
    }
    std::cout << setting.section << " " << name << " = " << shown << "\n";
  }
  return kExitOk;
}

// The table of the README's settings section.
int ListKnownMarkdown() {
  std::cout << "| Section | Name | Kind | Default | Meaning |\n|---|---|---|---|---|\n";
  for (const KnownSetting& setting : KnownSettings()) {
    // Cells are printed as they are, without escaping a '|' inside them.
    std::cout << "| " << setting.section << " | " << setting.name << " | " << DescribeKind(setting) << " | "
              << setting.defaultValue << " | " << setting.meaning << " |\n";
  }
  return kExitOk;
}

}  // namespace

int SettingCommand(Args& args) {
  // All four flags are looked for before the verb is read, so they may stand anywhere. --known and
  // --markdown given with get, set or delete are ignored.
  const bool user = args.TakeFlag("--user");
  const bool machine = args.TakeFlag("--machine");
  const bool known = args.TakeFlag("--known");
  const bool markdown = args.TakeFlag("--markdown");
  // Giving both scopes, giving no verb, or giving any other option is a usage error.
  if ((user && machine) || args.size() == 0 || !args.UnknownOption().empty()) return Usage(kUsage);
  const Scope scope = user ? Scope::kUser : machine ? Scope::kMachine : Scope::kDefault;
  const std::string& verb = args[0];
  if (verb == "get" && args.size() == 3) return Get(scope, args[1], args[2]);
  if (verb == "set" && args.size() == 4) return Set(scope, args[1], args[2], args[3]);
  if (verb == "delete" && args.size() == 3) return Delete(scope, args[1], args[2]);
  // `list` accepts no scope flag and at most one section.
  if (verb == "list" && args.size() <= 2 && scope == Scope::kDefault) {
    const std::string section = args.size() == 2 ? args[1] : "";
    // --markdown is valid only together with --known and without a section.
    if (markdown) return known && section.empty() ? ListKnownMarkdown() : Usage(kUsage);
    return known ? ListKnown(section) : List(section);
  }
  return Usage(kUsage);
}

}  // namespace quillo::tool
