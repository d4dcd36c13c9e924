/*
 * Starts a program with posix_spawnp, passing the program name as argv[0] and the arguments
 * unchanged after it. It returns as soon as the child exists, and a detached thread waits for the
 * child so it does not stay a zombie.
 */
#include "platform/win/start_program.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <thread>

extern char** environ;

namespace quillo::win {

bool StartProgram(const std::string& program, const std::vector<std::string>& arguments) {
  if (program.empty()) return false;
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (::posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return false;
  // Nobody waits for the program's answer; a small thread collects its exit status.
  std::thread([pid] {
    int status = 0;
    // Retries only when a signal interrupts the wait; any other failure ends the thread, because
    // nothing reads the status anyway.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return true;
}

bool OpenWithDesktop(const std::string& target) { return StartProgram("xdg-open", {target}); }

}  // namespace quillo::win
