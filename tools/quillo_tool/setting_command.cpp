#include <iostream>
#include <optional>
#include <string>

#include "mail/email_defaults.h"
#include "platform/folders.h"
#include "platform/registry.h"
#include "platform/setting_names.h"
#include "platform/settings.h"
#include "platform/text.h"
#include "tools/quillo_tool/commands.h"

namespace quillo::tool {

namespace {

constexpr const char* kUsage =
    "setting get [--user|--machine] SECTION NAME | setting set [--user|--machine] SECTION NAME VALUE | "
    "setting list [SECTION]";

enum class Scope { kDefault, kUser, kMachine };

const char* HiveName(Hive hive) { return hive == Hive::CurrentUser ? "user" : "machine"; }

// How a stored value is shown: text as it is, numbers in decimal, binary values by size only
// (the protected password is binary and must never be shown).
std::string Shown(const RegistryValue& value) {
  switch (value.type) {
    case ValueType::String: return value.data;
    case ValueType::Dword: {
      std::uint32_t number = 0;
      for (std::size_t i = 0; i < 4 && i < value.data.size(); ++i) {
        number |= static_cast<std::uint32_t>(static_cast<unsigned char>(value.data[i])) << (8 * i);
      }
      return std::to_string(number);
    }
    case ValueType::Binary: return "<binary, " + std::to_string(value.data.size()) + " bytes>";
  }
  return std::string();
}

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

int Set(Scope scope, const std::string& section, const std::string& name, const std::string& value) {
  if (!Registry::Default()) return Fail(kExitFailed, "cannot open the settings store " + SettingsStorePath());
  // A user who sets an email value has chosen: the one-time defaults must not replace it later.
  if (EqualsIgnoreCase(section, settings::kEmail) && !EqualsIgnoreCase(name, settings::kDefaultsSet)) {
    MarkEmailDefaultsDone();
  }
  switch (scope) {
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

void ListSection(Registry& registry, Hive hive, const std::string& section) {
  const std::string key = SectionKey(section);
  const auto names = registry.ValueNames(hive, key);
  if (!names) return;
  for (const std::string& name : *names) {
    if (const auto value = registry.QueryValue(hive, key, name)) {
      std::cout << HiveName(hive) << " " << section << " " << name << " = " << Shown(*value) << "\n";
    }
  }
}

int List(const std::string& section) {
  Registry* registry = Registry::Default();
  if (!registry) return Fail(kExitFailed, "cannot open the settings store " + SettingsStorePath());
  for (const Hive hive : {Hive::CurrentUser, Hive::LocalMachine}) {
    if (!section.empty()) {
      ListSection(*registry, hive, section);
      continue;
    }
    const auto sections = registry->SubkeyNames(hive, SectionKey(""));
    for (const std::string& each : sections.value_or(std::vector<std::string>{})) {
      ListSection(*registry, hive, each);
    }
  }
  return kExitOk;
}

}  // namespace

int SettingCommand(Args& args) {
  const bool user = args.TakeFlag("--user");
  const bool machine = args.TakeFlag("--machine");
  if ((user && machine) || args.size() == 0 || !args.UnknownOption().empty()) return Usage(kUsage);
  const Scope scope = user ? Scope::kUser : machine ? Scope::kMachine : Scope::kDefault;
  const std::string& verb = args[0];
  if (verb == "get" && args.size() == 3) return Get(scope, args[1], args[2]);
  if (verb == "set" && args.size() == 4) return Set(scope, args[1], args[2], args[3]);
  if (verb == "list" && args.size() <= 2 && scope == Scope::kDefault) return List(args.size() == 2 ? args[1] : "");
  return Usage(kUsage);
}

}  // namespace quillo::tool
