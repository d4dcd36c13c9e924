// Preloaded into quillo-tool by the crash test. Every fsync(2), and every
// truncation of a file (an open with O_TRUNC, ftruncate), first appends one
// byte to the file QUILLO_TEST_FSYNC_MARK names ("s" for a sync, "t" for a
// truncation, so that the test sees that the process is inside one, and
// which one), then waits QUILLO_TEST_FSYNC_DELAY_MS, so that a kill lands
// there on any file system. A truncation waits after it has happened: the
// moment a file has lost its old contents and not yet got its new ones.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdlib>
#include <ctime>

namespace {

template <typename Function>
Function Real(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

using Open = int (*)(const char*, int, ...);
using OpenAt = int (*)(int, const char*, int, ...);

void MarkAndWait(const char* kind) {
  static const Open realOpen = Real<Open>("open");
  if (const char* mark = std::getenv("QUILLO_TEST_FSYNC_MARK")) {
    const int out = realOpen(mark, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (out >= 0) {
      [[maybe_unused]] const ssize_t written = write(out, kind, 1);
      close(out);
    }
  }
  if (const char* delay = std::getenv("QUILLO_TEST_FSYNC_DELAY_MS")) {
    const long ms = std::atol(delay);
    const timespec pause{ms / 1000, (ms % 1000) * 1000000L};
    nanosleep(&pause, nullptr);
  }
}

bool TakesMode(int flags) { return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE; }

mode_t ModeOf(int flags, va_list arguments) {
  return TakesMode(flags) ? static_cast<mode_t>(va_arg(arguments, unsigned)) : 0;
}

int AfterOpen(int fd, int flags) {
  if (fd >= 0 && (flags & O_TRUNC) != 0) MarkAndWait("t");
  return fd;
}

}  // namespace

extern "C" {

int fsync(int fd) {
  static const auto real = Real<int (*)(int)>("fsync");
  MarkAndWait("s");
  return real(fd);
}

int open(const char* path, int flags, ...) {
  static const Open real = Real<Open>("open");
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = ModeOf(flags, arguments);
  va_end(arguments);
  return AfterOpen(real(path, flags, mode), flags);
}

int open64(const char* path, int flags, ...) {
  static const Open real = Real<Open>("open64");
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = ModeOf(flags, arguments);
  va_end(arguments);
  return AfterOpen(real(path, flags, mode), flags);
}

int openat(int dir, const char* path, int flags, ...) {
  static const OpenAt real = Real<OpenAt>("openat");
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = ModeOf(flags, arguments);
  va_end(arguments);
  return AfterOpen(real(dir, path, flags, mode), flags);
}

int ftruncate(int fd, off_t length) {
  static const auto real = Real<int (*)(int, off_t)>("ftruncate");
  const int result = real(fd, length);
  if (result == 0) MarkAndWait("t");
  return result;
}

}  // extern "C"
