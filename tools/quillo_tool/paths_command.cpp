/*
 * Implements `paths`, which takes no arguments and prints one "label: path" line per engine
 * folder, plus the settings store path, to standard output.
 */
#include <iostream>

#include "platform/folders.h"
#include "tools/quillo_tool/commands.h"

namespace quillo::tool {

int PathsCommand(Args& args) {
  // Any argument at all is a usage error.
  if (args.size() != 0) return Usage("paths");
  std::cout << "data: " << DataFolder() << "\n"
            << "logs: " << LogsFolder() << "\n"
            << "spool: " << SpoolFolder() << "\n"
            << "temp: " << TempFolder() << "\n"
            << "runtime: " << RuntimeFolder() << "\n"
            << "program: " << ProgramFolder() << "\n"
            << "settings: " << SettingsStorePath() << "\n";
  return kExitOk;
}

}  // namespace quillo::tool
