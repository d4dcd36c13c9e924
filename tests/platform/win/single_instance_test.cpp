// Single instance and hand-over over a real Unix-domain socket, and
// starting programs without a shell.
#include "platform/win/single_instance.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>

#include "platform/folders.h"
#include "platform/win/start_program.h"
#include "platform/win/testing.h"
#include "tests/platform/win/win_fixture.h"
#include "tests/support/temp_home.h"

namespace quillo::win::test {
namespace {

class SingleInstanceTest : public WinTest {
 protected:
  // Each test gets its own temporary home for as long as the test lasts.
  quillo::test::TempHome home_;
};

// Pumps for ms milliseconds, sleeping 5 ms between rounds, because the hand-over arrives through
// the socket with no fixed moment to wait for.
void PumpFor(int ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    PumpMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

TEST_F(SingleInstanceTest, SecondStartHandsOverToTheRunningWindow) {
  HWND main = CreateWindowEx(0, kRecorderClass, "Quillo", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, nullptr);
  HWND other = MakeTop();
  // other is made active first, so the check below shows that the hand-over moved activation to
  // main.
  SetActiveWindow(other);
  auto first = SingleInstance::Claim("quillo-test");
  ASSERT_TRUE(first->IsPrimary());
  ASSERT_TRUE(first->Listen());
  struct stat info {};
  // Listen creates the socket file in the runtime folder with mode 0600: only the owner can read
  // and write it.
  ASSERT_EQ(::stat((RuntimeFolder() + "/quillo-test.sock").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  auto second = SingleInstance::Claim("quillo-test");
  ASSERT_FALSE(second->IsPrimary());
  Log().clear();
  // The hand-over names a window by class and title, plus the message, wParam and lParam to
  // deliver. main must receive WM_HOTKEY with 1 and 0 exactly once.
  EXPECT_TRUE(second->Send(HandOver{kRecorderClass, "Quillo", WM_HOTKEY, 1, 0}));
  PumpFor(100);
  const auto hot = Seen(WM_HOTKEY);
  ASSERT_EQ(hot.size(), 1u);
  EXPECT_EQ(hot[0].hwnd, main);
  EXPECT_EQ(hot[0].wParam, 1u);
  EXPECT_EQ(hot[0].lParam, 0);
  EXPECT_EQ(GetActiveWindow(), main) << "brought to the foreground";
  EXPECT_FALSE(second->Send(HandOver{"bad\tclass", "Quillo", WM_HOTKEY, 1, 0})) << "fields cannot carry separators";
}

TEST_F(SingleInstanceTest, TheRunningInstanceRefusesMalformedLines) {
  auto first = SingleInstance::Claim("quillo-test");
  ASSERT_TRUE(first->Listen());
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string path = RuntimeFolder() + "/quillo-test.sock";
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // The fields are separated by tabs, and one field that should hold a number holds text. The
  // running instance answers "ERR\n".
  const std::string line = "HANDOVER\tdialog\tQuillo\tnot-a-number\t1\t0\n";
  ASSERT_EQ(::write(fd, line.data(), line.size()), static_cast<ssize_t>(line.size()));
  // One byte is kept zero, so the reply reads as a C string.
  char answer[8] = {};
  ASSERT_GT(::read(fd, answer, sizeof answer - 1), 0);
  EXPECT_STREQ(answer, "ERR\n");
  ::close(fd);
}

TEST_F(SingleInstanceTest, AStaleSocketDoesNotStopTheNextStart) {
  {
    // The instance is destroyed when this scope closes.
    auto first = SingleInstance::Claim("quillo-test");
    ASSERT_TRUE(first->Listen());
  }
  // A crashed instance leaves its socket file behind.
  std::ofstream(RuntimeFolder() + "/quillo-test.sock") << "stale";
  // The leftover file at the socket path does not stop a new instance from becoming primary and
  // listening.
  auto next = SingleInstance::Claim("quillo-test");
  ASSERT_TRUE(next->IsPrimary());
  EXPECT_TRUE(next->Listen());
  // Nobody listens any more once it is gone: a second start says so in time.
  next.reset();
  auto lonely = SingleInstance::Claim("quillo-test");
  ASSERT_TRUE(lonely->IsPrimary()) << "the lock went with the instance";
}

TEST_F(SingleInstanceTest, SendWithoutARunningInstanceFails) {
  auto first = SingleInstance::Claim("quillo-test");  // holds the lock but never listens
  auto second = SingleInstance::Claim("quillo-test");
  ASSERT_FALSE(second->IsPrimary());
  // With a limit of 200, Send fails instead of waiting on an instance that holds the lock but
  // never listens.
  EXPECT_FALSE(second->Send(HandOver{kRecorderClass, "Quillo", WM_HOTKEY, 1, 0}, 200));
}

TEST_F(SingleInstanceTest, ProgramsStartWithTheirArgumentsAsTheyAre) {
  quillo::test::TempFolder folder;
  const std::string record = folder.File("arguments.txt");
  const std::string script = folder.File("xdg-open");
  {
    std::ofstream out(script);
    // The script named xdg-open writes each argument on its own line to a .tmp file and then
    // renames it, so the record appears only once it is complete.
    out << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" << record << ".tmp\"\nmv \"" << record << ".tmp\" \""
        << record << "\"\n";
  }
  ::chmod(script.c_str(), 0755);
  const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
  ::setenv("PATH", (folder.path() + ":" + oldPath).c_str(), 1);
  // The target holds a space, a semicolon followed by a touch command, and a '#'. A shell would
  // split this text or run the command; passed as it is, it stays one argument.
  const std::string target = "file:/a b;touch " + folder.File("hacked") + "#Main_Contents";
  EXPECT_TRUE(OpenWithDesktop(target));
  ::setenv("PATH", oldPath.c_str(), 1);
  // The loop waits up to 500 × 10 ms = 5 s for the record to appear.
  for (int i = 0; i < 500 && ::access(record.c_str(), F_OK) != 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::ifstream in(record);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(all, target + "\n") << "one argument, untouched";
  EXPECT_NE(::access(folder.File("hacked").c_str(), F_OK), 0) << "no shell ran the text";
  // A program that does not exist makes StartProgram return false.
  EXPECT_FALSE(StartProgram("/no/such/program", {}));
}

}  // namespace
}  // namespace quillo::win::test
