// quillo-tool: scripted access to Quillo's engine for users, administrators and tests.

#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "tools/quillo_tool/commands.h"

namespace {

// One dispatch-table entry: the word typed after quillo-tool, the function that receives the rest
// of the arguments and returns the process exit code, and the usage text that help prints.
struct Command {
  const char* name;
  int (*run)(quillo::tool::Args&);
  const char* usage;
};

// Lookup scans this table in order for an exact, case-sensitive match of the first argument.
// `quillo-tool help` lists the commands in this same order.
constexpr Command kCommands[] = {
    {"paths", quillo::tool::PathsCommand, "paths"},
    {"setting", quillo::tool::SettingCommand,
     "setting get [--user|--machine] SECTION NAME\n"
     "       setting set [--user|--machine] SECTION NAME VALUE\n"
     "       setting delete [--user|--machine] SECTION NAME\n"
     "       setting list [--known [--markdown]] [SECTION]"},
    {"log", quillo::tool::LogCommand,
     "log TEXT\n"
     "       log show [YYYY-MM-DD] [--follow]"},
    {"devices", quillo::tool::DevicesCommand, "devices"},
    {"record", quillo::tool::RecordCommand, "record OUT.wav [--seconds N]"},
    {"encode", quillo::tool::EncodeCommand, "encode IN.wav OUT [--level] [--format gsm|mp3|opus]"},
    {"decode", quillo::tool::DecodeCommand, "decode IN.wav OUT.wav"},
    {"info", quillo::tool::InfoCommand, "info IN.wav|IN.mp3|IN.opus"},
    {"mail", quillo::tool::MailCommand,
     "mail --to ADDRESSES [--subject TEXT] [--body-file FILE] [--attach FILE]..."},
    {"password", quillo::tool::PasswordCommand, "password set   (reads the SMTP password from standard input)"},
    {"email", quillo::tool::EmailCommand, "email defaults"},
    {"send", quillo::tool::SendCommand, "send RECIPIENTS FILE.wav   (queues a copy and delivers the spool; exit 3: queued for a retry)"},
    {"spool", quillo::tool::SpoolCommand,
     "spool list\n"
     "       spool run [--startup]"},
    {"failed", quillo::tool::FailedCommand,
     "failed list\n"
     "       failed resend NAME [RECIPIENTS]   (puts a recording of the Failed folder back and delivers it)"},
};

// Returns 0 so that an explicit help request can return it directly as a successful exit code.
int PrintUsage(std::ostream& out, const Command& command) {
  out << "usage: quillo-tool " << command.usage << "\n";
  return 0;
}

// The caller picks the stream: standard output when help was asked for, and standard error next to
// kExitUsage when the command is missing or unknown.
int PrintHelp(std::ostream& out) {
  out << "usage: quillo-tool COMMAND [ARGUMENTS]\n\ncommands:\n";
  for (const Command& command : kCommands) out << "  " << command.usage << "\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Calling with no command prints help to standard error and exits with a usage error, so scripts
  // see a failure.
  if (argc < 2) {
    PrintHelp(std::cerr);
    return quillo::tool::kExitUsage;
  }
  const std::string_view name = argv[1];
  const auto asksHelp = [](std::string_view arg) { return arg == "--help" || arg == "-h"; };
  // This applies only when exactly one word follows "help". `help spool` prints just spool's
  // usage. `help bogus` falls through to the general help, which still exits 0.
  if (name == "help" && argc == 3) {
    // "help COMMAND": that command's usage, like "COMMAND --help".
    for (const Command& command : kCommands) {
      if (argv[2] == std::string_view(command.name)) return PrintUsage(std::cout, command);
    }
  }
  if (name == "help" || asksHelp(name)) return PrintHelp(std::cout);
  for (const Command& command : kCommands) {
    if (name == command.name) {
      // "--help" and "-h" are recognised only directly after the command word. In `setting list
      // --help`, the flag reaches the command as an ordinary argument.
      if (argc >= 3 && asksHelp(argv[2])) return PrintUsage(std::cout, command);
      // Args receives argv[2] onward, without the program name and the command word. The command's
      // return value becomes the exit code.
      quillo::tool::Args args(std::vector<std::string>(argv + 2, argv + argc));
      return command.run(args);
    }
  }
  // An unknown command prints an error and the full help to standard error, then exits with a
  // usage error.
  std::cerr << "quillo-tool: unknown command '" << name << "'\n";
  PrintHelp(std::cerr);
  return quillo::tool::kExitUsage;
}
