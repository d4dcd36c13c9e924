#include <string>

#include "platform/activity_log.h"
#include "tools/quillo_tool/commands.h"

namespace quillo::tool {

int LogCommand(Args& args) {
  if (args.size() == 0) return Usage("log TEXT");
  std::string text;
  for (const std::string& word : args.rest()) {
    if (!text.empty()) text.push_back(' ');
    text += word;
  }
  AppLog().Log(text);
  return kExitOk;
}

}  // namespace quillo::tool
