// Which frames of a read come from a file source's data: the file readers
// share one set of position rules.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>

namespace quillo {

// A read of `count` frames from `position` in data of `length` frames: the
// first `lead` frames lie before frame 0, the next `inside` frames are data,
// and the rest lie at or after the end. All but the data read as silence.
struct ReadWindow {
  int lead = 0;
  int inside = 0;
};

// Advances `position` by `count` and tells which part of the read is data.
inline ReadWindow AdvanceRead(std::int32_t& position, int count, std::int32_t length) {
  const std::int64_t end = std::int64_t{position} + count;
  position = static_cast<std::int32_t>(std::min<std::int64_t>(end, std::numeric_limits<std::int32_t>::max()));
  ReadWindow window;
  if (end <= 0) {
    window.lead = count;
    return window;
  }
  std::int64_t inside = count;
  if (end < count) {
    window.lead = static_cast<int>(count - end);
    inside = end;
  }
  // Frames past the end are never read from the file.
  if (end > length) inside = std::max<std::int64_t>(inside - (end - length), 0);
  window.inside = static_cast<int>(inside);
  return window;
}

}  // namespace quillo
