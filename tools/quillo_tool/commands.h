// The subcommands of quillo-tool. Each takes the words after its name.
#pragma once

#include "tools/quillo_tool/args.h"

namespace quillo::tool {

int PathsCommand(Args& args);
int SettingCommand(Args& args);
int LogCommand(Args& args);
int DevicesCommand(Args& args);
int RecordCommand(Args& args);
int EncodeCommand(Args& args);
int DecodeCommand(Args& args);
int InfoCommand(Args& args);
int MailCommand(Args& args);
int PasswordCommand(Args& args);
int EmailCommand(Args& args);
int SendCommand(Args& args);
int SpoolCommand(Args& args);
int FailedCommand(Args& args);

}  // namespace quillo::tool
