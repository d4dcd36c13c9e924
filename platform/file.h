// Files with sharing modes, and opening them with a retry while another
// handle holds them.
//
// Sharing is an advisory flock(2) taken without blocking when the file is
// opened: an open that lets others read and write takes no lock; an open with
// write access, or one that lets nobody else in, takes an exclusive lock; a
// read-only open shared for reading takes a shared lock. A lock held elsewhere
// (another thread's handle or another process) is a sharing violation.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quillo {

enum class FileAccess { kRead, kWrite, kReadWrite };
enum class FileShare { kNone, kRead, kReadWrite };
enum class FileDisposition {
  kOpenExisting,  // fails when missing
  kOpenAlways,    // created when missing
  kCreateAlways,  // created, or emptied when it exists
  kCreateNew,     // fails when it exists
};
enum class OpenError { kNone, kSharingViolation, kNotFound, kExists, kOther };

class File {
 public:
  File() = default;
  explicit File(int fd) : fd_(fd) {}
  ~File() { Close(); }
  File(File&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  bool valid() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  void Close();

  // Reads up to `size` bytes; the count read, or -1 on error.
  ssize_t Read(void* buffer, std::size_t size);
  // Reads exactly `size` bytes unless the file ends first; the count read, or -1.
  ssize_t ReadFully(void* buffer, std::size_t size);
  bool Write(const void* data, std::size_t size);
  bool Write(std::string_view bytes) { return Write(bytes.data(), bytes.size()); }
  bool Seek(std::int64_t offset);
  std::int64_t SeekToEnd();
  std::int64_t Position() const;
  std::int64_t Size() const;  // -1 when unknown
  bool Truncate(std::int64_t size);
  bool Sync();

 private:
  int fd_ = -1;
};

// One attempt; `error` tells why it failed.
File OpenFile(const std::string& path, FileAccess access, FileShare share, FileDisposition disposition,
              OpenError* error = nullptr);

using SleepFunction = std::function<void(int milliseconds)>;
void SleepMs(int milliseconds);

// Opens the file, retrying while the open meets a sharing violation: the first
// sleep is (budget + 127) / 256 ms (at least 1), each further sleep doubles, and it gives up
// once the budget left after a sleep is not larger than that sleep. Any other
// failure gives up at once.
File OpenWithRetry(const std::string& path, FileAccess access, FileShare share, FileDisposition disposition,
                   int budgetMs, const SleepFunction& sleep = SleepMs, OpenError* error = nullptr);

// Budgets used by the program.
inline constexpr int kLogOpenBudgetMs = 500;
inline constexpr int kReadFileBudgetMs = 1000;
inline constexpr int kSpoolOpenBudgetMs = 5000;

// The whole file (opened for reading, shared for reading, with a 1000 ms budget).
std::optional<std::string> ReadWholeFile(const std::string& path);

// True when every byte was written.
bool WriteText(File& file, std::string_view text);

}  // namespace quillo
