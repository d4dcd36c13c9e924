/*
 * Reads the file in 4096-byte chunks: Peek refills the buffer once it is drained, and Get consumes
 * one byte. Next collects bytes up to CR or LF and swallows the opposite break byte right after
 * it. Bytes past `limit` + 3 are read but dropped, and CutToBytes then trims the line to `limit`.
 */
#include "mail/line_reader.h"

#include "platform/text.h"

namespace quillo {

int LineReader::Peek() {
  if (next_ == size_) {
    if (!file_.valid()) return -1;
    const ssize_t got = file_.Read(buffer_, sizeof buffer_);
    // A read error ends the file just as the true end does.
    if (got <= 0) return -1;
    size_ = static_cast<std::size_t>(got);
    next_ = 0;
  }
  return static_cast<unsigned char>(buffer_[next_]);
}

int LineReader::Get() {
  const int c = Peek();
  if (c >= 0) ++next_;
  return c;
}

bool LineReader::Next(std::string& line) {
  std::string collected;
  for (;;) {
    const int c = Get();
    if (c < 0) {
      if (collected.empty()) return false;
      break;
    }
    if (c == '\r' || c == '\n') {
      const int other = c == '\r' ? '\n' : '\r';
      // For CR CR the second CR is not the opposite byte, so it ends an empty line of its own.
      if (Peek() == other) Get();
      break;
    }
    // Enough room past the limit to finish a character cut at the limit.
    if (collected.size() < limit_ + 3) collected.push_back(static_cast<char>(c));
  }
  line = CutToBytes(collected, limit_);
  return true;
}

}  // namespace quillo
