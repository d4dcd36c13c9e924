/*
 * Implements `password set`, which reads one line from standard input and stores it as the SMTP
 * password. When standard input is a terminal, echo is turned off while the line is typed. A
 * trailing carriage return is dropped, and the result is checked against kPasswordByteLimit. The
 * settings store must open before anything is read, and the email defaults are marked done before
 * the password is stored.
 */
#include <termios.h>
#include <unistd.h>

#include <iostream>
#include <string>

#include "mail/email_defaults.h"
#include "mail/password_store.h"
#include "platform/registry.h"
#include "platform/folders.h"
#include "tools/quillo_tool/commands.h"

namespace quillo::tool {

namespace {

constexpr const char* kUsage = "password set   (the password is read from standard input)";

// Turns terminal echo off while alive, when standard input is a terminal.
class EchoOff {
 public:
  // Echo is changed only when standard input is a terminal whose settings could be read. With
  // piped input, active_ stays false, so there is no prompt and nothing to restore.
  EchoOff() {
    if (::isatty(STDIN_FILENO) && ::tcgetattr(STDIN_FILENO, &saved_) == 0) {
      termios quiet = saved_;
      quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
      // TCSAFLUSH also throws away any input typed before the change, so only what is typed after
      // the prompt is read.
      active_ = ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
    }
  }
  ~EchoOff() {
    // The saved settings are put back only when they were changed, and this happens on every way
    // out of the scope.
    if (active_) ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_);
  }
  // Copying is deleted so that the terminal is restored exactly once.
  EchoOff(const EchoOff&) = delete;
  EchoOff& operator=(const EchoOff&) = delete;
  bool active() const { return active_; }

 private:
  termios saved_{};
  bool active_ = false;
};

}  // namespace

int PasswordCommand(Args& args) {
  if (args.size() != 1 || args[0] != "set") return Usage(kUsage);
  if (!Registry::Default()) return Fail(kExitFailed, "cannot open the settings store " + SettingsStorePath());
  std::string password;
  {
    EchoOff echoOff;
    // The prompt and the closing newline go to standard error, and only when interactive, so
    // standard output stays clean. The newline stands in for the Enter key, which was not echoed.
    if (echoOff.active()) std::cerr << "SMTP password: " << std::flush;
    std::getline(std::cin, password);
    if (echoOff.active()) std::cerr << "\n";
  }
  // Input with a Windows line ending, such as "secret\r", becomes "secret". An empty line passes
  // and is stored as an empty password.
  if (!password.empty() && password.back() == '\r') password.pop_back();
  // The limit counts bytes, not characters, so multi-byte UTF-8 text reaches it sooner.
  if (password.size() > kPasswordByteLimit) {
    return Fail(kExitFailed, "the password is longer than " + std::to_string(kPasswordByteLimit) + " bytes");
  }
  MarkEmailDefaultsDone();  // the password belongs to the user's server: no default may replace it
  SetSmtpPassword(password);
  return kExitOk;
}

}  // namespace quillo::tool
