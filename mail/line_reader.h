// Reads the lines of the group files: a line ends at CR or LF, and an LF
// directly after a CR (or a CR directly after an LF) belongs to the same
// break, so CR LF and LF CR are one break while CR CR is two.
#pragma once

#include <cstddef>
#include <string>

#include "platform/file.h"

namespace quillo {

// Bytes kept of a line by default; the rest of a longer line is skipped.
inline constexpr std::size_t kLineByteLimit = 119;
// Lines of addresses are read whole: a cut line would send to someone else.
// This only bounds the memory a broken file can take.
inline constexpr std::size_t kWholeLineLimit = 1 << 20;

class LineReader {
 public:
  explicit LineReader(File file, std::size_t limit = kLineByteLimit) : file_(std::move(file)), limit_(limit) {}

  // The next line without its break, at most `limit` bytes (never splitting
  // a UTF-8 character). False at the end of the file; a last line without a
  // break counts only when it is not empty.
  bool Next(std::string& line);

 private:
  // The next byte, or -1 at the end (or on a read error).
  int Get();
  int Peek();

  File file_;
  std::size_t limit_;
  char buffer_[4096];
  std::size_t size_ = 0;  // bytes in buffer_
  std::size_t next_ = 0;  // index of the next unread byte
};

}  // namespace quillo
