// Reads the lines of the group files: a line ends at CR or LF, and an LF
// directly after a CR (or a CR directly after an LF) belongs to the same
// break, so CR LF and LF CR are one break while CR CR is two.
#pragma once

#include <cstddef>
#include <string>

#include "platform/file.h"

namespace quillo {

// Bytes kept of a line; the rest of a longer line is skipped.
inline constexpr std::size_t kLineByteLimit = 119;

class LineReader {
 public:
  explicit LineReader(File file) : file_(std::move(file)) {}

  // The next line without its break, at most kLineByteLimit bytes (never
  // splitting a UTF-8 character). False at the end of the file; a last line
  // without a break counts only when it is not empty.
  bool Next(std::string& line);

 private:
  // The next byte, or -1 at the end (or on a read error).
  int Get();
  int Peek();

  File file_;
  char buffer_[4096];
  std::size_t size_ = 0;  // bytes in buffer_
  std::size_t next_ = 0;  // index of the next unread byte
};

}  // namespace quillo
