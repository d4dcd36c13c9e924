/*
 * Wraps POSIX file descriptors. File owns one descriptor (-1 when none) and retries reads and
 * writes interrupted by signals. OpenFile maps access, share mode and disposition onto open flags
 * and an advisory flock. OpenWithRetry repeats OpenFile while the lock is busy, with doubling
 * sleeps within a budget, and ReadWholeFile reads a file through it.
 */
#include "platform/file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

namespace quillo {

// Self-move does nothing; otherwise this file's own descriptor is closed first and the source is
// left at -1, so the descriptor is closed exactly once.
File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

void File::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

ssize_t File::Read(void* buffer, std::size_t size) {
  for (;;) {
    const ssize_t got = ::read(fd_, buffer, size);
    // Any result but EINTR is returned, including 0 at end of file.
    if (got >= 0 || errno != EINTR) return got;
  }
}

// Stops short at end of file and returns the bytes read so far; an error returns -1 even after a
// partial read.
ssize_t File::ReadFully(void* buffer, std::size_t size) {
  std::size_t total = 0;
  auto* bytes = static_cast<char*>(buffer);
  while (total < size) {
    const ssize_t got = Read(bytes + total, size - total);
    if (got < 0) return -1;
    if (got == 0) break;
    total += static_cast<std::size_t>(got);
  }
  return static_cast<ssize_t>(total);
}

bool File::Write(const void* data, std::size_t size) {
  const auto* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t written = ::write(fd_, bytes, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // A partial write continues with the rest.
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

// True only when the resulting offset is the one asked for.
bool File::Seek(std::int64_t offset) { return ::lseek(fd_, offset, SEEK_SET) == offset; }

std::int64_t File::SeekToEnd() { return ::lseek(fd_, 0, SEEK_END); }

std::int64_t File::Position() const { return ::lseek(fd_, 0, SEEK_CUR); }

std::int64_t File::Size() const {
  struct stat st {};
  return ::fstat(fd_, &st) == 0 ? st.st_size : -1;
}

bool File::Truncate(std::int64_t size) { return ::ftruncate(fd_, size) == 0; }

bool File::Sync() { return ::fsync(fd_) == 0; }

File OpenFile(const std::string& path, FileAccess access, FileShare share, FileDisposition disposition,
              OpenError* error) {
  const auto fail = [&](OpenError why) {
    if (error) *error = why;
    return File();
  };
  int flags = O_CLOEXEC;
  switch (access) {
    case FileAccess::kRead: flags |= O_RDONLY; break;
    case FileAccess::kWrite: flags |= O_WRONLY; break;
    case FileAccess::kReadWrite: flags |= O_RDWR; break;
  }
  switch (disposition) {
    case FileDisposition::kOpenExisting: break;
    case FileDisposition::kOpenAlways:
    case FileDisposition::kCreateAlways: flags |= O_CREAT; break;
    case FileDisposition::kCreateNew: flags |= O_CREAT | O_EXCL; break;
  }
  // Mode 0644 matters only when the file is created, and the umask still applies.
  File file(::open(path.c_str(), flags, 0644));
  if (!file.valid()) {
    if (errno == ENOENT) return fail(OpenError::kNotFound);
    if (errno == EEXIST) return fail(OpenError::kExists);
    return fail(OpenError::kOther);
  }
  // Sharing with readers and writers takes no lock. A writer, or an opener that shares nothing,
  // takes an exclusive flock, and a reader that lets others read takes a shared one. LOCK_NB turns
  // a busy lock into kSharingViolation instead of a wait. flock is advisory, so it binds only
  // openers that lock too.
  if (share != FileShare::kReadWrite) {
    const bool exclusive = access != FileAccess::kRead || share == FileShare::kNone;
    if (::flock(file.fd(), (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
      return fail(errno == EWOULDBLOCK ? OpenError::kSharingViolation : OpenError::kOther);
    }
  }
  // Emptied only once the lock is ours.
  if (disposition == FileDisposition::kCreateAlways && !file.Truncate(0)) return fail(OpenError::kOther);
  if (error) *error = OpenError::kNone;
  return file;
}

void SleepMs(int milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

File OpenWithRetry(const std::string& path, FileAccess access, FileShare share, FileDisposition disposition,
                   int budgetMs, const SleepFunction& sleep, OpenError* error) {
  // Budgets under 129 ms would start with a sleep of 0 that never doubles: start at 1 ms.
  int pause = std::max(1, (budgetMs + 127) / 256);
  // Sleeps double from about budget/256 ms until the budget is spent. With 1000 ms they are 4, 8,
  // 16, 32, 64, 128, 256 and 512 ms (1020 in all), then one final attempt is made.
  int remaining = budgetMs;
  OpenError why = OpenError::kNone;
  for (;;) {
    File file = OpenFile(path, access, share, disposition, &why);
    // Only a busy lock is retried; success and every other failure return at once.
    if (file.valid() || why != OpenError::kSharingViolation) {
      if (error) *error = why;
      return file;
    }
    // A budget of 0 or less makes a single attempt and reports kSharingViolation.
    if (remaining <= 0) break;
    sleep(pause);
    remaining -= pause;
    if (remaining <= pause) {
      // One last attempt after the final sleep.
      file = OpenFile(path, access, share, disposition, &why);
      if (error) *error = why;
      return file;
    }
    pause *= 2;
  }
  if (error) *error = why;
  return File();
}

std::optional<std::string> ReadWholeFile(const std::string& path) {
  File file = OpenWithRetry(path, FileAccess::kRead, FileShare::kRead, FileDisposition::kOpenExisting,
                            kReadFileBudgetMs);
  if (!file.valid()) return std::nullopt;
  std::string content;
  // A 64 KiB buffer on the stack, appended to content in pieces until end of file.
  char buffer[65536];
  for (;;) {
    const ssize_t got = file.Read(buffer, sizeof buffer);
    if (got < 0) return std::nullopt;
    if (got == 0) break;
    content.append(buffer, static_cast<std::size_t>(got));
  }
  return content;
}

bool WriteText(File& file, std::string_view text) { return file.Write(text); }

}  // namespace quillo
