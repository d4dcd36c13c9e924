// Preloaded into quillo-tool by the crash test. Every fsync(2) first appends
// one byte to the file QUILLO_TEST_FSYNC_MARK names (so the test sees that the
// process is inside one, and which one), then waits QUILLO_TEST_FSYNC_DELAY_MS,
// so that a kill lands there on any file system.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>

extern "C" int fsync(int fd) {
  using Fsync = int (*)(int);
  static const Fsync real = reinterpret_cast<Fsync>(dlsym(RTLD_NEXT, "fsync"));
  if (const char* mark = std::getenv("QUILLO_TEST_FSYNC_MARK")) {
    const int out = open(mark, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (out >= 0) {
      [[maybe_unused]] const ssize_t written = write(out, "s", 1);
      close(out);
    }
  }
  if (const char* delay = std::getenv("QUILLO_TEST_FSYNC_DELAY_MS")) {
    const long ms = std::atol(delay);
    const timespec pause{ms / 1000, (ms % 1000) * 1000000L};
    nanosleep(&pause, nullptr);
  }
  return real(fd);
}
