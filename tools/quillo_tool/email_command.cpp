/*
 * Imports the email settings from a desktop mail account at most once, then prints the settings
 * that sending uses. The defaults flag is read before ApplyEmailDefaults runs, so the report tells
 * an earlier import apart from an import that found nothing to add.
 */
#include <iostream>

#include "mail/email_defaults.h"
#include "mail/email_setting_names.h"
#include "platform/folders.h"
#include "platform/registry.h"
#include "platform/setting_names.h"
#include "platform/settings.h"
#include "platform/text.h"
#include "tools/quillo_tool/commands.h"

namespace quillo::tool {

int EmailCommand(Args& args) {
  if (args.size() != 1 || args[0] != "defaults") return Usage("email defaults");
  // Without the settings store there is nothing to read or write, so the command stops before
  // touching any setting.
  if (!Registry::Default()) return Fail(kExitFailed, "cannot open the settings store " + SettingsStorePath());
  const bool alreadyDone = SwitchDefaultOff(GetSetting(settings::kEmail, settings::kDefaultsSet));
  const auto written = ApplyEmailDefaults();
  if (alreadyDone) {
    std::cout << "email defaults were applied before (or the email settings were set); nothing imported\n";
  } else if (written.empty()) {
    std::cout << "no desktop mail account with anything to add was found; nothing imported\n";
  } else {
    // Values go through EscapeControls so that a control character taken from an account cannot
    // act on the terminal.
    for (const auto& [name, value] : written) std::cout << "imported " << name << ": " << EscapeControls(value) << "\n";
  }
  // What sending uses now, imported or not.
  for (const char* name : {settings::kUseMapi, settings::kMailSmtpHost, settings::kReplyToEmail, settings::kSmtpSecurity,
                           settings::kSmtpAuthOn, settings::kSmtpUserName}) {
    // These lines are printed in every case, including when nothing was imported.
    std::cout << name << ": " << EscapeControls(GetSetting(settings::kEmail, name)) << "\n";
  }
  return kExitOk;
}

}  // namespace quillo::tool
