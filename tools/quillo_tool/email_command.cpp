#include <iostream>

#include "mail/email_defaults.h"
#include "platform/folders.h"
#include "platform/registry.h"
#include "platform/setting_names.h"
#include "platform/settings.h"
#include "tools/quillo_tool/commands.h"

namespace quillo::tool {

int EmailCommand(Args& args) {
  if (args.size() != 1 || args[0] != "defaults") return Usage("email defaults");
  if (!Registry::Default()) return Fail(kExitFailed, "cannot open the settings store " + SettingsStorePath());
  ApplyEmailDefaults();
  for (const char* name : {settings::kMailSmtpHost, settings::kReplyToEmail}) {
    std::cout << name << ": " << GetSetting(settings::kEmail, name) << "\n";
  }
  return kExitOk;
}

}  // namespace quillo::tool
